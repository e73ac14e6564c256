// The web page played in a real browser: Debian's Chromium, headless, driven by puppeteer-core
// over the DevTools protocol, on a phone-sized screen with touch, against the page served as
// `make serve-web` serves it (web/serve.mjs on 127.0.0.1). The parts the browser tests share:
// the browser, a visit of the page, and the whole game played on a page (gameOnAPage), which
// test-web.mjs runs on a cross-origin isolated page (the build with threads) and
// test-web-plain.mjs on a plain host's (the build without).
//
// The game's event log goes to the console (the page's address says events=-), one JSON
// object a line: the test reads what a player's run did there. Screenshots of the menu, the
// play and the end screen are written to $TILES_WEB_SHOTS beside the desktop build's own of
// the same moments, to be looked at.
import {after, before, it} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import {serve} from "../serve.mjs";

// The player's page (make web's dist) and the test page (the development build).
export const dist = process.env.TILES_WEB_DIST || "dist/web";
export const testSite = process.env.TILES_WEB_TEST_SITE || "build-web/test-site";
const desktop = process.env.TILES_DESKTOP_BUILD || "build";
export const shots = process.env.TILES_WEB_SHOTS || "build-web/shots";
export const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1};
// Every run of the game: the phone screen, no ads (the developer switch), one seed.
const base = {events: "-", device: "phone", ads: "bypass", seed: "1"};
export const minutes = (n) => n * 60_000;

// The browser: $CHROMIUM, else the first chromium on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    for (const dir of (process.env.PATH || "").split(":")) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on PATH (set CHROMIUM to the browser to use)");
}

