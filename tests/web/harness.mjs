// Serves the web build on a loopback port and opens it in the system's headless Chromium, collecting what
// the page logs (the game's events `event {json}`, the first-frame time, errors) and asking the page where
// the game shows things (Module.locate), so the tests tap what the game reports rather than guessed spots.
//
// No wait here is a fixed sleep: each goes on as soon as the page reports what it waits for, and its
// timeout (`patience`, generous for a loaded machine) only bounds it.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

export const buildDir = path.resolve(process.env.STREETSCRIBE_WEB_BUILD || "build/web");
export const patience = Number(process.env.STREETSCRIBE_WEB_PATIENCE_MS || 180000);
const chromiumPath = process.env.STREETSCRIBE_CHROMIUM || "/usr/bin/chromium";
const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
};

export async function serve() {
  const server = http.createServer((req, res) => {
    const name = path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^\/+/, "");
    const file = path.join(buildDir, name);
    if (!file.startsWith(buildDir)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}/streetscribe.html`, close: () => server.close() };
}

export async function launch() {
  // SwiftShader through ANGLE gives WebGL without a GPU. No autoplay flag: audio waits for a gesture, as
  // on a phone.
  return chromium.launch({
    executablePath: chromiumPath,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox"],
  });
}

// What the page has shown so far, for a failure's message.
function describe(log) {
  const errors = [...new Set(log.errors)].slice(0, 10);
  return `events: ${JSON.stringify(log.events)}; errors (first distinct ones): ${JSON.stringify(errors)}; ` +
         `last log lines: ${JSON.stringify(log.lines.slice(-15))}`;
}

// A page whose log is watched. `events` holds the game's events in order; waitForEvent resolves on the
// first event after `from` (an index into `events`) that matches.
export async function openGame(context, url) {
  const page = await context.newPage();
  const log = { events: [], errors: [], lines: [] };
  const waiters = [];
  page.on("console", (msg) => {
    const text = msg.text();
    log.lines.push(text);
    if (text.startsWith("event ")) {
      log.events.push(JSON.parse(text.slice(6)));
      for (const w of waiters.slice()) w();
    }
    if (msg.type() === "error") log.errors.push(text);
  });
  page.on("pageerror", (err) => log.errors.push(String(err)));
  page.waitForEvent = (match, from = 0, timeoutMs = patience) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const i = log.events.findIndex((e, n) => n >= from && match(e));
        if (i < 0) return false;
        waiters.splice(waiters.indexOf(check), 1);
        clearTimeout(timer);
        resolve(log.events[i]);
        return true;
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(check), 1);
        reject(new Error(`no matching event within ${timeoutMs} ms; ${describe(log)}`));
      }, timeoutMs);
      waiters.push(check);
      check();
    });
  page.gameLog = log;
  await page.goto(url);
  await waitForFirstFrame(page);
  return page;
}

export async function waitForFirstFrame(page) {
  await page.waitForFunction(() => window.streetscribeFirstFrameMs !== undefined, null, { timeout: patience });
}

export const levelWon = (n) => (e) => e.name === `level_${n}` && e.total_success === "success";

// Resolves once the game has drawn `n` more frames than it had when called: the game reads its input
// once a frame, so input paced by this arrives as a hand's would, however slow the frames come.
export async function gameFrames(page, n = 1) {
  await page.evaluate((k) => new Promise((resolve) => {
    const until = (window.Module.gameFrames || 0) + k;
    const check = () => ((window.Module.gameFrames || 0) >= until ? resolve() : setTimeout(check, 4));
    check();
  }), n);
}

// Where the game shows a named object now (Module.locate), or the point (x, y) of the object's own
// coordinates, with its point in page CSS pixels.
export async function locate(page, name, x = 0, y = 0) {
  const at = await page.evaluate(([n, u, v]) => window.Module.locate(n, u, v), [name, x, y]);
  if (!at.found) throw new Error(`the game shows nothing named "${name}"; ${describe(page.gameLog)}`);
  return at;
}

// Waits until the named button is shown, interactable and the topmost thing at its centre, and has kept
// its place for a few game frames (its screen has finished coming in); returns where it is.
export async function waitForButton(page, name) {
  const handle = await page
    .waitForFunction((n) => {
      const a = window.Module.locate(n);
      const frame = window.Module.gameFrames || 0;
      const seen = (window.buttonWatch ??= {});
      if (!(a.found && a.kind === "button" && a.interactable && !a.covered)) {
        delete seen[n];
        return false;
      }
      const last = seen[n];
      if (!last || Math.abs(last.x - a.x) > 0.5 || Math.abs(last.y - a.y) > 0.5) {
        seen[n] = { x: a.x, y: a.y, since: frame };
        return false;
      }
      return frame - last.since >= 5 ? a : false;
    }, name, { polling: 16, timeout: patience })
    .catch((err) => {
      throw new Error(`button "${name}" never became ready: ${err.message}; ${describe(page.gameLog)}`);
    });
  return handle.jsonValue();
}

// The canvas's box in CSS pixels.
export async function canvasBox(page) {
  return page.locator("#canvas").boundingBox();
}

// Waits until no copy to IndexedDB is running and, given the count of copies seen before, one more has
// finished since.
export async function waitForStorage(page, flushesBefore = -1) {
  await page.waitForFunction(
    (n) => !window.Module.storagePending && window.Module.storageFlushes > n, flushesBefore, { timeout: patience });
}

export function savedCoins(page) {
  return page.evaluate(() => {
    const text = window.Module.readSaved("currency_data");
    return text ? JSON.parse(text).coin : 0;
  });
}
