// kscene's scene model in JavaScript, for the example and the page: the default scene, the
// matrices that carry each layer to the screen (as kscene builds them) and kscene's report.
export const DEFAULT_SCENE = {
  screen: { width: 800, height: 600 },
  camera: { eye: [0, 0, -800], target: [0, 0, 0], up: [0, 1, 0], focalLength: 800 },
  layers: [
    { name: 'card', width: 240, height: 160, position: [-200, 100, 0], rotation: [0, 0, 0], scale: [1, 1] },
    { name: 'floor', width: 600, height: 1400, position: [100, -200, -200], rotation: [90, 0, 30], scale: [1, 1] },
    { name: 'edge-on', width: 200, height: 150, position: [200, 100, 100], rotation: [0, -76, 0], scale: [1, 1] },
    { name: 'label', '2d': true, width: 160, height: 56, position: [650, 60, 0], rotation: [0, 0, 8], scale: [1, 1] },
  ],
  points: [
    { name: 'on the card', at: [200, 200] },
    { name: "card's top edge", at: [200, 120] },
    { name: 'empty sky', at: [460, 200] },
    { name: 'on the floor', at: [300, 520] },
    { name: 'beside the edge-on card', at: [585, 200] },
    { name: 'on the label', at: [610, 60] },
  ],
};

const RADIANS_PER_DEGREE = Math.PI / 180;
const EDGE_ON_COSINE = 0.05;

const cornersOf = (layer) => [0, 0, layer.width, 0, layer.width, layer.height, 0, layer.height];

// Layer pixels (y down) to the world (y up), the layer's centre at its position.
function layerToWorld(k, layer) {
  let m = k.translate4(k.identity4(), -layer.width / 2, -layer.height / 2, 0);
  m = k.scale4(m, layer.scale[0], -layer.scale[1], 1);
  const [rx, ry, rz] = layer.rotation.map((a) => a * RADIANS_PER_DEGREE);
  m = k.rotateXYZ4(m, rx, ry, rz);
  return k.translate4(m, ...layer.position);
}

// The eye to the origin, then the look-at rotation transposed (its inverse).
function worldToEye(k, camera) {
  const m = k.translate4(k.identity4(), ...camera.eye.map((c) => -c));
  return k.concat(m, k.transpose4(k.lookAt(camera.eye, camera.target, camera.up)));
}

function eyeToScreen(k, scene) {
  let m = k.perspective4(k.identity4(), scene.camera.focalLength);
  m = k.scale4(m, 1, -1, 1);
  return k.translate4(m, scene.screen.width / 2, scene.screen.height / 2, 0);
}

function layerToScreen2D(k, layer) {
  let m = k.translate3(k.identity3(), -layer.width / 2, -layer.height / 2);
  m = k.scale3(m, layer.scale[0], layer.scale[1]);
  m = k.rotate3(m, layer.rotation[2]);
  return k.translate3(m, layer.position[0], layer.position[1]);
}

/** Each layer with its outline object and, for 3D layers, whether it is seen edge-on. */
export function viewScene(k, scene) {
  const toEye = worldToEye(k, scene.camera), toScreen = eyeToScreen(k, scene);
  return scene.layers.map((layer) => {
    const corners = cornersOf(layer);
    if (layer['2d']) return { layer, poly: k.layer2D(corners, layerToScreen2D(k, layer)), edgeOn: null };
    const layerToEye = k.concat(layerToWorld(k, layer), toEye);
    const quad = [0, 1, 2, 3].flatMap((i) => [corners[2 * i], corners[2 * i + 1], 0]);
    const edgeOn = k.isQuadEdgeOn(layerToEye, quad, EDGE_ON_COSINE);
    const matrices = { toEye: layerToEye, toScreen };
    return { layer, poly: k.layer3D(corners, layerToEye, toScreen), edgeOn, matrices };
  });
}

// C's %.2f and %g for the figures kscene prints.
const fixed2 = (v) => (Object.is(v, -0) || (v < 0 && v.toFixed(2) === '-0.00') ? '-0.00' : v.toFixed(2));
// %g: six significant digits, trailing zeros dropped, an exponent below 1e-4 and from 1e6.
function general(v) {
  if (v === 0) return Object.is(v, -0) ? '-0' : '0';
  const [mantissa, exponentText] = v.toExponential(5).split('e');
  const exponent = Number(exponentText);
  const trim = (text) => (text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text);
  if (exponent < -4 || exponent >= 6)
    return `${trim(mantissa)}e${exponent < 0 ? '-' : '+'}${String(Math.abs(exponent)).padStart(2, '0')}`;
  return trim(v.toFixed(5 - exponent));
}
const pointText = (x, y) => `(${fixed2(x)}, ${fixed2(y)})`;

/** The report kscene prints for `scene`, line by line. */
export function report(k, scene, views) {
  const lines = [];
  const c = scene.camera;
  lines.push(`screen ${general(scene.screen.width)} x ${general(scene.screen.height)}; camera at ` +
    `(${c.eye.map(general).join(', ')}) looking at (${c.target.map(general).join(', ')}), ` +
    `focal length ${general(c.focalLength)}; near plane at eye z = 0.1`);
  for (const { layer, poly, edgeOn } of views) {
    const flat = edgeOn === null;
    lines.push('');
    lines.push(`layer "${layer.name}" (${flat ? '2D' : '3D'}, ${general(layer.width)} x ` +
      `${general(layer.height)}): ${poly.visible ? 'visible' : 'not visible'}`);
    if (!flat) lines.push(`  edge-on: ${edgeOn ? 'yes' : 'no'}`);
    const corners = poly.corners;
    const cornerTexts = [0, 1, 2, 3].map((i) => `${i} ` +
      (Number.isNaN(corners[2 * i]) ? 'behind the near plane' : pointText(corners[2 * i], corners[2 * i + 1])));
    lines.push(`  corners: ${cornerTexts.join(' ')}`);
    if (!flat)
      for (const { edge, x, y } of poly.crossings)
        lines.push(`  edge ${edge}-${(edge + 1) % 4} crosses the near plane at ${pointText(x, y)}`);
    const outline = poly.outline;
    let points = '';
    for (let i = 0; i < outline.length; i += 2) points += ' ' + pointText(outline[i], outline[i + 1]);
    lines.push(`  outline: ${outline.length / 2} points${points}`);
    const area = k.signedArea(outline);
    const facing = area > 0 ? 'front towards the camera' : area < 0 ? 'back towards the camera' : 'no area';
    lines.push(`  signed area: ${fixed2(area)} (${facing})`);
  }
  lines.push('');
  lines.push('hit tests (tolerance 0; distance to each outline in brackets):');
  for (const point of scene.points) {
    const [x, y] = point.at;
    const listed = (wanted) => views
      .filter(({ poly }) => poly.contains(x, y) === wanted)
      .map(({ layer, poly }) => {
        const d = poly.edgeDistance(x, y);
        return `"${layer.name}" [` + (d < 0 ? 'no visible edge]' : `${fixed2(d)}]`);
      })
      .join(', ');
    const inner = listed(true), outer = listed(false);
    let line = `  "${point.name}" at (${general(x)}, ${general(y)}):`;
    line += inner ? ` inside ${inner}` : ' inside no layer';
    if (outer) line += `; outside ${outer}`;
    lines.push(line);
  }
  return lines.join('\n') + '\n';
}
