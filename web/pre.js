// The page's start, before the game's main():
//   - the options come from the page's address, one query parameter an option:
//     index.html?play=1:1&autoplay  ->  tiles --play=1:1 --autoplay
//     (a parameter without a value is a switch); the levels download from the page's own
//     origin ("content/" beside the page) unless content-url is given, a phone or tablet
//     (a coarse pointer) plays the phone screen unless device is given, and WebGL in
//     software gives way to the game's software path unless renderer is given;
//   - Module.safeAreaInsets() measures the display's safe-area edges for the game;
//   - Module.audioState() tells the page whether the game's sound runs yet ("suspended" until
//     the player's first touch, "none" without a sound device);
//   - the private data dir (the progress store and saved levels) is the page's IndexedDB
//     mirror, loaded before the game starts (the game writes it back after every write).
// A machine without a GPU runs WebGL in software (SwiftShader, llvmpipe), slower than the
// game's own software path; a throwaway canvas asks which it is before the game makes its own
// (a canvas, once it holds WebGL, cannot take the other path's drawing).
function softwareWebGL() {
  try {
    var gl = document.createElement("canvas").getContext("webgl");
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    return !!info && /swiftshader|llvmpipe|softpipe|software/i.test(gl.getParameter(info.UNMASKED_RENDERER_WEBGL));
  } catch (e) {
    return false;
  }
}

// A thread's worker runs this script too, with no page of its own: the page's start is the
// main thread's alone.
var tilesOnPage = typeof window !== "undefined";

if (tilesOnPage) Module["arguments"] = (function () {
  var params = new URLSearchParams(window.location.search);
  var args = [];
  params.forEach(function (value, name) {
    args.push(value === "" ? "--" + name : "--" + name + "=" + value);
  });
  if (!params.has("content-url")) args.push("--content-url=" + new URL("content/", window.location.href).href);
  if (!params.has("device") && window.matchMedia("(pointer: coarse)").matches) args.push("--device=phone");
  if (!params.has("renderer") && softwareWebGL()) args.push("--renderer=software");
  return args;
})();

if (tilesOnPage) Module["preRun"] = (Module["preRun"] || []).concat(function () {
  var dir = "/persistent";
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  ENV["XDG_DATA_HOME"] = dir;
  addRunDependency("private-dir");
  FS.syncfs(true, function (error) {
    if (error) err("tiles: storage: the browser's saved progress could not be read (" + error + "); starting fresh");
    removeRunDependency("private-dir");
  });
});

Module["audioState"] = function () {
  return typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx.state : "none";
};

// The display's safe-area edges in CSS pixels (top, right, bottom, left): what the browser
// keeps for a cut-out, rounded corners or a home bar under the page's viewport-fit=cover.
Module["safeAreaInsets"] = function () {
  var probe = document.createElement("div");
  probe.style.cssText = "position: fixed; visibility: hidden; padding: env(safe-area-inset-top) " +
    "env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(probe);
  var style = getComputedStyle(probe);
  var insets = [style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft].map(parseFloat);
  probe.remove();
  return insets;
};