// One visit of the page, with the game's events as they come. `prefix` names its screenshots.
export class Visit {
  constructor(page, prefix = "web") {
    this.page = page;
    this.prefix = prefix;
    this.events = [];
    this.errors = [];
    this.lines = [];  // the game's own lines that are not events (the page's storage says so)
    page.on("console", (message) => {
      const text = message.text();
      if (text.startsWith("tiles: ")) this.lines.push(text);
      if (!text.startsWith("{")) return;
      try {
        this.events.push(JSON.parse(text));
      } catch {
        // a line of the game's own that is not an event
      }
    });
    page.on("pageerror", (error) => this.errors.push(error.message));
  }
  // Opens the page with the game's options (`bare`: without the test's own, as a player's link).
  async open(server, options, {bare = false} = {}) {
    this.events = [];
    this.errors = [];
    this.lines = [];
    const query = new URLSearchParams({...(bare ? {} : base), ...options}).toString().replace(/=(&|$)/g, "$1");
    await this.page.goto(`http://127.0.0.1:${server.address().port}/index.html?${query}`);
  }
  find(ev, fields = {}) {
    return this.events.find((e) => e.ev === ev && Object.entries(fields).every(([k, v]) => e[k] === v));
  }
  all(ev) {
    return this.events.filter((e) => e.ev === ev);
  }
  // Waits for an event (or a test of the events) for at most `ms` of wall time.
  async waitFor(what, ms, fields = {}) {
    const test = typeof what === "function" ? what : () => this.find(what, fields);
    const end = Date.now() + ms;
    while (Date.now() < end) {
      const found = test();
      if (found) return found;
      if (this.errors.length) throw new Error(`the page failed: ${this.errors[0]}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`no ${typeof what === "function" ? "such events" : what} within ${ms / 1000} s; last: ` +
                    JSON.stringify(this.events.slice(-3)));
  }
  // A touch on the game's screen at a point given as fractions of its portrait frame (the
  // page letterboxes it in the canvas), through the DevTools protocol's touch events.
  async touch(fx, fy) {
    const box = await this.page.$eval("#canvas", (c) => ({w: c.clientWidth, h: c.clientHeight}));
    const h = Math.min(box.h, (box.w * 16) / 9), w = (h * 9) / 16;
    await this.page.touchscreen.tap((box.w - w) / 2 + fx * w, (box.h - h) / 2 + fy * h);
  }
  audioState() {
    return this.page.evaluate(() => Module.audioState());
  }
  tapNoticeShown() {
    return this.page.$eval("#tap", (tap) => !tap.hidden);
  }
  // Until the private dir's copies into IndexedDB are all done.
  async synced() {
    await this.page.waitForFunction(() => Module.tilesSync && !Module.tilesSync.running, {timeout: 10_000});
    return this.page.evaluate(() => Module.tilesSync.failed);
  }
  shot(name) {
    return this.page.screenshot({path: path.join(shots, `${this.prefix}-${name}.png`)});
  }
  // The page hidden as a minimised browser window hides it, and shown again.
  async setHidden(hidden) {
    const session = await this.page.target().createCDPSession();
    const {windowId} = await session.send("Browser.getWindowForTarget");
    await session.send("Browser.setWindowBounds", {windowId, bounds: {windowState: hidden ? "minimized" : "normal"}});
    await this.page.waitForFunction((h) => document.hidden === h, {timeout: 5_000}, hidden);
    await session.detach();
  }
  // The display's safe-area insets as a phone's browser gives them to the page, in CSS pixels.
  // The override lasts as long as the session that set it: the session stays open.
  async setInsets(insets) {
    this.session ||= await this.page.target().createCDPSession();
    await this.session.send("Emulation.setSafeAreaInsetsOverride", {insets});
  }
  // The mean brightness of each row of the page's screenshot, from the top, for `rows` rows
  // (the browser decodes its own PNG).
  async rowBrightness(rows) {
    const png = await this.page.screenshot({encoding: "base64"});
    return this.page.evaluate(async (data, rows) => {
      const image = new Image();
      image.src = "data:image/png;base64," + data;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, rows);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, rows).data;
      const out = [];
      for (let y = 0; y < rows; ++y) {
        let sum = 0;
        for (let x = 0; x < image.width; ++x) {
          const i = (y * image.width + x) * 4;
          sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        }
        out.push(sum / (3 * image.width));
      }
      return out;
    }, png, rows);
  }
}

// The shift (in rows, 0..most) that best lays profile `b` over profile `a` over a band of rows.
export function bestShift(a, b, band, most) {
  let best = 0, bestCost = Infinity;
  for (let shift = 0; shift <= most; ++shift) {
    let cost = 0;
    for (let y = 0; y < band; ++y) cost += Math.abs(a[y] - b[y + shift]);
    if (cost < bestCost) [best, bestCost] = [shift, cost];
  }
  return best;
}

// The desktop build's pictures of the same moments, for the eye beside the page's.
export function desktopShots() {
  const tiles = path.join(desktop, "tiles");
  if (!fs.existsSync(tiles)) return;
  const run = (args) => execFileSync(tiles, ["--headless", "--fixed-step", "--audio", "virtual", "--device", "phone",
                                            "--ads", "bypass", "--seed", "1", "--storage", fs.mkdtempSync(path.join(os.tmpdir(), "tiles-")), ...args]);
  run(["--screenshot", `5:${path.join(shots, "desktop-menu.png")}`]);
  run(["--play", "1:1", "--autoplay", "--screenshot", `30:${path.join(shots, "desktop-play.png")}`,
       "--screenshot", `95:${path.join(shots, "desktop-end.png")}`]);
}


// A headless Chromium of its own profile, and a phone-sized page in it whose threads (the
// workers the game starts on an isolated page) are counted as they start.
export async function openBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tiles-chromium-"));
  const args = ["--headless=new", "--enable-unsafe-swiftshader", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium will not start as root with its sandbox
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args, protocolTimeout: minutes(5)});
  const page = await browser.newPage();
  await page.setViewport(phone);
  // A thread of the game starts with a "run" message to its worker.
  await page.evaluateOnNewDocument(() => {
    window.tilesThreadsRun = 0;
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message && message.cmd === "run") ++window.tilesThreadsRun;
      return post.call(this, message, ...rest);
    };
  });
  return {browser, page};
}

// The whole game on the test page, served `isolated` (the build with worker threads runs) or
// as a plain host serves it (the build without: their work in slices on the main thread).
export function gameOnAPage({isolated, prefix}) {
  const name = isolated ? "tiles-threads" : "tiles";
  const files = ["/index.html", `/${name}.js`, `/${name}.wasm`, `/${name}.data`].concat(isolated ? [`/${name}.worker.js`] : []);
  let server, browser, visit;
  const firstDownload = {};

  before(async () => {
    fs.mkdirSync(shots, {recursive: true});
    server = await serve(testSite, 0, {isolated});
    let page;
    ({browser, page} = await openBrowser());
    visit = new Visit(page, prefix);
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  it(`boots to the menu in ${name}.js and says Tap to start until a touch starts the sound; touches reach the game`, async () => {
    await visit.open(server, {});
    await visit.waitFor("screen", 30_000, {name: "menu"});
    for (const file of files) firstDownload[file] = server.sent.get(file) || 0;
    assert.equal(await visit.page.evaluate(() => self.crossOriginIsolated), isolated);
    assert.deepEqual(Object.keys(firstDownload).filter((f) => !firstDownload[f]), [], "every file of the build came");
    // The menu's pictures are rasterised ahead on worker threads where there are threads.
    const threads = await visit.page.evaluate(() => window.tilesThreadsRun);
    if (isolated) assert.ok(threads > 0, "threads ran");
    else assert.equal(threads, 0, "no thread on a page that is not isolated");
    assert.equal(await visit.audioState(), "suspended");
    assert.ok(await visit.tapNoticeShown(), "the start screen says Tap to start");
    await visit.shot("menu");
    await visit.touch(0.87, 0.274);  // the first level's play button
    await visit.waitFor("screen", 10_000, {name: "mode_popup"});
    await visit.page.waitForFunction(() => Module.audioState() === "running", {timeout: 5_000});
    assert.ok(!(await visit.tapNoticeShown()), "the notice goes with the first touch");
  });

  it("comes down in under 5 MB compressed", () => {
    const total = Object.values(firstDownload).reduce((a, b) => a + b, 0);
    console.log(`first download (${name}.js): ${Object.entries(firstDownload).map(([f, n]) => `${f} ${n}`).join(", ")}; ` +
                `${(total / 1024 / 1024).toFixed(2)} MiB in all`);
    assert.ok(firstDownload[`/${name}.wasm`] > 0, "the module came compressed from the server");
    assert.ok(total < 5 * 1024 * 1024, `${total} bytes`);
  });

  it("plays level 1 with the autoplayer to the end screen and credits its gold", async () => {
    await visit.open(server, {play: "1:1", autoplay: "", stats: "", "quit-after": "110"});
    await visit.waitFor("screen", 30_000, {name: "play"});
    await visit.touch(0.5, 0.05);  // the sound starts; the touch lands on no tile
    await visit.waitFor("star", minutes(1), {count: 1});
    await visit.shot("play");
    const end = await visit.waitFor("end", minutes(2));
    assert.equal(end.level, 1);
    assert.equal(end.stars, 3);
    assert.ok(end.gold > 0, "the play earned gold");
    const balance = await visit.waitFor(() => visit.all("balance").find((b) => b.t > end.t && b.gold >= end.gold), minutes(1));
    await new Promise((resolve) => setTimeout(resolve, 2_500));  // the gift box and the buttons come in
    await visit.shot("end");
    const stats = await visit.waitFor("stats", minutes(1));
    console.log(`frame times in the page (${name}.js): ${stats.frames} frames, p50 ${stats.p50_ms.toFixed(2)} ms, ` +
                `p99 ${stats.p99_ms.toFixed(2)} ms, max ${stats.max_ms.toFixed(1)} ms, ${stats.over_two_periods} over two ` +
                `periods; update ${stats.update_ms.toFixed(2)} ms, draw ${stats.draw_ms.toFixed(2)} ms a frame; ` +
                `start-up ${stats.startup_ms.toFixed(0)} ms`);
    assert.equal(await visit.synced(), 0, `the progress reached IndexedDB: ${visit.lines.join("; ")}`);
    firstDownload.gold = balance.gold;
  });

  it("downloads level 2 from the page's server and plays it", async () => {
    await visit.open(server, {play: "2:1", autoplay: ""});
    await visit.waitFor("download", 30_000, {level: 2, op: "done"});
    await visit.waitFor("screen", 10_000, {name: "play"});
    await visit.waitFor(() => visit.all("judge").length >= 20, minutes(1));
    assert.equal(server.sent.has("/content/datalevel_2"), true);
    assert.equal(await visit.synced(), 0, `the saved level reached IndexedDB: ${visit.lines.join("; ")}`);
  });

  it("finds the gold and the saved level after a reload", async () => {
    const bundleBytes = server.sent.get("/content/datalevel_2");
    await visit.open(server, {});
    const balance = await visit.waitFor("balance", 30_000);
    assert.equal(balance.gold, firstDownload.gold);
    await visit.open(server, {play: "2:1", autoplay: ""});
    await visit.waitFor(() => visit.all("judge").length >= 5, minutes(1));
    assert.equal(visit.find("download", {level: 2, op: "start"}), undefined, "level 2 is not downloaded again");
    assert.equal(server.sent.get("/content/datalevel_2"), bundleBytes);
  });

  it("stands still in a hidden tab and counts 3, 2, 1 back in, the song and tiles together", async () => {
    await visit.open(server, {play: "1:1", autoplay: ""});
    await visit.waitFor("screen", 30_000, {name: "play"});
    await visit.touch(0.5, 0.05);  // the sound starts; the touch lands on no tile
    await visit.waitFor(() => visit.all("judge").length >= 10, minutes(1));
    await visit.setHidden(true);
    const hiddenAt = visit.events.length, lastBefore = visit.all("judge").at(-1);
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    assert.deepEqual(visit.events.slice(hiddenAt).filter((e) => e.ev === "judge" || e.ev === "heart"), [],
                     "nothing is played while the tab is hidden");
    await visit.setHidden(false);
    const counts = await visit.waitFor(() => {
      const left = visit.events.slice(hiddenAt).filter((e) => e.ev === "countin").map((e) => e.left);
      return left.length >= 3 && left;
    }, 20_000);
    assert.deepEqual(counts.slice(0, 3), [3, 2, 1]);
    const after = await visit.waitFor(() => {
      const judged = visit.events.slice(hiddenAt).filter((e) => e.ev === "judge");
      return judged.length >= 5 && judged;
    }, minutes(1));
    // The game's clock stood still through the hidden seconds and the count-in: the next tile
    // came at the song's next note, and the combo ran on (no tile missed, no heart lost).
    assert.ok(after[0].t - lastBefore.t < 2, `${lastBefore.t} -> ${after[0].t}`);
    assert.ok(after.at(-1).combo > lastBefore.combo, `combo ${lastBefore.combo} -> ${after.at(-1).combo}`);
    assert.equal(visit.events.slice(hiddenAt).find((e) => e.ev === "heart" || e.ev === "lost"), undefined);
  });

  it("plays on after Escape in the menu, and says so on the page when a run ends", async () => {
    await visit.open(server, {});
    await visit.waitFor("screen", 30_000, {name: "menu"});
    await visit.page.focus("#canvas");
    await visit.page.keyboard.press("Escape");  // a page has no window to close: the menu stays
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    await visit.touch(0.87, 0.274);
    await visit.waitFor("screen", 10_000, {name: "mode_popup"});
    // A play asked for by the address whose level cannot come ends the run (as on the desktop);
    // the page then says so and how to go on, where it stood blank.
    await visit.open(server, {play: "3:1", "content-url": "http://127.0.0.1:9/"});  // level 3 is not saved yet
    await visit.waitFor("download", 30_000, {level: 3, op: "fail"});
    await visit.page.waitForFunction(() => /Reload the page/.test(document.getElementById("status").textContent),
                                     {timeout: 10_000});
  });

  it("keeps the menu's top bar clear of the display's safe-area insets", async () => {
    // A 9:16 page, so the screen fills it and an inset over its top reaches the screen.
    await visit.page.setViewport({...phone, width: 360, height: 640});
    const rows = 200;
    await visit.open(server, {});
    await visit.waitFor("screen", 30_000, {name: "menu"});
    await new Promise((resolve) => setTimeout(resolve, 1_000));  // the menu's entrance settles
    const plain = await visit.rowBrightness(rows);
    await visit.setInsets({top: 40});
    await visit.open(server, {});
    await visit.waitFor("screen", 30_000, {name: "menu"});
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    await visit.shot("menu-insets");
    const inset = await visit.rowBrightness(rows);
    await visit.setInsets({});
    await visit.page.setViewport(phone);
    const told = visit.all("log").find((e) => /safe area 1080x1800 at 0,0/.test(e.line));
    assert.ok(told, "40 of 640 CSS pixels are 120 of the screen's 1920 rows");
    // The bar's picture is the same, 40 CSS pixels lower.
    const shift = bestShift(plain, inset, rows - 60, 60);
    assert.ok(Math.abs(shift - 40) <= 2, `the top bar moved ${shift} px`);
  });
}
