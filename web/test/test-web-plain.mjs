// The game in a browser on a plain host: no cross-origin isolation, so the page runs the build
// without threads (the worker threads' work in slices on the main thread). Runs beside
// test-web.mjs (make test-web).
import {describe} from "node:test";
import {gameOnAPage} from "./browser.mjs";

describe("the game in a browser, on a plain host (without threads)", () => gameOnAPage({isolated: false, prefix: "web-plain"}));
