// The browser figures: the module's size, one layer frame and a 1M-point map in headless
// Chromium and in Node against the native library's rows (outline3d_frame/K, affine2_1M/K of
// bench/k_bench, run by the caller: NATIVE_FRAME_NS and NATIVE_POINT_NS).
//
//   K_WEB_PACKAGE=build/wasm/web NATIVE_FRAME_NS=... NATIVE_POINT_NS=... node web/bench/bench.mjs
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const dir = process.env.K_WEB_PACKAGE;
const size = (file) => {
  const bytes = readFileSync(join(dir, file));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
};
const wasm = size('k_module.wasm'), js = size('k_module.mjs'), glue = size('k.js');
console.log(`module: k_module.wasm ${wasm.raw} bytes (${wasm.gzip} gzip), k_module.mjs ${js.raw} (${js.gzip}), k.js ${glue.raw} (${glue.gzip})`);

const { loadK } = await import(pathToFileURL(join(dir, 'k.js')).href);
const scene = await import(pathToFileURL(join(dir, 'scene.js')).href);
const { timeK } = await import(new URL('./timing.js', import.meta.url).href);
// Each timed twice, the second kept: WebAssembly starts in a baseline compiler and moves to the
// optimizing one while it runs.
const nodeK = await loadK();
await timeK(nodeK, scene);
const inNode = await timeK(nodeK, scene);

const work = mkdtempSync(join(tmpdir(), 'k-bench-'));
copyFileSync(new URL('./timing.js', import.meta.url), join(dir, 'timing.js'));
const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir]);
const origin = await new Promise((resolve) => server.stdout.on('data', (c) => {
  const found = /port (\d+)/.exec(String(c));
  if (found) resolve(`http://127.0.0.1:${found[1]}`);
}));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, userDataDir: join(work, 'profile'),
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage();
await page.goto(`${origin}/demo/`, { waitUntil: 'networkidle0' });
const inChromium = await page.evaluate(async () => {
  const { loadK } = await import('../k.js');
  const scene = await import('../scene.js');
  const { timeK } = await import('../timing.js');
  const k = await loadK();
  await timeK(k, scene);
  return timeK(k, scene);
});
await browser.close();
server.kill();
rmSync(join(dir, 'timing.js'));
rmSync(work, { recursive: true, force: true });

const nativeFrame = Number(process.env.NATIVE_FRAME_NS), nativePoint = Number(process.env.NATIVE_POINT_NS);
const row = (name, t) => `${name}: frame ${t.frameNs.toFixed(0)} ns (${(t.frameNs / nativeFrame).toFixed(2)}x native), ` +
  `1M-point map ${t.pointNs.toFixed(2)} ns/point (${(t.pointNs / nativePoint).toFixed(2)}x native)`;
console.log(`native: frame ${nativeFrame} ns, 1M-point map ${nativePoint} ns/point`);
console.log(row('Chromium', inChromium));
console.log(row('Node', inNode));
