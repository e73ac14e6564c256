// Serves the web page's dir on 127.0.0.1 as a static host or CDN would for a WebAssembly page:
// each file with its type (application/wasm for the module, so the browser compiles it while
// it downloads), the gzip copy beside a file when the browser takes gzip, and the
// cross-origin isolation headers (a page that is isolated may use threads), and an ETag with
// each file, answering a request for a copy still current with 304. Only GET and HEAD, only
// files under the dir.
//
//   node web/serve.mjs DIR [PORT] [--not-isolated]     (make serve-web)
// or imported: serve(dir, port, {isolated}) resolves to the listening server; server.sent
// counts the bytes sent for each path. Not isolated, it serves as a plain host does: the page
// then runs the build without threads.
import {createServer} from "node:http";
import {promises as fs} from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

const isolation = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
};

async function fileOf(root, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath.split("?")[0]);
  } catch {
    return null;
  }
  if (name.endsWith("/")) name += "index.html";
  const full = path.resolve(root, "." + path.posix.normalize("/" + name));
  if (full !== root && !full.startsWith(root + path.sep)) return null;
  try {
    return (await fs.stat(full)).isFile() ? full : null;
  } catch {
    return null;
  }
}

async function exists(file) {
  try {
    return (await fs.stat(file)).isFile();
  } catch {
    return false;
  }
}

export function serve(dir, port = 8080, {isolated = true} = {}) {
  const root = path.resolve(dir);
  const sent = new Map();
  const server = createServer(async (request, response) => {
    const headers = {...(isolated ? isolation : {}), "Cache-Control": "no-cache"};
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, {...headers, Allow: "GET, HEAD"}).end();
      return;
    }
    const file = await fileOf(root, request.url);
    if (!file) {
      response.writeHead(404, {...headers, "Content-Type": "text/plain"}).end("not found\n");
      return;
    }
    headers["Content-Type"] = types[path.extname(file)] || "application/octet-stream";
    let body = file;
    if (/\bgzip\b/.test(request.headers["accept-encoding"] || "") && (await exists(file + ".gz"))) {
      body = file + ".gz";
      headers["Content-Encoding"] = "gzip";
      headers["Vary"] = "Accept-Encoding";
    }
    // A validator, as static hosts give one: a copy kept by the browser (the game script the
    // page's thread workers load again) is asked for again and answered "not modified".
    const stat = await fs.stat(body);
    headers["ETag"] = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    if (request.headers["if-none-match"] === headers["ETag"]) {
      response.writeHead(304, headers).end();
      return;
    }
    const bytes = await fs.readFile(body);
    headers["Content-Length"] = bytes.length;
    response.writeHead(200, headers);
    if (request.method === "HEAD") {
      response.end();
      return;
    }
    const key = request.url.split("?")[0];
    sent.set(key, (sent.get(key) || 0) + bytes.length);
    response.end(bytes);
  });
  server.sent = sent;
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const isolated = !args.includes("--not-isolated");
  const [dir, port] = args.filter((a) => a !== "--not-isolated");
  if (!dir) {
    console.error("usage: node web/serve.mjs DIR [PORT] [--not-isolated]");
    process.exit(2);
  }
  const server = await serve(dir, Number(port || 8080), {isolated});
  console.log(`serving ${path.resolve(dir)} on http://127.0.0.1:${server.address().port}/`);
}
