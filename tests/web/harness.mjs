// Serves the web build on a loopback port and opens it in the system's headless Chromium, collecting what
// the page logs: the game's events (`event {json}`), the first-frame time, errors.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

export const buildDir = path.resolve(process.env.STREETSCRIBE_WEB_BUILD || "build/web");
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
  page.waitForEvent = (match, from = 0, timeoutMs = 30000) =>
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
        const errors = [...new Set(log.errors)].slice(0, 10);
        reject(new Error(`no matching event within ${timeoutMs} ms; events: ${JSON.stringify(log.events)}; ` +
                         `errors (first distinct ones): ${JSON.stringify(errors)}`));
      }, timeoutMs);
      waiters.push(check);
      check();
    });
  page.gameLog = log;
  await page.goto(url);
  await page.waitForFunction(() => window.streetscribeFirstFrameMs !== undefined, null, { timeout: 30000 });
  return page;
}

export const levelWon = (n) => (e) => e.name === `level_${n}` && e.total_success === "success";

// The canvas's box in CSS pixels; points in the tests are fractions of it, as the game lays out by the
// canvas.
export async function canvasBox(page) {
  return page.locator("#canvas").boundingBox();
}

export function toPage(box, [u, v]) {
  return { x: box.x + u * box.width, y: box.y + v * box.height };
}

// Points along straight segments through `corners`, about `step` CSS pixels apart.
export function along(corners, step = 8) {
  const points = [corners[0]];
  for (let i = 1; i < corners.length; i++) {
    const [a, b] = [corners[i - 1], corners[i]];
    const n = Math.max(1, Math.ceil(Math.hypot(b.x - a.x, b.y - a.y) / step));
    for (let k = 1; k <= n; k++) points.push({ x: a.x + ((b.x - a.x) * k) / n, y: a.y + ((b.y - a.y) * k) / n });
  }
  return points;
}

// Waits until no copy to IndexedDB is running and, given the count of copies seen before, one more has
// finished since.
export async function waitForStorage(page, flushesBefore = -1) {
  await page.waitForFunction(
    (n) => !window.Module.storagePending && window.Module.storageFlushes > n, flushesBefore, { timeout: 10000 });
}

export function savedCoins(page) {
  return page.evaluate(() => {
    const text = window.Module.readSaved("currency_data");
    return text ? JSON.parse(text).coin : 0;
  });
}
