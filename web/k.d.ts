// Types of K's JavaScript API (k.js).

/** Nine numbers (3x3) or sixteen (4x4), row after row, for row vectors. */
export type Matrix = ArrayLike<number>;
/** A unit quaternion (x, y, z, w). */
export type Quaternion = ArrayLike<number>;

/** A failure of K: `code` is K's error code, `report` the text K reported to its host. */
export declare class KError extends Error {
  readonly code: number;
  readonly report: string;
}

/** An affine 4x4 matrix taken apart. */
export interface Decomposition {
  translation: [number, number, number];
  scale: [number, number, number];
  /** xy, xz, yz */
  shear: [number, number, number];
  /** Radians about x, y and z. */
  rotation: [number, number, number];
}

/**
 * Points of `dimension` doubles in the module's memory. Release with delete() or `using`; the
 * garbage collector releases a forgotten one.
 */
export declare class PointBuffer {
  readonly count: number;
  readonly dimension: 2 | 3;
  /** The byte address of the first point in the module's memory (0 once released). */
  readonly address: number;
  /** A view of the points, valid until the module's memory grows: take it again after K calls. */
  readonly array: Float64Array;
  /** Gives the memory back to the module. */
  delete(): void;
  [Symbol.dispose](): void;
}

/** K's functions, bound to one instance of the module. */
export declare class K {
  /** The 3x3 identity. */
  identity3(): Float64Array;
  /** The 4x4 identity. */
  identity4(): Float64Array;
  /** a·b: a applied first, then b (both 3x3 or both 4x4). */
  concat(a: Matrix, b: Matrix): Float64Array;
  /** The inverse; a singular matrix throws KError 4359. */
  invert(m: Matrix): Float64Array;
  /** The determinant of a 4x4 matrix. */
  determinant4(m: Matrix): number;
  /** m with a translation appended. */
  translate3(m: Matrix, tx: number, ty: number): Float64Array;
  /** m with a rotation by `degrees` about (cx, cy) appended. */
  rotate3(m: Matrix, degrees: number, cx?: number, cy?: number): Float64Array;
  /** m with a scale about (cx, cy) appended. */
  scale3(m: Matrix, sx: number, sy: number, cx?: number, cy?: number): Float64Array;
  /** m with a translation appended. */
  translate4(m: Matrix, tx: number, ty: number, tz: number): Float64Array;
  /** m with a scale appended. */
  scale4(m: Matrix, sx: number, sy: number, sz: number): Float64Array;
  /** m with a rotation by `radians` about the axis (x, y, z) appended. */
  rotate4(m: Matrix, x: number, y: number, z: number, radians: number): Float64Array;
  /** m with rotations about x, then y, then z (radians) appended. */
  rotateXYZ4(m: Matrix, ax: number, ay: number, az: number): Float64Array;
  /** An affine 4x4 matrix taken apart, its rotation in `order`. */
  decompose(m: Matrix, order?: 'xyz' | 'zyx'): Decomposition;
  /** The rotations about x, y and z (radians) of a 4x4 rotation. */
  eulerXYZ(m: Matrix): [number, number, number];
  /** The unit quaternion of the rotation in a 4x4 matrix. */
  matrixToQuaternion(m: Matrix): Float64Array;
  /** The 4x4 rotation of a unit quaternion. */
  quaternionToMatrix(q: Quaternion): Float64Array;
  /** The spherical interpolation from q0 (t = 0) to q1 (t = 1). */
  slerp(q0: Quaternion, q1: Quaternion, t: number): Float64Array;
  /** `count` points of `dimension` doubles in the module's memory. */
  points(count: number, dimension: 2 | 3): PointBuffer;
  /** Maps the points in place: pairs through a 3x3 matrix, triples through a 4x4 one. */
  mapPoints(m: Matrix, buffer: PointBuffer): void;
}

/** Loads the module and returns K's functions bound to it. */
export declare function loadK(): Promise<K>;
