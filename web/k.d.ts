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

/** Points as a PointBuffer of pairs or as x0, y0, x1, y1 ... numbers. */
export type Pairs = PointBuffer | ArrayLike<number>;

/** The queries both layers answer, on the screen. Release with delete() or `using`. */
declare class Layer {
  /** Places the layer again in its own memory: corners and the layer's matrix or matrices. */
  place(corners: ArrayLike<number>, ...matrices: Matrix[]): void;
  /** False when the layer cannot be seen. */
  readonly visible: boolean;
  /** x0, y0 ... x3, y3 of the corners on the screen; NaN for corners behind the near plane. */
  readonly corners: Float64Array;
  /** The outline on the screen as x, y pairs, crossings of the near plane included. */
  readonly outline: Float64Array;
  /** The visible part of edge `index` as x0, y0, x1, y1, or null. */
  edge(index: number): Float64Array | null;
  /** Whether (x, y) is inside the outline, on it, or within |tolerance| of it. */
  contains(x: number, y: number, tolerance?: number): boolean;
  /** 1 for each point inside (or within |tolerance|), 0 for the others, in one call. */
  containsAll(points: Pairs, tolerance?: number): Uint8Array;
  /** The distance to the nearest visible edge; -1 when no edge is visible. */
  edgeDistance(x: number, y: number): number;
  /** Gives the layer's memory back to the module. */
  delete(): void;
  [Symbol.dispose](): void;
}

/** A layer placed on the screen through a 3x3 matrix. */
export declare class Layer2D extends Layer {}

/** A layer placed in a 3D scene, clipped at the near plane z = 0.1 of eye space. */
export declare class Layer3D extends Layer {
  /** Where edges cross the near plane, on the screen. */
  readonly crossings: { edge: number; x: number; y: number }[];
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
  /** The transpose of a 4x4 matrix. */
  transpose4(m: Matrix): Float64Array;
  /** The rotation that turns the view from `eye` to `target` (with `up`) into the z axis. */
  lookAt(eye: ArrayLike<number>, target: ArrayLike<number>, up: ArrayLike<number>): Float64Array;
  /** m with the perspective divide by z / focalLength appended. */
  perspective4(m: Matrix, focalLength: number): Float64Array;
  /** Whether a quad (x, y, z four times) carried by m is seen edge-on, within a cosine `tolerance`. */
  isQuadEdgeOn(m: Matrix, quad: ArrayLike<number>, tolerance: number, parallelView?: boolean): boolean;
  /** Points carried to the screen in place (NaN behind the near plane); 1 for each point in front. */
  toScreen(toEye: Matrix, toScreen: Matrix, buffer: PointBuffer): Uint8Array;
  /** The signed area of a polygon. */
  signedArea(polygon: Pairs): number;
  /** 1 for each point inside the polygon (or within |tolerance| of it), 0 for the others. */
  pointsInPolygon(points: Pairs, polygon: Pairs, tolerance?: number): Uint8Array;
  /** The convex hull, counter-clockwise, as x, y pairs. */
  convexHull(points: Pairs): Float64Array;
  /** The part of `subject` inside the convex polygon `clip`, as x, y pairs. */
  clipPolygon(subject: Pairs, clip: Pairs): Float64Array;
  /** A layer with corners x0, y0 ... x3, y3 placed by a 3x3 matrix. */
  layer2D(corners: ArrayLike<number>, matrix: Matrix): Layer2D;
  /** A layer with corners x0, y0 ... x3, y3 (z = 0) carried by the layer-to-eye and eye-to-screen matrices. */
  layer3D(corners: ArrayLike<number>, toEye: Matrix, toScreen: Matrix): Layer3D;
  /** `count` points of `dimension` doubles in the module's memory. */
  points(count: number, dimension: 2 | 3): PointBuffer;
  /** Maps the points in place: pairs through a 3x3 matrix, triples through a 4x4 one. */
  mapPoints(m: Matrix, buffer: PointBuffer): void;
}

/** Loads the module and returns K's functions bound to it. */
export declare function loadK(): Promise<K>;
