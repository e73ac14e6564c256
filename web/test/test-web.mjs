// The game in a browser as `make serve-web` serves it: cross-origin isolated, so the page runs
// the build with worker threads; and the page a player gets (make web's dist/web, the
// player's build), which takes no developer switch from its address.
//
//   node --test web/test/test-web.mjs web/test/test-web-plain.mjs      (make test-web)
import {after, before, describe, it} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {serve} from "../serve.mjs";
import {Visit, desktopShots, dist, gameOnAPage, minutes, openBrowser, shots} from "./browser.mjs";

describe("the game in a browser, on an isolated page (with threads)", () => gameOnAPage({isolated: true, prefix: "web"}));

describe("the player's page", () => {
  let server, browser, visit;

  before(async () => {
    server = await serve(dist, 0);
    let page;
    ({browser, page} = await openBrowser());
    visit = new Visit(page, "player");
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  it("plays on with the default ads and without the developer switches a link carries", async () => {
    await visit.open(server, {events: "-", play: "1:1", autoplay: "", ads: "bypass", seed: "1"}, {bare: true});
    const said = (text) => visit.find("log", {line: `${text} is a developer switch; the player's build plays without it`});
    await visit.waitFor(() => said("--ads bypass") && said("--autoplay"), 30_000);
    // The simulated ads, as a player's game has them: the app-open ad first.
    await visit.waitFor("ad", minutes(1), {format: "app_open", op: "presented"});
    await new Promise((resolve) => setTimeout(resolve, 5_000));
    await visit.shot("ad");
    assert.equal(visit.find("judge"), undefined, "nothing played by itself");
  });

  it("has the desktop's pictures of the same moments beside the page's", () => {
    desktopShots();
    for (const name of ["menu", "play", "end"]) assert.ok(fs.existsSync(path.join(shots, `web-${name}.png`)), name);
  });
});
