// The web page's HttpClient: the browser's fetch, its body read as a stream in the page and
// moved into the game once a frame by Poll, so progress, the body cap and the stall limit
// work as on the desktop. The page only fetches http and https (its own origin by default;
// another one must allow it).
#include "platform/io/HttpClient.h"

#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/core/Log.h"

// The page's side: a table of fetches by number, each with its status, its expected length,
// the chunks read and not yet taken, and how it ended (0 running, 1 read to the end, 2 failed).
// clang-format off
EM_JS(int, tiles_fetch_start, (const char* url), {
  var table = Module.tilesFetches || (Module.tilesFetches = {next: 1});
  var id = table.next++;
  var f = {status: 0, total: -1, chunks: [], pending: 0, ended: 0, error: "", abort: new AbortController()};
  table[id] = f;
  fetch(UTF8ToString(url), {signal: f.abort.signal}).then(function(response) {
    f.status = response.status;
    var length = response.headers.get("Content-Length");
    f.total = length && !response.headers.get("Content-Encoding") ? parseInt(length, 10) : -1;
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

EM_JS(int, tiles_fetch_state, (int id, int* status, double* total, double* pending), {
  var f = Module.tilesFetches[id];
  HEAP32[status >> 2] = f.status;
  HEAPF64[total >> 3] = f.total;
  HEAPF64[pending >> 3] = f.pending;
  return f.ended;
});

EM_JS(void, tiles_fetch_take, (int id, unsigned char* into), {
  var f = Module.tilesFetches[id];
  var at = into;
  f.chunks.forEach(function(chunk) { HEAPU8.set(chunk, at); at += chunk.length; });
  f.chunks = [];
  f.pending = 0;
});

EM_JS(char*, tiles_fetch_error, (int id), {
  return stringToNewUTF8(Module.tilesFetches[id].error);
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

// Each client's fetch in the page (none while it has no transfer running).
std::unordered_map<const HttpClient*, int>& Fetches() {
  static std::unordered_map<const HttpClient*, int> fetches;
  return fetches;
}

int FetchOf(const HttpClient* client) {
  const auto it = Fetches().find(client);
  return it == Fetches().end() ? 0 : it->second;
}

void DropFetch(const HttpClient* client) {
  if (const int id = FetchOf(client)) tiles_fetch_release(id);
  Fetches().erase(client);
}

}  // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() { Release(); }

void HttpClient::Release() {
  DropFetch(this);
  result_ = Result::None;
  status_ = 0;
  body_.clear();
  body_.shrink_to_fit();
  error_.clear();
  overCap_ = false;
  expected_ = -1;
}

void HttpClient::Finish(Result result, const std::string& error) {
  result_ = result;
  error_ = error;
  if (!error.empty()) Log::Debug("http: %s: %s", url_.c_str(), error.c_str());
  // The transfer is dropped at once; the body stays until Release().
  DropFetch(this);
}

void HttpClient::Get(const std::string& url) {
  Release();
  url_ = url;
  result_ = Result::Running;
  if (!AllowedScheme(url)) {
    Finish(Result::NetworkError, "a web page fetches only http and https addresses");
    return;
  }
  Fetches()[this] = tiles_fetch_start(url.c_str());
  lastByteAt_ = NowSeconds();
}

void HttpClient::Poll() {
  const int id = FetchOf(this);
  if (result_ != Result::Running || !id) return;
  int status = 0;
  double total = -1, pending = 0;
  const int ended = tiles_fetch_state(id, &status, &total, &pending);
  status_ = status;
  expected_ = static_cast<long long>(total);
  if (pending > 0) {
    if (body_.size() + static_cast<std::size_t>(pending) > maxBody_) {
      Finish(Result::NetworkError, "the answer is larger than the cap of " + std::to_string(maxBody_) + " bytes");
      return;
    }
    const std::size_t had = body_.size();
    body_.resize(had + static_cast<std::size_t>(pending));
    tiles_fetch_take(id, body_.data() + had);
    lastByteAt_ = NowSeconds();
  }
  if (ended == 2) {
    char* why = tiles_fetch_error(id);
    Finish(Result::NetworkError, why);
    std::free(why);
  } else if (ended == 1) {
    if (status_ >= 400) {
      Finish(Result::HttpError, "the server answered " + std::to_string(status_));
    } else {
      Finish(Result::Success, "");
    }
  } else {
    CheckStall();
  }
}

// A page cannot block: the transfer moves on between frames, and this only looks.
void HttpClient::Wait(int) { Poll(); }

void HttpClient::CheckStall() {
  if (NowSeconds() - lastByteAt_ >= stallSeconds_) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "no data for %.1f s; gave up", stallSeconds_);
    Finish(Result::NetworkError, reason);
  }
}

float HttpClient::Progress() const {
  if (result_ == Result::Success) return 1.0f;
  if (expected_ <= 0) return 0.0f;
  const double p = static_cast<double>(body_.size()) / static_cast<double>(expected_);
  return p < 0 ? 0.0f : (p > 1 ? 1.0f : static_cast<float>(p));
}

std::vector<std::uint8_t> HttpClient::TakeBody() { return std::move(body_); }

}  // namespace tiles
