// Opens the game once at a phone's size and prints every page log line with the time it came, in ms
// after navigation, up to the first frame: where the start's time goes.
import { serve, launch } from "./harness.mjs";

const server = await serve();
const browser = await launch();
const context = await browser.newContext({
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
});
const page = await context.newPage();
const lines = [];
await page.exposeFunction("streetscribeMark", (ms, text) => lines.push([ms, text]));
await page.addInitScript(() => {
  for (const kind of ["log", "warn", "error"]) {
    const original = console[kind];
    console[kind] = (...args) => {
      window.streetscribeMark(Math.round(performance.now()), args.join(" "));
      original.apply(console, args);
    };
  }
});
await page.goto(server.url);
await page.waitForFunction(() => window.streetscribeFirstFrameMs !== undefined, null, { timeout: 180000 });
const timing = await page.evaluate(() => JSON.stringify(performance.getEntriesByType("resource").map(
  (r) => [r.name.split("/").pop(), Math.round(r.startTime), Math.round(r.responseEnd)])));
for (const [ms, text] of lines) console.log(`${String(ms).padStart(6)}  ${text}`);
console.log(`resources (name, start, end): ${timing}`);
await browser.close();
server.close();
