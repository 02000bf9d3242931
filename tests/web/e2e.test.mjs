// The web build played end to end in headless Chromium: by touch at a phone's size, and by mouse at a
// desktop size. The game's state is read from the events the page logs.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { serve, launch, openGame, levelWon, canvasBox, toPage, along, waitForStorage,
         savedCoins, buildDir } from "./harness.mjs";

// Level 1, as fractions of the canvas: the car at the bottom of the left road, the road's corner at the
// top, and the destination at the top right.
const level1Path = [[0.248, 0.836], [0.248, 0.217], [0.848, 0.217]];
const nextLevelButton = [0.5, 0.821];
const menuPlayButton = [0.5, 0.924];
const shots = process.env.STREETSCRIBE_WEB_SHOTS || path.join(buildDir, "test-shots");

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
  fs.mkdirSync(shots, { recursive: true });
});
after(async () => {
  await browser?.close();
  server?.close();
});


const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));

// A finger: real touch events through the browser's input pipeline, one move per frame, as a hand draws.
async function touchDrag(page, points) {
  const cdp = await page.context().newCDPSession(page);
  const at = (p) => [{ x: p.x, y: p.y, id: 0, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(points[0]) });
  for (const p of points.slice(1)) {
    await nextFrame(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(p) });
  }
  await nextFrame(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

async function mouseDrag(page, points) {
  await page.mouse.move(points[0].x, points[0].y);
  await page.mouse.down();
  for (const p of points.slice(1)) {
    await nextFrame(page);
    await page.mouse.move(p.x, p.y);
  }
  await nextFrame(page);
  await page.mouse.up();
}

// Presses a button (the menu's play, the result's Next Level) until a level starts, and returns its
// start event: a button takes presses only once its screen has finished coming in.
async function pressUntilLevelStarts(page, press) {
  const started = (e) => e.name === "level_start";
  const from = page.gameLog.events.length;
  for (let attempt = 0; attempt < 20; attempt++) {
    await press();
    try {
      return await page.waitForEvent(started, from, 1000);
    } catch {
      // not taken yet
    }
  }
  return page.waitForEvent(started, from, 1000);
}

const tapper = (page, box, at) => () => {
  const p = toPage(box, at);
  return page.touchscreen.tap(p.x, p.y);
};
const clicker = (page, box, at) => () => {
  const p = toPage(box, at);
  return page.mouse.click(p.x, p.y);
};

test("size budget: wasm under 4 MB, under 1.6 MB gzipped", () => {
  const wasm = fs.readFileSync(path.join(buildDir, "streetscribe.wasm"));
  const gz = zlib.gzipSync(wasm, { level: 9 }).length;
  console.log(`web budget: wasm ${(wasm.length / 1048576).toFixed(2)} MB (budget 4 MB), ` +
              `gzip ${(gz / 1048576).toFixed(2)} MB (budget 1.6 MB)`);
  assert.ok(wasm.length < 4 * 1048576, `wasm is ${wasm.length} bytes`);
  assert.ok(gz < 1.6 * 1048576, `gzipped wasm is ${gz} bytes`);
});

test("phone: draw level 1 by touch, win, Next Level, reload, level 2 with the coins kept", { timeout: 400000 }, async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await openGame(context, server.url);
  console.log(`web budget: first frame ${await page.evaluate(() => window.streetscribeFirstFrameMs)} ms ` +
              "after navigation (budget 1500 ms)");

  // The canvas is the largest 9:16 box on the screen, backed at the device's pixel ratio.
  const box = await canvasBox(page);
  await page.screenshot({ path: path.join(shots, "phone-menu.png") });
  assert.equal((await pressUntilLevelStarts(page, tapper(page, box, menuPlayButton))).total_start, "level_1");
  assert.equal(Math.round(box.width), 390);
  assert.equal(Math.round(box.height), Math.round((390 * 16) / 9));
  const [backingWidth, backingHeight] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  assert.ok(Math.abs(backingWidth - box.width * 3) <= 1 && Math.abs(backingHeight - box.height * 3) <= 1,
            `backing store ${backingWidth}x${backingHeight} for a ${box.width}x${box.height} canvas at 3x`);
  await page.screenshot({ path: path.join(shots, "phone-level1.png") });

  const coinsBefore = await savedCoins(page);
  const flushes = await page.evaluate(() => Module.storageFlushes);
  const won = page.waitForEvent(levelWon(1), 0, 120000);
  await touchDrag(page, along(level1Path.map((p) => toPage(box, p))));
  await won;
  await waitForStorage(page, flushes);
  const coinsAfterWin = await savedCoins(page);
  assert.ok(coinsAfterWin > coinsBefore, `winning paid no coins (${coinsBefore} -> ${coinsAfterWin})`);
  await page.screenshot({ path: path.join(shots, "phone-won.png") });

  assert.equal((await pressUntilLevelStarts(page, tapper(page, box, nextLevelButton))).total_start, "level_2");
  assert.equal(await page.evaluate(() => Module.readSaved("current_map_index")), "1");
  await waitForStorage(page);

  // A reload starts from what IndexedDB kept: level 2, the coins won on level 1.
  page.gameLog.events.length = 0;
  await page.reload();
  await page.waitForFunction(() => window.streetscribeFirstFrameMs !== undefined);
  assert.equal((await pressUntilLevelStarts(page, tapper(page, box, menuPlayButton))).total_start, "level_2");
  assert.equal(await savedCoins(page), coinsAfterWin);
  await page.screenshot({ path: path.join(shots, "phone-reloaded.png") });
  assert.deepEqual(page.gameLog.errors, []);
  await context.close();
});

test("desktop: draw level 1 with the mouse and win", { timeout: 400000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await openGame(context, server.url);
  const box = await canvasBox(page);
  // Letterboxed: full height, 9:16, centred.
  assert.equal(Math.round(box.height), 720);
  assert.equal(Math.round(box.width), Math.round((720 * 9) / 16));
  assert.equal(Math.round(box.x), Math.round((1280 - box.width) / 2));
  assert.equal((await pressUntilLevelStarts(page, clicker(page, box, menuPlayButton))).total_start, "level_1");
  await page.screenshot({ path: path.join(shots, "desktop-level1.png") });

  const won = page.waitForEvent(levelWon(1), 0, 120000);
  await mouseDrag(page, along(level1Path.map((p) => toPage(box, p))));
  await won;
  assert.equal((await pressUntilLevelStarts(page, clicker(page, box, nextLevelButton))).total_start, "level_2");
  assert.deepEqual(page.gameLog.errors, []);
  await context.close();
});
