// The page: kscene's default scene drawn live from K's module. The camera orbits its target when
// empty space is dragged; a layer dragged moves in its plane's x and y; the focal length slider
// changes the perspective. For every layer the pointer's hit test and edge distance are listed.
// window.kDemo exposes the scene and its report to the browser test.
import { loadK } from '../k.js';
import { DEFAULT_SCENE, viewScene, report } from '../scene.js';

const COLOURS = ['#2f6fd0', '#d0662f', '#3d9a4a', '#9b4fc2'];
const k = await loadK();
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const focal = document.getElementById('focal');
const focalValue = document.getElementById('focal-value');
const pointerText = document.getElementById('pointer');
const rows = document.querySelector('#layers tbody');

let scene = structuredClone(DEFAULT_SCENE);
let views = [];
let pointer = null;  // screen coordinates of the pointer, or null

function rebuild() {
  for (const { poly } of views) poly.delete();
  views = viewScene(k, scene);
}

function drawOutline({ poly }, colour) {
  const outline = poly.outline;
  if (outline.length === 0) return;
  context.beginPath();
  context.moveTo(outline[0], outline[1]);
  for (let i = 2; i < outline.length; i += 2) context.lineTo(outline[i], outline[i + 1]);
  context.closePath();
  context.globalAlpha = 0.22;
  context.fillStyle = colour;
  context.fill();
  context.globalAlpha = 1;
  context.lineWidth = 2;
  context.strokeStyle = colour;
  context.stroke();
}

function drawCrossings({ poly, edgeOn }, colour) {
  if (edgeOn === null) return;
  context.strokeStyle = colour;
  context.lineWidth = 3;
  for (const { x, y } of poly.crossings) {
    // A crossing far off the screen is marked at the screen's border, towards it.
    const cx = Math.min(Math.max(x, 8), canvas.width - 8), cy = Math.min(Math.max(y, 8), canvas.height - 8);
    context.beginPath();
    context.moveTo(cx - 7, cy - 7); context.lineTo(cx + 7, cy + 7);
    context.moveTo(cx + 7, cy - 7); context.lineTo(cx - 7, cy + 7);
    context.stroke();
  }
}

function draw() {
  context.clearRect(0, 0, canvas.width, canvas.height);
  views.forEach((view, i) => drawOutline(view, COLOURS[i % COLOURS.length]));
  views.forEach((view, i) => drawCrossings(view, COLOURS[i % COLOURS.length]));
  context.fillStyle = '#1d2330';
  context.font = '13px system-ui, sans-serif';
  for (const point of scene.points) {
    context.beginPath();
    context.arc(point.at[0], point.at[1], 3, 0, 2 * Math.PI);
    context.fill();
    context.fillText(point.name, point.at[0] + 6, point.at[1] - 6);
  }
  if (pointer !== null) {
    context.strokeStyle = '#1d2330';
    context.lineWidth = 1;
    context.beginPath();
    context.moveTo(pointer[0] - 10, pointer[1]); context.lineTo(pointer[0] + 10, pointer[1]);
    context.moveTo(pointer[0], pointer[1] - 10); context.lineTo(pointer[0], pointer[1] + 10);
    context.stroke();
  }
  listHits();
}

function listHits() {
  rows.replaceChildren(...views.map(({ layer, poly }, i) => {
    const row = document.createElement('tr');
    const inside = pointer !== null && poly.contains(pointer[0], pointer[1]);
    const distance = pointer === null ? null : poly.edgeDistance(pointer[0], pointer[1]);
    row.innerHTML = `<td class="swatch"><span style="background:${COLOURS[i % COLOURS.length]}"></span></td>` +
      `<td>${layer.name}${poly.visible ? '' : ' (not visible)'}</td>` +
      `<td class="${inside ? 'inside' : ''}">${pointer === null ? '–' : inside ? 'inside' : 'outside'}</td>` +
      `<td>${distance === null ? '–' : distance < 0 ? 'no visible edge' : distance.toFixed(2)}</td>`;
    return row;
  }));
  pointerText.textContent = pointer === null ? 'outside the screen' : `at (${pointer[0].toFixed(0)}, ${pointer[1].toFixed(0)})`;
}

function screenPoint(event) {
  const box = canvas.getBoundingClientRect();
  return [(event.clientX - box.left) * canvas.width / box.width, (event.clientY - box.top) * canvas.height / box.height];
}

// Orbiting: the eye turns about the target, by 0.4 degrees per pixel dragged.
function orbit(dx, dy) {
  const { eye, target } = scene.camera;
  const offset = eye.map((c, i) => c - target[i]);
  const radius = Math.hypot(...offset);
  let yaw = Math.atan2(offset[0], -offset[2]);
  let pitch = Math.asin(offset[1] / radius);
  yaw += dx * 0.4 * Math.PI / 180;
  pitch = Math.min(Math.max(pitch + dy * 0.4 * Math.PI / 180, -1.4), 1.4);
  scene.camera.eye = [target[0] + radius * Math.cos(pitch) * Math.sin(yaw),
    target[1] + radius * Math.sin(pitch), target[2] - radius * Math.cos(pitch) * Math.cos(yaw)];
}

let drag = null;
canvas.addEventListener('pointerdown', (event) => {
  const [x, y] = screenPoint(event);
  const hit = views.findIndex(({ poly }) => poly.visible && poly.contains(x, y));
  drag = { layer: hit, last: [x, y] };
  canvas.setPointerCapture(event.pointerId);
  canvas.classList.add('dragging');
});
canvas.addEventListener('pointermove', (event) => {
  pointer = screenPoint(event);
  if (drag !== null) {
    const [dx, dy] = [pointer[0] - drag.last[0], pointer[1] - drag.last[1]];
    drag.last = pointer;
    if (drag.layer < 0) {
      orbit(dx, dy);
    } else {
      const layer = scene.layers[drag.layer];
      // Screen pixels to the layer's units: 1 for 2D layers, depth over focal length in 3D.
      const depth = Math.hypot(...scene.camera.eye.map((c, i) => c - layer.position[i]));
      const unit = layer['2d'] ? 1 : depth / scene.camera.focalLength;
      layer.position = [layer.position[0] + dx * unit, layer.position[1] + (layer['2d'] ? dy : -dy) * unit, layer.position[2]];
    }
    rebuild();
  }
  draw();
});
const endDrag = () => { drag = null; canvas.classList.remove('dragging'); };
canvas.addEventListener('pointerup', endDrag);
canvas.addEventListener('pointercancel', endDrag);
canvas.addEventListener('pointerleave', () => { pointer = null; draw(); });
focal.addEventListener('input', () => {
  scene.camera.focalLength = Number(focal.value);
  focalValue.textContent = focal.value;
  rebuild();
  draw();
});
document.getElementById('reset').addEventListener('click', () => {
  scene = structuredClone(DEFAULT_SCENE);
  focal.value = String(scene.camera.focalLength);
  focalValue.textContent = focal.value;
  rebuild();
  draw();
});

rebuild();
draw();
window.kDemo = {
  scene: () => structuredClone(scene),
  report: () => report(k, scene, views),
  ready: true,
};
