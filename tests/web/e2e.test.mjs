// The web build played end to end in headless Chromium: by touch at a phone's size, and by mouse at a
// desktop size. The game's state is read from the events the page logs, and every tap and stroke goes
// where the game reports its buttons and level objects to be.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { serve, launch, openGame, waitForFirstFrame, levelWon, canvasBox, waitForStorage, savedCoins,
         buildDir, gameFrames, locate, waitForButton, patience } from "./harness.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const shots = process.env.STREETSCRIBE_WEB_SHOTS || path.join(path.dirname(buildDir), "web-test");

// Level 1's winning stroke from the headless tests' scripts, in the level's map coordinates.
const level1Stroke = JSON.parse(
  fs.readFileSync(path.join(root, "tests/scenarios/win_scripts/level_01.json"), "utf8")).strokes[0].points;

// A stroke in map coordinates as page pixels, through where the game shows the level's map now (map
// coordinates are those of the level's root object).
async function mapToPage(page, points) {
  const level = (await locate(page, "Gameplay/Start")).path.split("/")[0];
  const [o, ex, ey] = [await locate(page, level, 0, 0), await locate(page, level, 1, 0),
                       await locate(page, level, 0, 1)];
  return points.map(([x, y]) => ({
    x: o.pageX + x * (ex.pageX - o.pageX) + y * (ey.pageX - o.pageX),
    y: o.pageY + x * (ex.pageY - o.pageY) + y * (ey.pageY - o.pageY),
  }));
}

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

// Runs in the page: a stroke through `points` (page CSS pixels) as touch or mouse events on the canvas,
// one point per game frame, as a hand draws; resolves once it has lifted. The events take the same
// handlers as the browser's own. Driving the stroke from inside the page keeps it to one round trip: on a
// loaded machine each round trip to the page can take seconds.
function strokeInPage([kind, points]) {
  return new Promise((resolve) => {
    const canvas = Module.canvas;
    const names = kind === "touch" ? ["touchstart", "touchmove", "touchend"] : ["mousedown", "mousemove", "mouseup"];
    let down = false;
    const send = (type, p) => {
      if (kind === "touch") {
        const touch = new Touch({ identifier: 1, target: canvas, clientX: p.x, clientY: p.y, pageX: p.x, pageY: p.y,
                                  screenX: p.x, screenY: p.y, radiusX: 4, radiusY: 4, force: 1 });
        const held = type === "touchend" ? [] : [touch];
        canvas.dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: true, touches: held, targetTouches: held,
                                                    changedTouches: [touch] }));
      } else {
        canvas.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: p.x, clientY: p.y,
                                                    screenX: p.x, screenY: p.y, button: 0,
                                                    buttons: type === "mousedown" || (down && type === "mousemove") ? 1 : 0 }));
        if (type === "mousedown") down = true;
      }
    };
    // One point after each game frame, so each arrives before the next frame reads the input.
    let i = 0;
    // A mouse button goes down where the pointer is: it comes in over the canvas and moves to the start.
    if (kind === "mouse") for (const type of ["mouseenter", "mousemove"]) send(type, points[0]);
    send(names[0], points[0]);
    Module.onGameFrame = () => {
      if (++i < points.length) {
        send(names[1], points[i]);
        return;
      }
      Module.onGameFrame = undefined;
      send(names[2], points[points.length - 1]);
      resolve();
    };
  });
}

// A finger: taps are real touches through the browser's input pipeline (held for a game frame so the
// game sees them go down and come up); strokes are drawn from inside the page.
const finger = (page) => ({
  drag: (points) => page.evaluate(strokeInPage, ["touch", points]),
  async tap(p) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchStart", touchPoints: [{ x: p.x, y: p.y, id: 0, radiusX: 4, radiusY: 4, force: 1 }] });
    await gameFrames(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
  },
});

const mouse = (page) => ({
  drag: (points) => page.evaluate(strokeInPage, ["mouse", points]),
  async tap(p) {
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await gameFrames(page);
    await page.mouse.up();
  },
});

// Taps a button (the menu's play, the result's Next Level) once it is ready and returns the start event
// of the level it opens.
async function pressForLevel(page, input, button) {
  const from = page.gameLog.events.length;
  const at = await waitForButton(page, button);
  await input.tap({ x: at.pageX, y: at.pageY });
  return page.waitForEvent((e) => e.name === "level_start", from);
}

// Waits until the level's car has kept its place on screen for a few frames (the level has come in).
async function waitForLevelShown(page) {
  await page.waitForFunction(() => {
    const a = window.Module.locate("Car_0");
    const frame = window.Module.gameFrames || 0;
    const last = window.carWatch;
    if (!a.found) return (window.carWatch = undefined), false;
    if (!last || Math.abs(last.x - a.x) > 0.5 || Math.abs(last.y - a.y) > 0.5) {
      window.carWatch = { x: a.x, y: a.y, since: frame };
      return false;
    }
    return frame - last.since >= 5;
  }, null, { polling: 16, timeout: patience });
}

