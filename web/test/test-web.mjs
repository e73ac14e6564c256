// The web page played in a real browser: Debian's Chromium, headless, driven by puppeteer-core
// over the DevTools protocol, on a phone-sized screen with touch, against the page served as
// `make serve-web` serves it (web/serve.mjs on 127.0.0.1).
//
//   node --test web/test/test-web.mjs      (make test-web; DIST and SHOTS below from the env)
//
// The game's event log goes to the console (the page's address says events=-), one JSON
// object a line: the test reads what a player's run did there. Screenshots of the menu, the
// play and the end screen are written to $TILES_WEB_SHOTS beside the desktop build's own of
// the same moments, to be looked at.
import {after, before, describe, it} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import {serve} from "../serve.mjs";

const dist = process.env.TILES_WEB_DIST || "dist/web";
const desktop = process.env.TILES_DESKTOP_BUILD || "build";
const shots = process.env.TILES_WEB_SHOTS || "build-web/shots";
const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1};
// Every run of the game: the phone screen, no ads (the developer switch), one seed.
const base = {events: "-", device: "phone", ads: "bypass", seed: "1"};
const minutes = (n) => n * 60_000;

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

// One visit of the page, with the game's events as they come.
class Visit {
  constructor(page) {
    this.page = page;
    this.events = [];
    this.errors = [];
    page.on("console", (message) => {
      const text = message.text();
      if (!text.startsWith("{")) return;
      try {
        this.events.push(JSON.parse(text));
      } catch {
        // a line of the game's own that is not an event
      }
    });
    page.on("pageerror", (error) => this.errors.push(error.message));
  }
  async open(server, options) {
    this.events = [];
    this.errors = [];
    const query = new URLSearchParams({...base, ...options}).toString().replace(/=(&|$)/g, "$1");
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
    return this.page.screenshot({path: path.join(shots, `web-${name}.png`)});
  }
}

// The desktop build's pictures of the same moments, for the eye beside the page's.
function desktopShots() {
  const tiles = path.join(desktop, "tiles");
  if (!fs.existsSync(tiles)) return;
  const run = (args) => execFileSync(tiles, ["--headless", "--fixed-step", "--audio", "virtual", "--device", "phone",
                                            "--ads", "bypass", "--seed", "1", "--storage", fs.mkdtempSync(path.join(os.tmpdir(), "tiles-")), ...args]);
  run(["--screenshot", `5:${path.join(shots, "desktop-menu.png")}`]);
  run(["--play", "1:1", "--autoplay", "--screenshot", `30:${path.join(shots, "desktop-play.png")}`,
       "--screenshot", `95:${path.join(shots, "desktop-end.png")}`]);
}

describe("the game in a browser", () => {
  let server, browser, visit;
  const firstDownload = {};

  before(async () => {
    fs.mkdirSync(shots, {recursive: true});
    server = await serve(dist, 0);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tiles-chromium-"));
    const args = ["--headless=new", "--enable-unsafe-swiftshader", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  `--user-data-dir=${profile}`];
    if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium will not start as root with its sandbox
    browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args, protocolTimeout: minutes(5)});
    const page = await browser.newPage();
    await page.setViewport(phone);
    visit = new Visit(page);
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  it("boots to the menu and says Tap to start until a touch starts the sound; touches reach the game", async () => {
    await visit.open(server, {});
    await visit.waitFor("screen", 30_000, {name: "menu"});
    for (const file of ["/index.html", "/tiles.js", "/tiles.wasm", "/tiles.data"]) firstDownload[file] = server.sent.get(file) || 0;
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
    console.log(`first download: ${Object.entries(firstDownload).map(([f, n]) => `${f} ${n}`).join(", ")}; ` +
                `${(total / 1024 / 1024).toFixed(2)} MiB in all`);
    assert.ok(firstDownload["/tiles.wasm"] > 0, "the module came compressed from the server");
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
    await visit.shot("end");
    const stats = await visit.waitFor("stats", minutes(1));
    console.log(`frame times in the page: ${stats.frames} frames, p50 ${stats.p50_ms.toFixed(2)} ms, ` +
                `p99 ${stats.p99_ms.toFixed(2)} ms, max ${stats.max_ms.toFixed(1)} ms, ${stats.over_two_periods} over two ` +
                `periods; update ${stats.update_ms.toFixed(2)} ms, draw ${stats.draw_ms.toFixed(2)} ms a frame; ` +
                `start-up ${stats.startup_ms.toFixed(0)} ms`);
    assert.equal(await visit.synced(), 0, "the progress reached IndexedDB");
    firstDownload.gold = balance.gold;
  });

  it("downloads level 2 from the page's server and plays it", async () => {
    await visit.open(server, {play: "2:1", autoplay: ""});
    await visit.waitFor("download", 30_000, {level: 2, op: "done"});
    await visit.waitFor("screen", 10_000, {name: "play"});
    await visit.waitFor(() => visit.all("judge").length >= 20, minutes(1));
    assert.equal(server.sent.has("/content/datalevel_2"), true);
    assert.equal(await visit.synced(), 0, "the saved level reached IndexedDB");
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

  it("has the desktop's pictures of the same moments beside its own", () => {
    desktopShots();
    for (const name of ["menu", "play", "end"]) assert.ok(fs.existsSync(path.join(shots, `web-${name}.png`)), name);
  });
});
