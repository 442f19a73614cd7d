// K in JavaScript: the library's matrices and point maps from its WebAssembly module, the same
// bits as the native library on every platform.
//
//   import { loadK } from './k.js';
//   const k = await loadK();
//   const m = k.rotate3(k.identity3(), 30);
//   const points = k.points(1000, 2);   // 1,000 (x, y) pairs in the module's memory
//   points.array.set(myCoordinates);
//   k.mapPoints(m, points);             // in place, without a call per point
//   points.delete();
import createKModule from './k_module.mjs';

/** A failure of K: `code` is K's error code, `report` the text K reported to its host. */
export class KError extends Error {
  constructor(code, report) {
    super(report || `K error ${code}`);
    this.name = 'KError';
    this.code = code;
    this.report = report;
  }
}

const dispose = Symbol.dispose ?? Symbol.for('Symbol.dispose');
// K's methods that its layers call, out of sight of the API.
const placeLayer = Symbol('placeLayer');
const containsAll = Symbol('containsAll');

// Memory a collected buffer still held goes back to the module.
const unreleased = new FinalizationRegistry(({ module, address }) => module._free(address));
// And a collected layer's object in the module (its outline's storage with it).
const unreleasedLayers = new FinalizationRegistry((raw) => raw.delete());

/**
 * `count` points of `dimension` doubles each in the module's memory, for maps without a call per
 * point. Release it with delete() (or a `using` declaration); a buffer the garbage collector
 * takes is released then, at the latest.
 */
export class PointBuffer {
  #module;
  #address;

  constructor(module, count, dimension) {
    if (!Number.isInteger(count) || count < 0 || count > 0x7fffffff)
      throw new RangeError(`count must be an integer from 0 to 2^31 - 1, not ${count}`);
    if (dimension !== 2 && dimension !== 3)
      throw new RangeError(`dimension must be 2 (x, y) or 3 (x, y, z), not ${dimension}`);
    const address = module._malloc(Math.max(count * dimension * 8, 8));
    if (address === 0) throw new RangeError(`no room for ${count} points in the module's memory`);
    this.#module = module;
    this.#address = address;
    this.count = count;
    this.dimension = dimension;
    unreleased.register(this, { module, address }, this);
  }

  /** The byte address of the first point in the module's memory (0 once released). */
  get address() {
    return this.#address;
  }

