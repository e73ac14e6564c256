// The web page's HttpClient: the browser's fetch, its body read as a stream in the page and
// moved into the game (memory or the file) once a frame by Poll, so progress, ranges, the
// body cap and the pace limits work as on the desktop. The page fetches only http and https
// (its own origin by default; another must allow it, and expose its ETag for a continued file).
#include "platform/io/HttpClient.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/core/Log.h"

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

// The size of a file that is there, else 0.
std::size_t FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// Each client's fetch in the page (none while it has no transfer running). The page's fetch
// has no handle for the header's fields, so the table lives here.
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

std::string FetchText(int id, const char* what) {
  char* text = tiles_fetch_text(id, what);
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

}  // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() { Release(); }

void HttpClient::Release() {
  DropFetch(this);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  result_ = Result::None;
  status_ = 0;
  body_.clear();
  body_.shrink_to_fit();
  error_.clear();
  askedFrom_ = offset_ = received_ = 0;
  contentRange_.clear();
  etag_.clear();
  lastModified_.clear();
  validator_.clear();
  bodyStarted_ = false;
  overCap_ = refused_ = false;
  writeFault_.clear();
  expected_ = -1;
}

void HttpClient::Finish(Result result, const std::string& error) {
  result_ = result;
  error_ = error;
  if (!error.empty()) Log::Debug("http: %s: %s", url_.c_str(), error.c_str());
  // The transfer is dropped at once; the body stays until Release(), a file is complete.
  DropFetch(this);
  if (file_ && std::fclose(file_) != 0 && result_ == Result::Success) {
    result_ = Result::NetworkError;
    error_ = std::string("the file could not be written: ") + std::strerror(errno);
  }
  file_ = nullptr;
}

void HttpClient::Get(const std::string& url) { Get(url, Options{}); }

void HttpClient::Get(const std::string& url, const Options& options) {
  Release();
  url_ = url;
  options_ = options;
  result_ = Result::Running;
  if (!AllowedScheme(url)) {
    Finish(Result::NetworkError, "a web page fetches only http and https addresses");
    return;
  }
  // A file is continued from a version the server can name.
  askedFrom_ = !options.toFile.empty() && !options.ifRange.empty() ? FileSize(options.toFile) : 0;
  const std::string range = askedFrom_ > 0 ? "bytes=" + std::to_string(askedFrom_) + "-" : "";
  Fetches()[this] = tiles_fetch_start(url.c_str(), range.empty() ? nullptr : range.c_str(),
                                      options.ifRange.c_str(),
                                      options.ifNoneMatch.empty() ? nullptr : options.ifNoneMatch.c_str());
  lastByteAt_ = windowStart_ = NowSeconds();
  windowBytes_ = 0;
}

// Once the answer's headers came, before its first byte is kept: whether it continues the
// file or replaces it.
bool HttpClient::StartBody() {
  bodyStarted_ = true;
  if (status_ >= 300) return true;  // an error page: kept in memory for no one, never in the file
  const int id = FetchOf(this);
  etag_ = FetchText(id, "etag");
  lastModified_ = FetchText(id, "lastModified");
  contentRange_ = FetchText(id, "contentRange");
  validator_ = !etag_.empty() ? etag_ : lastModified_;
  if (askedFrom_ > 0 && status_ == 206) {
    if (contentRange_.rfind("bytes " + std::to_string(askedFrom_) + "-", 0) != 0) {
      writeFault_ = "the server sent another range than the one asked (" + contentRange_ + ")";
      refused_ = true;
      return false;
    }
    offset_ = askedFrom_;
  }
  if (options_.toFile.empty()) return true;
  file_ = std::fopen(options_.toFile.c_str(), offset_ > 0 ? "ab" : "wb");
  if (!file_) writeFault_ = "the file " + options_.toFile + " cannot be written: " + std::strerror(errno);
  return file_ != nullptr;
}

