// The page in a real browser: Debian's Chromium, headless, driven by puppeteer-core. The page
// loads without a console error, shows kscene's default scene exactly as the native kscene
// reports it, a scripted drag changes the outlines as the native kscene reports for the dragged
// camera, the layout holds at 1280x800 and 800x600, and a screenshot goes to K_WEB_SHOT.
//
// Environment: K_WEB_PACKAGE (the built package, with demo/), KSCENE (the native kscene),
// CHROMIUM (default /usr/bin/chromium), K_WEB_SHOT (optional: where the screenshot goes).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';

const packageDir = process.env.K_WEB_PACKAGE;
const kscene = process.env.KSCENE;
if (!packageDir || !kscene) throw new Error('K_WEB_PACKAGE and KSCENE must be set');
const work = mkdtempSync(join(tmpdir(), 'k-web-'));

let server, browser, page, origin;
const problems = [];

// Python's static server on a free port of the loopback, serving the package.
function serve() {
  return new Promise((resolve, reject) => {
    server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', packageDir],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const found = /port (\d+)/.exec(String(chunk));
      if (found) resolve(`http://127.0.0.1:${found[1]}`);
    });
  });
}

before(async () => {
  origin = await serve();
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('requestfailed', (request) => problems.push(`${request.url()}: ${request.failure()?.errorText}`));
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`${origin}/demo/`, { waitUntil: 'networkidle0' });
  await page.waitForFunction(() => window.kDemo?.ready === true, { timeout: 30000 });
});

after(async () => {
  await browser?.close();
  server?.kill();
  rmSync(work, { recursive: true, force: true });
});

const nativeReport = (scene) => {
  const file = join(work, 'scene.json');
  writeFileSync(file, JSON.stringify(scene));
  return execFileSync(kscene, ['--scene', file], { encoding: 'utf8' });
};

test('the page loads without a console error and shows the native report of the default scene', async () => {
  assert.deepEqual(problems, []);
  const shown = await page.evaluate(() => window.kDemo.report());
  assert.equal(shown, execFileSync(kscene, [], { encoding: 'utf8' }));
});

test('a drag across empty space orbits the camera, and the outlines follow the native build', async () => {
  const box = await (await page.$('#screen')).boundingBox();
  const at = (x, y) => [box.x + x * box.width / 800, box.y + y * box.height / 600];
  const before = await page.evaluate(() => window.kDemo.report());
  await page.mouse.move(...at(740, 40));  // empty sky at the top right
  await page.mouse.down();
  for (let step = 1; step <= 6; ++step) await page.mouse.move(...at(740 - 10 * step, 40 + 4 * step));
  await page.mouse.up();
  const scene = await page.evaluate(() => window.kDemo.scene());
  const shown = await page.evaluate(() => window.kDemo.report());
  assert.notEqual(shown, before);
  assert.notDeepEqual(scene.camera.eye, [0, 0, -800]);
  assert.equal(shown, nativeReport(scene));
  assert.deepEqual(problems, []);
});

test('the layout holds at 1280x800 and at 800x600: nothing overlaps the screen', async () => {
  for (const [width, height] of [[1280, 800], [800, 600]]) {
    await page.setViewport({ width, height });
    const boxes = await page.evaluate(() => [...document.querySelectorAll('header, canvas, aside')]
      .map((e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; }));
    for (let i = 0; i < boxes.length; ++i)
      for (let j = i + 1; j < boxes.length; ++j) {
        const a = boxes[i], b = boxes[j];
        const overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        assert.ok(!overlap, `${width}x${height}: elements ${i} and ${j} overlap`);
      }
    const scroll = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(scroll <= width, `${width}x${height}: the page scrolls sideways (${scroll})`);
  }
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluate(() => document.getElementById('reset').click());
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.move(box.x + 300 * box.width / 800, box.y + 520 * box.height / 600);
  if (process.env.K_WEB_SHOT) await page.screenshot({ path: process.env.K_WEB_SHOT });
  assert.deepEqual(problems, []);
});