async function playLevel1(page, input, shot) {
  const started = await pressForLevel(page, input, "TapToPlay");
  assert.equal(started.total_start, "level_1");
  await waitForLevelShown(page);
  await page.screenshot({ path: path.join(shots, shot) });
  const won = page.waitForEvent(levelWon(1));
  await input.drag(await mapToPage(page, level1Stroke));
  await won;
}

test("size budget: wasm under 4 MB, under 1.6 MB gzipped", () => {
  const wasm = fs.readFileSync(path.join(buildDir, "streetscribe.wasm"));
  const gz = zlib.gzipSync(wasm, { level: 9 }).length;
  console.log(`web budget: wasm ${(wasm.length / 1048576).toFixed(2)} MB (budget 4 MB), ` +
              `gzip ${(gz / 1048576).toFixed(2)} MB (budget 1.6 MB)`);
  assert.ok(wasm.length < 4 * 1048576, `wasm is ${wasm.length} bytes`);
  assert.ok(gz < 1.6 * 1048576, `gzipped wasm is ${gz} bytes`);
});

test("phone: draw level 1 by touch, win, Next Level, reload, level 2 with the coins kept", async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await openGame(context, server.url);
  // Reported, not enforced: a shared, loaded machine makes any start time a guess.
  const [firstFrame, mainStart] = await page.evaluate(() => [streetscribeFirstFrameMs, streetscribeMainStartMs]);
  console.log(`web budget: first frame ${firstFrame} ms after navigation (budget 1500 ms, reported only; ` +
              `main started at ${mainStart} ms)`);

  // The canvas is the largest 9:16 box on the screen, backed at the device's pixel ratio.
  const box = await canvasBox(page);
  assert.equal(Math.round(box.width), 390);
  assert.equal(Math.round(box.height), Math.round((390 * 16) / 9));
  const [backingWidth, backingHeight] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  assert.ok(Math.abs(backingWidth - box.width * 3) <= 1 && Math.abs(backingHeight - box.height * 3) <= 1,
            `backing store ${backingWidth}x${backingHeight} for a ${box.width}x${box.height} canvas at 3x`);
  await page.screenshot({ path: path.join(shots, "phone-menu.png") });

  // The game's sound plays through the audio context the page made while loading (the one the page
  // unlocks and pauses), and it plays once the player has touched the page.
  const audioState = () => page.evaluate(() => {
    const sdl = Module.SDL2 || {};
    const node = sdl.audio && sdl.audio.scriptProcessorNode;
    return { state: sdl.audioContext && sdl.audioContext.state, ours: !!node && node.context === sdl.audioContext };
  });
  assert.equal((await audioState()).ours, true);

  const coinsBefore = await savedCoins(page);
  const flushes = await page.evaluate(() => Module.storageFlushes);
  await playLevel1(page, finger(page), "phone-level1.png");
  assert.deepEqual(await audioState(), { state: "running", ours: true });
  await waitForStorage(page, flushes);
  const coinsAfterWin = await savedCoins(page);
  assert.ok(coinsAfterWin > coinsBefore, `winning paid no coins (${coinsBefore} -> ${coinsAfterWin})`);
  await page.screenshot({ path: path.join(shots, "phone-won.png") });

  assert.equal((await pressForLevel(page, finger(page), "Result/LoadButton")).total_start, "level_2");
  assert.equal(await page.evaluate(() => Module.readSaved("current_map_index")), "1");
  await waitForStorage(page);

  // A reload starts from what IndexedDB kept: level 2, the coins won on level 1.
  page.gameLog.events.length = 0;
  await page.reload();
  await waitForFirstFrame(page);
  assert.equal((await pressForLevel(page, finger(page), "TapToPlay")).total_start, "level_2");
  assert.equal(await savedCoins(page), coinsAfterWin);
  await page.screenshot({ path: path.join(shots, "phone-reloaded.png") });
  assert.deepEqual(page.gameLog.errors, []);
  await context.close();
});

test("desktop: draw level 1 with the mouse, win and go on to level 2", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await openGame(context, server.url);
  const box = await canvasBox(page);
  // Letterboxed: full height, 9:16, centred.
  assert.equal(Math.round(box.height), 720);
  assert.equal(Math.round(box.width), Math.round((720 * 9) / 16));
  assert.equal(Math.round(box.x), Math.round((1280 - box.width) / 2));

  await playLevel1(page, mouse(page), "desktop-level1.png");
  await page.screenshot({ path: path.join(shots, "desktop-won.png") });
  assert.equal((await pressForLevel(page, mouse(page), "Result/LoadButton")).total_start, "level_2");
  assert.deepEqual(page.gameLog.errors, []);
  await context.close();
});
