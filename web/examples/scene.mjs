// kscene's built-in scene computed with K's JavaScript API: four layers in front of an 800 x 600
// screen. Prints the layers' outlines, near-plane crossings, areas and the hit tests in kscene's
// own format (the two agree to the last digit).
//
//   node examples/scene.mjs [--package DIR]   (DIR: the built package, build/wasm/web)
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const at = process.argv.indexOf('--package');
const dir = at >= 0 ? process.argv[at + 1] : (process.env.K_WEB_PACKAGE ?? new URL('..', import.meta.url).pathname);
const { loadK } = await import(pathToFileURL(join(dir, 'k.js')).href);
const { DEFAULT_SCENE, viewScene, report } = await import(pathToFileURL(join(dir, 'scene.js')).href);
const k = await loadK();
const views = viewScene(k, DEFAULT_SCENE);
process.stdout.write(report(k, DEFAULT_SCENE, views));
for (const { poly } of views) poly.delete();
