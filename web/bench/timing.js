// The work the browser figures time, shared by Node and the page: one layer frame (the floor of
// kscene's scene, which crosses the near plane, placed again and hit-tested at 16 points) and
// one map of 1M (x, y) points through a 3x3 matrix. Nanoseconds per frame and per point,
// medians of seven runs.
export async function timeK(k, { DEFAULT_SCENE, viewScene }) {
  const views = viewScene(k, DEFAULT_SCENE);
  const floor = views.find(({ layer }) => layer.name === 'floor');
  // The floor's own corners and matrices, as the scene model placed it.
  const { width, height } = floor.layer;
  const corners = [0, 0, width, 0, width, height, 0, height];
  const { toEye, toScreen } = floor.matrices;
  const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
  const frames = 20000;
  const frameTimes = [];
  const mice = k.points(16, 2);
  mice.array.set(Array.from({ length: 32 }, (_, i) => (i % 2 === 0 ? 25 * i : 300 + 10 * i)));
  let hits = 0;
  for (let run = 0; run < 7; ++run) {
    const start = performance.now();
    for (let f = 0; f < frames; ++f) {
      floor.poly.place(corners, toEye, toScreen);
      const inside = floor.poly.containsAll(mice, 2);
      hits += inside[f & 15];
    }
    frameTimes.push((performance.now() - start) * 1e6 / frames);
  }
  mice.delete();
  const count = 1000000;
  const points = k.points(count, 2);
  const array = points.array;
  for (let i = 0; i < 2 * count; ++i) array[i] = (i * 7919) % 1000 - 500;
  const m = k.rotate3(k.scale3(k.translate3(k.identity3(), 3, 4), 2, 1.5), 30);
  const mapTimes = [];
  for (let run = 0; run < 7; ++run) {
    const start = performance.now();
    k.mapPoints(m, points);
    mapTimes.push((performance.now() - start) * 1e6 / count);
  }
  points.delete();
  for (const { poly } of views) poly.delete();
  return { frameNs: median(frameTimes), pointNs: median(mapTimes), hits };
}
