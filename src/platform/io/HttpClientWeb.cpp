// The web page's HttpClient: the browser's fetch, its body read as a stream in the page and
// handed to the transfer (memory or the file) once a frame by Poll, so progress, ranges, the
// body cap and the pace limits are the desktop's own (HttpTransfer). The page fetches only
// http and https (its own origin by default; another must allow it, and expose its ETag for a
// continued file).
#include "platform/io/HttpClient.h"

#include <emscripten.h>

#include <chrono>
#include <cstdlib>

// The page's side: a table of fetches by number, each with the answer's status and headers,
// the chunks read and not yet taken, and how it ended (0 running, 1 read to the end, 2 failed).
// Conditional and range requests go to the network as asked, never to the browser's cache.
// clang-format off
EM_JS(int, tiles_fetch_start, (const char* url, const char* range, const char* ifRange, const char* ifNoneMatch), {
  var table = Module.tilesFetches || (Module.tilesFetches = {next: 1});
  var id = table.next++;
  var f = {status: 0, length: -1, etag: "", lastModified: "", contentRange: "", chunks: [], pending: 0,
           ended: 0, error: "", abort: new AbortController()};
  table[id] = f;
  var headers = {};
  if (range) { headers["Range"] = UTF8ToString(range); headers["If-Range"] = UTF8ToString(ifRange); }
  if (ifNoneMatch) headers["If-None-Match"] = UTF8ToString(ifNoneMatch);
  fetch(UTF8ToString(url), {headers: headers, cache: "no-store", signal: f.abort.signal}).then(function(response) {
    var h = response.headers;
    var length = h.get("Content-Length");
    f.length = length && !h.get("Content-Encoding") ? parseInt(length, 10) : -1;
    f.etag = h.get("ETag") || "";
    f.lastModified = h.get("Last-Modified") || "";
    f.contentRange = h.get("Content-Range") || "";
    f.status = response.status;
    if (!response.body) { f.ended = 1; return; }
    var reader = response.body.getReader();
    function pump() {
      return reader.read().then(function(part) {
        if (part.done) { f.ended = 1; return; }
        f.chunks.push(part.value);
        f.pending += part.value.length;
        return pump();
      });
    }
    return pump();
  }).catch(function(e) {
    if (f.ended) return;
    f.error = String((e && e.message) || e);
    f.ended = 2;
  });
  return id;
});

// The status (0 until the answer's headers came), the bytes waiting, how it ended.
EM_JS(int, tiles_fetch_state, (int id, int* status, double* length, double* pending), {
  var f = Module.tilesFetches[id];
  HEAP32[status >> 2] = f.status;
  HEAPF64[length >> 3] = f.length;
  HEAPF64[pending >> 3] = f.pending;
  return f.ended;
});

// A header of the answer ("etag", "lastModified", "contentRange") or the failure ("error"),
// as a string the caller frees.
EM_JS(char*, tiles_fetch_text, (int id, const char* what), {
  return stringToNewUTF8(Module.tilesFetches[id][UTF8ToString(what)]);
});

// Copies the waiting chunks to `into` (room for all of them) and forgets them.
EM_JS(void, tiles_fetch_take, (int id, unsigned char* into), {
  var f = Module.tilesFetches[id];
  var at = into;
  f.chunks.forEach(function(chunk) { HEAPU8.set(chunk, at); at += chunk.length; });
  f.chunks = [];
  f.pending = 0;
});

EM_JS(void, tiles_fetch_release, (int id), {
  var f = Module.tilesFetches[id];
  if (!f) return;
  if (!f.ended) f.abort.abort();
  delete Module.tilesFetches[id];
});
// clang-format on

namespace tiles {
namespace {

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool AllowedScheme(const std::string& url) {
  for (const char* scheme : {"http://", "https://"}) {
    if (url.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

std::string FetchText(int id, const char* what) {
  char* text = tiles_fetch_text(id, what);
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

}  // namespace

// The page's fetch of one request, by its number in the page's table.
struct HttpClient::Backend {
  explicit Backend(int fetchId) : id(fetchId) {}
  ~Backend() { tiles_fetch_release(id); }
  HttpTransfer::Answer Answer(long status) const {
    return {status, FetchText(id, "etag"), FetchText(id, "lastModified"), FetchText(id, "contentRange")};
  }
  void Deliver(HttpTransfer& transfer, long status, std::size_t pending) const;
  void Settle(HttpTransfer& transfer, int ended, long status) const;

  int id;
};

// The bytes the page read since the last frame go to the transfer as libcurl's would.
void HttpClient::Backend::Deliver(HttpTransfer& transfer, long status, std::size_t pending) const {
  std::vector<std::uint8_t> chunk(pending);
  tiles_fetch_take(id, chunk.data());
  const bool kept = (transfer.IsBodyStarted() || transfer.StartBody(Answer(status))) &&
                    transfer.Take(reinterpret_cast<const char*>(chunk.data()), chunk.size(), NowSeconds());
  // The transfer names the fault (the cap passed, the file not written, another range).
  if (!kept) transfer.Fail(HttpTransfer::Fault::Transport, "the answer cannot be kept");
}

// How the page's fetch stands: still reading, failed (0 and 2 of the page's table), or read.
void HttpClient::Backend::Settle(HttpTransfer& transfer, int ended, long status) const {
  if (ended == 0) {
    transfer.CheckPace(NowSeconds());
  } else if (ended == 2) {
    transfer.Fail(HttpTransfer::Fault::Transport, FetchText(id, "error"));
  } else {
    transfer.Complete(Answer(status));
  }
}

HttpClient::HttpClient() = default;

void HttpClient::DeleteBackend::operator()(Backend* backend) const { delete backend; }

void HttpClient::Get(const std::string& url, const Options& options) {
  Release();
  transfer_.Begin(url, options, limits_, true, NowSeconds());
  if (!AllowedScheme(url)) {
    transfer_.Refuse("a web page fetches only http and https addresses");
    return;
  }
  const std::size_t from = transfer_.askedFrom();
  const std::string range = from > 0 ? "bytes=" + std::to_string(from) + "-" : "";
  backend_.reset(new Backend(tiles_fetch_start(url.c_str(), range.empty() ? nullptr : range.c_str(), options.ifRange.c_str(),
                                               options.ifNoneMatch.empty() ? nullptr : options.ifNoneMatch.c_str())));
}

void HttpClient::Poll() {
  if (!backend_) return;
  int status = 0;
  double length = -1, pending = 0;
  const int ended = tiles_fetch_state(backend_->id, &status, &length, &pending);
  transfer_.SetLength(static_cast<long long>(length));
  if (pending > 0) backend_->Deliver(transfer_, status, static_cast<std::size_t>(pending));
  if (transfer_.IsRunning()) backend_->Settle(transfer_, ended, status);
  DropIfDone();
}

// A page cannot block: the transfer moves on between frames, and this only looks.
void HttpClient::Wait(int) { Poll(); }

}  // namespace tiles