// The page's bytes of this frame, as libcurl hands them on the desktop: into the file or memory.
std::size_t HttpClient::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const std::size_t bytes = size * count;
  if (!client->bodyStarted_ && !client->StartBody()) return 0;
  if (client->offset_ + client->received_ + bytes > client->limits_.maxBytes) {
    client->overCap_ = client->refused_ = true;
    return 0;
  }
  if (client->file_ && client->status_ < 300) {
    if (std::fwrite(data, 1, bytes, client->file_) != bytes) {
      client->writeFault_ = std::string("the file could not be written: ") + std::strerror(errno);
      return 0;
    }
  } else {
    client->body_.insert(client->body_.end(), data, data + bytes);
  }
  client->received_ += bytes;
  client->lastByteAt_ = NowSeconds();
  return bytes;
}

void HttpClient::Poll() {
  const int id = FetchOf(this);
  if (result_ != Result::Running || !id) return;
  int status = 0;
  double length = -1, pending = 0;
  const int ended = tiles_fetch_state(id, &status, &length, &pending);
  status_ = status;
  expected_ = static_cast<long long>(length);
  if (pending > 0) {
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(pending));
    tiles_fetch_take(id, chunk.data());
    if (OnData(reinterpret_cast<char*>(chunk.data()), 1, chunk.size(), this) != chunk.size()) {
      Finish(Result::NetworkError, overCap_ ? "the answer is larger than the cap of " + std::to_string(limits_.maxBytes) + " bytes"
                                            : writeFault_);
      return;
    }
  }
  if (ended == 0) {
    CheckPace();
  } else if (ended == 2) {
    Finish(Result::NetworkError, FetchText(id, "error"));
  } else if (status_ == 304 && !options_.ifNoneMatch.empty()) {
    Finish(Result::NotModified, "");
  } else if (status_ >= 400) {
    Finish(Result::HttpError, "the server answered " + std::to_string(status_));
  } else if (!bodyStarted_ && !StartBody()) {
    Finish(Result::NetworkError, writeFault_);  // an empty body still makes its file
  } else {
    Finish(Result::Success, "");
  }
}

// A page cannot block: the transfer moves on between frames, and this only looks.
void HttpClient::Wait(int) { Poll(); }

long long HttpClient::TotalBytes() const {
  if (expected_ > 0) return static_cast<long long>(offset_) + expected_;
  return options_.expectedBytes > 0 ? static_cast<long long>(options_.expectedBytes) : -1;
}

// A silent server, or one so slow the rest would take longer than anyone waits, is left.
void HttpClient::CheckPace() {
  const double now = NowSeconds();
  char reason[128];
  if (now - lastByteAt_ >= limits_.stallSeconds) {
    std::snprintf(reason, sizeof reason, "no data for %.1f s; gave up", limits_.stallSeconds);
    Finish(Result::NetworkError, reason);
    return;
  }
  const double elapsed = now - windowStart_;
  if (elapsed < limits_.paceWindowSeconds) return;
  const double rate = static_cast<double>(BytesReceived() - windowBytes_) / elapsed;
  windowStart_ = now;
  windowBytes_ = BytesReceived();
  const long long total = TotalBytes();
  if (total > 0) {
    const double left = static_cast<double>(std::max<long long>(total - static_cast<long long>(BytesReceived()), 0));
    if (left <= rate * limits_.maxSecondsLeft) return;
    std::snprintf(reason, sizeof reason, "too slow: %.0f bytes a second for %.0f bytes to go; gave up", rate, left);
  } else {
    if (rate >= limits_.minBytesPerSecond) return;
    std::snprintf(reason, sizeof reason, "too slow: %.0f bytes a second; gave up", rate);
  }
  Finish(Result::NetworkError, reason);
}

float HttpClient::Progress() const {
  if (result_ == Result::Success) return 1.0f;
  const long long total = TotalBytes();
  if (total <= 0) return 0.0f;
  const double p = static_cast<double>(BytesReceived()) / static_cast<double>(total);
  return p < 0 ? 0.0f : (p > 1 ? 1.0f : static_cast<float>(p));
}

std::vector<std::uint8_t> HttpClient::TakeBody() { return std::move(body_); }

}  // namespace tiles