  /**
   * The points as a Float64Array view of the module's memory: x0, y0, (z0,) x1 ... A view stays
   * valid until the module's memory grows, which a K call that allocates or a new buffer may
   * do; take `array` again after those rather than keeping it.
   */
  get array() {
    if (this.#address === 0) throw new Error('this PointBuffer was released');
    return new Float64Array(this.#module.HEAPF64.buffer, this.#address, this.count * this.dimension);
  }

  /** Gives the memory back to the module; the buffer is unusable after. */
  delete() {
    if (this.#address === 0) return;
    unreleased.unregister(this);
    this.#module._free(this.#address);
    this.#address = 0;
  }

  [dispose]() {
    this.delete();
  }
}

// The queries both layers answer, on the screen; the layer's object lives in the module until
// delete() (or `using`, or the garbage collector).
class Layer {
  #raw;
  #k;

  constructor(raw, k) {
    this.#raw = raw;
    this.#k = k;
    unreleasedLayers.register(this, raw, this);
  }

  /**
   * Places the layer again, in its own memory (per frame, nothing is allocated after the first):
   * corners and the 3x3 matrix for a Layer2D, corners and the two 4x4 matrices for a Layer3D.
   */
  place(corners, ...matrices) {
    this.#k[placeLayer](this._raw, corners, matrices, this instanceof Layer3D ? 2 : 1);
  }

  /** Whether each point (pairs, or a PointBuffer of pairs) is inside: 1 or 0, in one call. */
  containsAll(points, tolerance = 0) {
    return this.#k[containsAll](this._raw, points, tolerance);
  }

  get _raw() {
    if (this.#raw === null) throw new Error('this layer was released');
    return this.#raw;
  }

  /** False when the layer cannot be seen (a collapsing matrix, or every corner behind the eye). */
  get visible() {
    return this._raw.visible();
  }

  /** x0, y0 ... x3, y3 of the four corners on the screen; NaN for corners behind the near plane. */
  get corners() {
    return this._raw.corners();
  }

  /** The outline on the screen, x0, y0, x1, y1 ...: corners, and where edges cross the near plane. */
  get outline() {
    return this._raw.outline();
  }

  /** The visible part of edge `index` (corner index to index + 1 mod 4), x0, y0, x1, y1, or null. */
  edge(index) {
    return this._raw.edge(index);
  }

  /** Whether (x, y) is inside the outline, on it, or within |tolerance| of it. */
  contains(x, y, tolerance = 0) {
    return this._raw.contains(x, y, tolerance);
  }

  /** The distance from (x, y) to the nearest visible edge; -1 when no edge is visible. */
  edgeDistance(x, y) {
    return this._raw.edgeDistance(x, y);
  }

  /** Gives the layer's memory back to the module; the layer is unusable after. */
  delete() {
    if (this.#raw === null) return;
    unreleasedLayers.unregister(this);
    this.#raw.delete();
    this.#raw = null;
  }

  [dispose]() {
    this.delete();
  }
}

/** A layer placed on the screen through a 3x3 matrix: its outline is its four corners. */
export class Layer2D extends Layer {}

/**
 * A layer placed in a 3D scene: corners to eye space through one 4x4 matrix, to the screen
 * through another, each edge clipped at the near plane z = 0.1 of eye space on the way.
 */
export class Layer3D extends Layer {
  /** Where edges cross the near plane, on the screen: [{ edge, x, y }, ...]. */
  get crossings() {
    const flat = this._raw.crossings();
    const found = [];
    for (let i = 0; i < flat.length; i += 3) found.push({ edge: flat[i], x: flat[i + 1], y: flat[i + 2] });
    return found;
  }
}

function numbers(values, length, what) {
  if (values == null || typeof values.length !== 'number' || values.length !== length)
    throw new TypeError(`${what} must be an array of ${length} numbers`);
  for (let i = 0; i < length; ++i)
    if (typeof values[i] !== 'number') throw new TypeError(`${what} must hold numbers only`);
  return values;
}

const matrix3 = (m, what = 'matrix') => numbers(m, 9, `${what} (3x3)`);
const matrix4 = (m, what = 'matrix') => numbers(m, 16, `${what} (4x4)`);
const quaternion = (q, what = 'quaternion') => numbers(q, 4, what);

/** K's functions, bound to one instance of the module. Get one from loadK(). */
export class K {
  #module;

  constructor(module) {
    this.#module = module;
  }

  // The value of a call's outcome, or its failure as a KError with the report K made.
  #value({ code, value }) {
    if (code !== 0) throw new KError(code, this.#module.takeReport());
    return value;
  }

  // A code alone: nothing, or its failure as a KError.
  #check(code) {
    this.#value({ code, value: undefined });
  }

  // `count` bytes that `fill` writes into room it is given in the module, as a Uint8Array.
  #bytes(count, fill) {
    const address = this.#module._malloc(Math.max(count, 1));
    try {
      fill(address);
      return this.#module.HEAPU8.slice(address, address + count);
    } finally {
      this.#module._free(address);
    }
  }

  #matrix(outcome) {
    return Float64Array.from(this.#value(outcome));
  }

  /** The 3x3 identity: nine numbers, row after row, for row vectors (x, y, 1). */
  identity3() {
    return this.#matrix(this.#module.identity3());
  }

  /** The 4x4 identity: sixteen numbers, row after row, for row vectors (x, y, z, 1). */
  identity4() {
    return this.#matrix(this.#module.identity4());
  }

  /** a·b: the transform that applies a first and b after it (both 3x3 or both 4x4). */
  concat(a, b) {
    if (a?.length === 9) return this.#matrix(this.#module.concat3(matrix3(a, 'a'), matrix3(b, 'b')));
    return this.#matrix(this.#module.concat4(matrix4(a, 'a'), matrix4(b, 'b')));
  }

  /** The inverse of a 3x3 or 4x4 matrix; a singular one throws KError 4359. */
  invert(m) {
    if (m?.length === 9) return this.#matrix(this.#module.invert3(matrix3(m)));
    return this.#matrix(this.#module.invert4(matrix4(m)));
  }

  /** The determinant of a 4x4 matrix. */
  determinant4(m) {
    return this.#value(this.#module.determinant4(matrix4(m)));
  }

  /** m with a translation by (tx, ty) appended. */
  translate3(m, tx, ty) {
    return this.#matrix(this.#module.translate3(matrix3(m), tx, ty));
  }

  /** m with a rotation by `degrees` about (cx, cy) appended (x toward y for a positive angle). */
  rotate3(m, degrees, cx = 0, cy = 0) {
    return this.#matrix(this.#module.rotate3(matrix3(m), degrees, cx, cy));
  }

  /** m with a scale by (sx, sy) about (cx, cy) appended. */
  scale3(m, sx, sy, cx = 0, cy = 0) {
    return this.#matrix(this.#module.scale3(matrix3(m), sx, sy, cx, cy));
  }

  /** m with a translation by (tx, ty, tz) appended. */
  translate4(m, tx, ty, tz) {
    return this.#matrix(this.#module.translate4(matrix4(m), tx, ty, tz));
  }

  /** m with a scale by (sx, sy, sz) appended. */
  scale4(m, sx, sy, sz) {
    return this.#matrix(this.#module.scale4(matrix4(m), sx, sy, sz));
  }

  /** m with a rotation by `radians` about the axis (x, y, z) appended. */
  rotate4(m, x, y, z, radians) {
    return this.#matrix(this.#module.rotate4(matrix4(m), x, y, z, radians));
  }

  /** m with rotations by ax, ay and az radians about x, then y, then z appended. */
  rotateXYZ4(m, ax, ay, az) {
    return this.#matrix(this.#module.rotateXYZ4(matrix4(m), ax, ay, az));
  }

  /**
   * An affine 4x4 matrix taken apart: translation, scale, shear (xy, xz, yz) and rotation
   * (radians about x, y, z, applied in `order`: 'xyz' or 'zyx').
   */
  decompose(m, order = 'xyz') {
    if (order !== 'xyz' && order !== 'zyx') throw new RangeError(`order must be 'xyz' or 'zyx', not '${order}'`);
    return this.#value(this.#module.decompose(matrix4(m), order === 'zyx'));
  }

  /** The rotations about x, y and z (radians, applied in that order) of a 4x4 rotation. */
  eulerXYZ(m) {
    return this.#value(this.#module.eulerXYZ(matrix4(m)));
  }

  /** The unit quaternion (x, y, z, w) of the rotation in a 4x4 matrix. */
  matrixToQuaternion(m) {
    return Float64Array.from(this.#value(this.#module.matrixToQuaternion(matrix4(m))));
  }

  /** The 4x4 rotation of a unit quaternion (x, y, z, w). */
  quaternionToMatrix(q) {
    return this.#matrix(this.#module.quaternionToMatrix(quaternion(q)));
  }

  /** The spherical interpolation from q0 (t = 0) to q1 (t = 1). */
  slerp(q0, q1, t) {
    return Float64Array.from(this.#value(this.#module.slerp(quaternion(q0, 'q0'), quaternion(q1, 'q1'), t)));
  }

  /** The transpose of a 4x4 matrix. */
  transpose4(m) {
    return this.#matrix(this.#module.transpose4(matrix4(m)));
  }

  /** The rotation that turns the view from `eye` to `target` (with `up`) into the z axis. */
  lookAt(eye, target, up) {
    return this.#matrix(
      this.#module.lookAt(numbers(eye, 3, 'eye'), numbers(target, 3, 'target'), numbers(up, 3, 'up')));
  }

  /** m with the perspective divide by z / focalLength appended (eye space to the screen plane). */
  perspective4(m, focalLength) {
    return this.#matrix(this.#module.perspective4(matrix4(m), focalLength));
  }

  /**
   * Whether a quad (x, y, z four times) carried by m is seen edge-on: the cosine between its
   * normal and the view direction at most `tolerance`.
   */
  isQuadEdgeOn(m, quad, tolerance, parallelView = false) {
    return this.#value(this.#module.isQuadEdgeOn(matrix4(m), numbers(quad, 12, 'quad'), tolerance, parallelView));
  }

  /**
   * Carries the (x, y, z) points of `buffer` into eye space by `toEye` and, where they are in
   * front of the near plane (eye z >= 0.1), onto the screen by `toScreen`, in place; points
   * behind become NaN. Returns 1 for each point in front, 0 for the others.
   */
  toScreen(toEye, toScreen, buffer) {
    if (!(buffer instanceof PointBuffer) || buffer.address === 0 || buffer.dimension !== 3)
      throw new TypeError('buffer must be a PointBuffer of (x, y, z) points that is not released');
    matrix4(toEye, 'toEye');
    matrix4(toScreen, 'toScreen');
    return this.#bytes(buffer.count, (front) =>
      this.#check(this.#module.toScreen(toEye, toScreen, buffer.address, buffer.count, front)));
  }

  // Points given as a PointBuffer of pairs, used where it is, or as x0, y0, x1, y1 ... numbers,
  // copied into the module for the call.
  #withPairs(points, what, use) {
    if (points instanceof PointBuffer) {
      if (points.address === 0 || points.dimension !== 2)
        throw new TypeError(`${what} must be a PointBuffer of pairs that is not released`);
      return use(points.address, points.count);
    }
    if (points == null || typeof points.length !== 'number' || points.length % 2 !== 0)
      throw new TypeError(`${what} must be x, y pairs of numbers`);
    numbers(points, points.length, what);
    const buffer = new PointBuffer(this.#module, points.length / 2, 2);
    try {
      buffer.array.set(points);
      return use(buffer.address, buffer.count);
    } finally {
      buffer.delete();
    }
  }

  /** The signed area of a polygon (positive counter-clockwise with y up). */
  signedArea(polygon) {
    return this.#withPairs(polygon, 'polygon', (address, count) => this.#module.signedArea(address, count));
  }

  /**
   * Whether each point is inside the polygon (concave allowed), on it, or within |tolerance| of
   * it: a Uint8Array of 1 (inside) and 0.
   */
  pointsInPolygon(points, polygon, tolerance = 0) {
    return this.#withPairs(polygon, 'polygon', (vertices, vertexCount) =>
      this.#withPairs(points, 'points', (queries, count) =>
        this.#bytes(count, (result) => this.#check(
          this.#module.pointsInPolygon(queries, count, vertices, vertexCount, tolerance, result)))));
  }

  /** The convex hull of points, counter-clockwise, as x, y pairs. */
  convexHull(points) {
    return this.#withPairs(points, 'points', (address, count) => this.#module.convexHull(address, count));
  }

  /** The part of `subject` inside the convex polygon `clip`, as x, y pairs. */
  clipPolygon(subject, clip) {
    return this.#withPairs(subject, 'subject', (s, n) =>
      this.#withPairs(clip, 'clip', (c, m) => this.#module.clipPolygon(s, n, c, m)));
  }

  /** A layer with four corners (x0, y0 ... x3, y3, layer pixels) placed by a 3x3 matrix. */
  layer2D(corners, matrix) {
    const raw = new this.#module.Layer2D();
    try {
      this[placeLayer](raw, corners, [matrix], 1);
    } catch (error) {
      raw.delete();
      throw error;
    }
    return new Layer2D(raw, this);
  }

  /** A layer with four corners (z = 0) carried to eye space by `toEye`, to the screen by `toScreen`. */
  layer3D(corners, toEye, toScreen) {
    const raw = new this.#module.Layer3D();
    try {
      this[placeLayer](raw, corners, [toEye, toScreen], 2);
    } catch (error) {
      raw.delete();
      throw error;
    }
    return new Layer3D(raw, this);
  }

  // Room in the module for one placement: the corners, then one or two matrices (40 doubles),
  // taken once and kept with the module.
  #placement = 0;

  // Places a layer's object: the corners and matrices go through the module's memory, not
  // element by element through the bindings.
  [placeLayer](raw, corners, matrices, count) {
    numbers(corners, 8, 'corners');
    if (matrices.length !== count)
      throw new TypeError(`a ${count === 1 ? 'Layer2D takes one 3x3 matrix' : 'Layer3D takes two 4x4 matrices'}`);
    if (count === 1) matrix3(matrices[0]);
    else matrices.forEach((m, i) => matrix4(m, i === 0 ? 'toEye' : 'toScreen'));
    if (this.#placement === 0) this.#placement = this.#module._malloc(40 * 8);
    const heap = this.#module.HEAPF64, at = this.#placement;
    heap.set(corners, at / 8);
    heap.set(matrices[0], at / 8 + 8);
    if (count === 2) heap.set(matrices[1], at / 8 + 24);
    const code = count === 1 ? raw.buildAt(at, at + 64) : raw.buildAt(at, at + 64, at + 192);
    if (code === -1) throw new RangeError('the module ran out of memory');
    this.#check(code);
  }

  [containsAll](raw, points, tolerance) {
    return this.#withPairs(points, 'points', (address, count) =>
      this.#bytes(count, (result) => raw.containsAll(address, count, tolerance, result)));
  }

  /** `count` points of `dimension` (2 or 3) doubles in the module's memory. */
  points(count, dimension) {
    return new PointBuffer(this.#module, count, dimension);
  }

  /**
   * Maps the points of `buffer` in place: (x, y) pairs through a 3x3 matrix, (x, y, z) triples
   * through a 4x4 one (with the divide by w). One call for all of them.
   */
  mapPoints(m, buffer) {
    if (!(buffer instanceof PointBuffer) || buffer.address === 0)
      throw new TypeError('buffer must be a PointBuffer that is not released');
    const flat = m?.length === 9;
    if (buffer.dimension !== (flat ? 2 : 3))
      throw new RangeError(`a ${flat ? '3x3' : '4x4'} matrix maps points of ${flat ? 2 : 3} numbers, not ${buffer.dimension}`);
    const code = flat
      ? this.#module.mapPoints3(matrix3(m), buffer.address, buffer.count)
      : this.#module.mapPoints4(matrix4(m), buffer.address, buffer.count);
    this.#check(code);
  }
}

// Under Node the module's loader would fetch its .wasm, which Node's fetch does not do from a
// file: the bytes are read here and handed over.
async function wasmBinaryUnderNode() {
  if (typeof process !== 'object' || !process.versions?.node) return undefined;
  const { readFile } = await import('node:fs/promises');
  return readFile(new URL('./k_module.wasm', import.meta.url));
}

/** Loads the module (once per call) and returns K's functions bound to it. */
export async function loadK() {
  const wasmBinary = await wasmBinaryUnderNode();
  return new K(await createKModule(wasmBinary ? { wasmBinary } : {}));
}
