// K's JavaScript API under Node's test runner, on the package that the WebAssembly build puts
// together (K_WEB_PACKAGE, set by CTest).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const packageDir = process.env.K_WEB_PACKAGE;
if (!packageDir) throw new Error('K_WEB_PACKAGE must name the built package (build/wasm/web)');
const { loadK, KError } = await import(pathToFileURL(join(packageDir, 'k.js')).href);
const k = await loadK();

const same = (actual, expected) => assert.deepEqual(Array.from(actual), Array.from(expected));

test('builders append in order, and concat applies its first matrix first', () => {
  const moved = k.translate3(k.identity3(), 3, 4);
  same(moved, [1, 0, 0, 0, 1, 0, 3, 4, 1]);
  const scaled = k.scale3(moved, 2, 2);
  same(scaled, [2, 0, 0, 0, 2, 0, 6, 8, 1]);
  same(k.concat(moved, k.scale3(k.identity3(), 2, 2)), scaled);
  const m4 = k.scale4(k.translate4(k.identity4(), 1, 2, 3), 2, 2, 2);
  same(m4.slice(12), [2, 4, 6, 1]);
});

test('points map in place in the module memory, 2D and 3D', () => {
  const flat = k.points(3, 2);
  flat.array.set([0, 0, 1, 2, -1.5, 0.25]);
  k.mapPoints(k.translate3(k.identity3(), 3, 4), flat);
  same(flat.array, [3, 4, 4, 6, 1.5, 4.25]);
  flat.delete();

  const space = k.points(2, 3);
  space.array.set([1, 2, 3, -1, -2, -3]);
  k.mapPoints(k.scale4(k.identity4(), 2, 3, 4), space);
  same(space.array, [2, 6, 12, -2, -6, -12]);
  space[Symbol.dispose]();
  assert.equal(space.address, 0);
});

test('a rotation by 90 degrees carries K\'s correctly rounded cosine of pi/2', () => {
  const m = k.rotate3(k.identity3(), 90);
  // cos(fl(pi/2)) rounded: the same bits as the native library.
  assert.equal(m[0], 6.123233995736766e-17);
  assert.equal(m[1], 1);
});

test('inverse, decomposition, Euler angles, quaternions and slerp', () => {
  const m = k.rotateXYZ4(k.scale4(k.identity4(), 2, 3, 4), 0.1, 0.2, 0.3);
  const product = k.concat(m, k.invert(m));
  product.forEach((v, i) => assert.ok(Math.abs(v - (i % 5 === 0 ? 1 : 0)) < 1e-12, `element ${i}`));
  const d = k.decompose(k.translate4(m, 5, 6, 7));
  d.scale.forEach((s, i) => assert.ok(Math.abs(s - [2, 3, 4][i]) < 1e-12));
  d.rotation.forEach((r, i) => assert.ok(Math.abs(r - [0.1, 0.2, 0.3][i]) < 1e-12));
  same(d.translation, [5, 6, 7]);
  k.eulerXYZ(k.rotateXYZ4(k.identity4(), 0.1, 0.2, 0.3)).forEach((r, i) =>
    assert.ok(Math.abs(r - [0.1, 0.2, 0.3][i]) < 1e-12));
  const q0 = k.matrixToQuaternion(k.identity4());
  const q1 = k.matrixToQuaternion(k.rotate4(k.identity4(), 0, 0, 1, 1.0));
  same(k.slerp(q0, q1, 0), q0);
  const half = k.quaternionToMatrix(k.slerp(q0, q1, 0.5));
  assert.ok(Math.abs(half[0] - Math.cos(0.5)) < 1e-15);
});

test('failures throw KError with the code and the report K made', () => {
  const singular = [1, 2, 0, 2, 4, 0, 0, 0, 1];
  assert.throws(() => k.invert(singular), (e) =>
    e instanceof KError && e instanceof Error && e.code === 4359 && e.report.length > 0);
  // The report went with the error: the next failure carries its own.
  assert.throws(() => k.invert(singular), (e) => e.code === 4359);
});

test('awkward input is refused before it reaches the module, NaN passes through', () => {
  assert.throws(() => k.invert([1, 2, 3]), TypeError);
  assert.throws(() => k.concat(k.identity3(), 'abcdefghi'), TypeError);
  assert.throws(() => k.decompose(k.identity4(), 'yxz'), RangeError);
  assert.throws(() => k.points(-1, 2), RangeError);
  assert.throws(() => k.points(1, 4), RangeError);
  const flat = k.points(1, 2);
  assert.throws(() => k.mapPoints(k.identity4(), flat), RangeError);
  const moved = k.translate3(k.identity3(), NaN, 1);
  assert.ok(Number.isNaN(moved[6]));
  flat.delete();
  assert.throws(() => k.mapPoints(k.identity3(), flat), TypeError);
  assert.throws(() => flat.array, Error);
  flat.delete();  // twice is harmless
});

test('10,000 buffers made and released leave the module memory as it was', () => {
  const first = k.points(1000, 3);
  const address = first.address;
  first.delete();
  for (let i = 0; i < 10000; ++i) k.points(1000, 3).delete();
  const again = k.points(1000, 3);
  assert.equal(again.address, address);
  again.delete();
});

test('polygons: area, point in polygon, hull and clipping, from arrays and from buffers', () => {
  const square = [0, 0, 2, 0, 2, 2, 0, 2];
  assert.equal(k.signedArea(square), 4);
  same(k.pointsInPolygon([1, 1, 3, 1, 2, 1], square), [1, 0, 1]);  // an edge counts as inside
  const points = k.points(5, 2);
  points.array.set([0, 0, 2, 0, 1, 1, 2, 2, 0, 2]);
  assert.equal(k.convexHull(points).length, 8);  // the inner point is not on the hull
  points.delete();
  const clipped = k.clipPolygon(square, [1, -1, 3, -1, 3, 3, 1, 3]);
  assert.equal(Math.abs(k.signedArea(clipped)), 2);
  assert.throws(() => k.signedArea([0, 0, 1]), TypeError);
});

test('a 2D layer: corners, outline, hit test with tolerance, edge distance', () => {
  const layer = k.layer2D([0, 0, 100, 0, 100, 50, 0, 50], k.translate3(k.identity3(), 10, 20));
  assert.ok(layer.visible);
  same(layer.corners, [10, 20, 110, 20, 110, 70, 10, 70]);
  same(layer.outline, layer.corners);
  same(layer.edge(1), [110, 20, 110, 70]);
  assert.equal(layer.edge(4), null);
  assert.ok(layer.contains(50, 40));
  assert.ok(!layer.contains(112, 40));
  assert.ok(layer.contains(112, 40, 3));
  assert.equal(layer.edgeDistance(60, 25), 5);
  same(layer.containsAll([50, 40, 112, 40, 60, 60]), [1, 0, 1]);
  same(layer.containsAll([112, 40], 3), [1]);
  layer.delete();
  assert.throws(() => layer.visible, Error);
});

test('a 3D layer through the near plane: its outline is clipped where the floor passes behind', () => {
  // A floor 600 deep from 500 in front of the eye to 100 behind it (eye space looks down +z),
  // seen through a perspective with focal length 500 (w = z).
  const toEye = Float64Array.from([1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, -50, -10, 500, 1]);
  const toScreen = Float64Array.from([500, 0, 0, 0, 0, 500, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0]);
  const floor = k.layer3D([0, 0, 100, 0, 100, 600, 0, 600], toEye, toScreen);
  assert.ok(floor.visible);
  same(floor.corners.slice(0, 4), [-50, -10, 50, -10]);
  assert.ok(floor.corners.slice(4).every(Number.isNaN));  // corners 2 and 3 are behind the eye
  // Edges 1 and 3 cross z = 0.1: x = 500 * (+-50) / 0.1, y = 500 * -10 / 0.1.
  const crossings = floor.crossings;
  assert.deepEqual(crossings.map((c) => c.edge), [1, 3]);
  for (const c of crossings) {
    assert.ok(Math.abs(Math.abs(c.x) - 250000) < 1e-6);
    assert.ok(Math.abs(c.y + 50000) < 1e-6);
  }
  assert.equal(floor.outline.length / 2, 4);
  assert.ok(floor.contains(0, -20));
  // Placed again in front of the eye: four corners, no crossing.
  floor.place([0, 0, 100, 0, 100, 400, 0, 400], toEye, toScreen);
  assert.equal(floor.crossings.length, 0);
  assert.ok(floor.corners.every(Number.isFinite));
  assert.throws(() => floor.place([0, 0, 1, 0, 1, 1, 0, 1], toEye), TypeError);
  floor.delete();
});

test('10,000 layers made and released leave the module memory as it was', () => {
  const corners = [0, 0, 1, 0, 1, 1, 0, 1];
  const toEye = k.translate4(k.identity4(), 0, 0, -10);
  const toScreen = Float64Array.from([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0]);
  const warm = k.layer3D(corners, toEye, toScreen);
  warm.delete();
  const probe = k.points(1, 2);
  const before = probe.address;
  probe.delete();
  for (let i = 0; i < 10000; ++i) {
    const layer = k.layer3D(corners, toEye, toScreen);
    layer.outline;
    layer.delete();
  }
  const after = k.points(1, 2);
  assert.equal(after.address, before);
  after.delete();
});

test("kscene's default scene gives the native kscene's report, digit for digit", async () => {
  const { DEFAULT_SCENE, viewScene, report } = await import(pathToFileURL(join(packageDir, 'scene.js')).href);
  const { readFile } = await import('node:fs/promises');
  const native = await readFile(new URL('./kscene-default.txt', import.meta.url), 'utf8');
  const views = viewScene(k, DEFAULT_SCENE);
  assert.equal(report(k, DEFAULT_SCENE, views), native);
  for (const { poly } of views) poly.delete();
});
