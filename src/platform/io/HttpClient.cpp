#include "platform/io/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void InitCurlOnce() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) Log::Line("http: libcurl failed to start");
}

bool AllowedScheme(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "file://"}) {
    if (url.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }
CURL* Easy(void* p) { return static_cast<CURL*>(p); }

// The size of a file that is there, else 0.
std::size_t FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// "ETag: \"abc\"\r\n" read as name "etag" and value "\"abc\"".
bool HeaderIs(const std::string& line, const char* name, std::string& value) {
  const std::size_t n = std::strlen(name);
  if (line.size() <= n || line[n] != ':') return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  }
  std::size_t begin = n + 1, end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
  value = line.substr(begin, end - begin);
  return true;
}

}  // namespace

HttpClient::HttpClient() { InitCurlOnce(); }

HttpClient::~HttpClient() { Release(); }

void HttpClient::Release() {
  if (easy_) {
    if (multi_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
    curl_easy_cleanup(Easy(easy_));
  }
  if (multi_) curl_multi_cleanup(Multi(multi_));
  if (headers_) curl_slist_free_all(static_cast<curl_slist*>(headers_));
  if (file_) std::fclose(file_);
  easy_ = nullptr;
  multi_ = nullptr;
  headers_ = nullptr;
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
  // The connection is dropped at once; the body stays until Release(), a file is complete.
  if (easy_ && multi_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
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
    Finish(Result::NetworkError, "only http, https and file addresses are fetched");
    return;
  }
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (!multi_ || !easy_) {
    Finish(Result::NetworkError, "libcurl could not make a request");
    return;
  }
  CURL* e = Easy(easy_);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Every encoding libcurl decodes is asked for, and an answer compressed unasked is decoded too.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpClient::OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "tiles/1");
  curl_slist* headers = nullptr;
  const bool http = url.rfind("file://", 0) != 0;
  if (http && !options.ifNoneMatch.empty()) headers = curl_slist_append(headers, ("If-None-Match: " + options.ifNoneMatch).c_str());
  // A file is continued only over http, from a version the server can name; the range is of
  // the plain bytes, so it asks for no encoding.
  askedFrom_ = http && !options.toFile.empty() && !options.ifRange.empty() ? FileSize(options.toFile) : 0;
  if (askedFrom_ > 0) {
    curl_easy_setopt(e, CURLOPT_RANGE, (std::to_string(askedFrom_) + "-").c_str());
    headers = curl_slist_append(headers, ("If-Range: " + options.ifRange).c_str());
    headers = curl_slist_append(headers, "Accept-Encoding: identity");
  }
  headers_ = headers;
  if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    Finish(Result::NetworkError, "libcurl could not start the request");
    return;
  }
  lastByteAt_ = windowStart_ = NowSeconds();
  windowBytes_ = 0;
  Poll();
}

// Each answer on the way (a redirect, then the body's) starts with its status line.
std::size_t HttpClient::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    client->contentRange_.clear();
    client->etag_.clear();
    client->lastModified_.clear();
  }
  HeaderIs(line, "content-range", client->contentRange_) || HeaderIs(line, "etag", client->etag_) ||
      HeaderIs(line, "last-modified", client->lastModified_);
  return size * count;
}

// At the first byte of the body: whether it continues the file or replaces it.
bool HttpClient::StartBody() {
  bodyStarted_ = true;
  curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status_);
  if (status_ >= 300) return true;  // an error page: kept in memory for no one, never in the file
  validator_ = !etag_.empty() ? etag_ : lastModified_;
  if (askedFrom_ > 0 && status_ == 206) {
    if (contentRange_.rfind("bytes " + std::to_string(askedFrom_) + "-", 0) != 0) {
      writeFault_ = "the server sent another range than the one asked (" + contentRange_ + ")";
      refused_ = true;
      return false;
    }
    offset_ = askedFrom_;
  }
  if (options_.toFile.empty()) {
    curl_off_t length = -1;
    curl_easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<std::size_t>(length) <= limits_.maxBytes) body_.reserve(static_cast<std::size_t>(length));
    return true;
  }
  file_ = std::fopen(options_.toFile.c_str(), offset_ > 0 ? "ab" : "wb");
  if (!file_) writeFault_ = "the file " + options_.toFile + " cannot be written: " + std::strerror(errno);
  return file_ != nullptr;
}

std::size_t HttpClient::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const std::size_t bytes = size * count;
  if (!client->bodyStarted_ && !client->StartBody()) return 0;
  if (client->offset_ + client->received_ + bytes > client->limits_.maxBytes) {
    client->overCap_ = client->refused_ = true;
    return 0;  // libcurl ends the transfer with a write error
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
  PollOnce();
  // A fixed-step run waits for the transfer within the frame: no game time passes while the
  // network works, so the transfer ends at the same frame in every run. The stall limit still
  // ends a silent server.
  while (Time::isFixedStep() && result_ == Result::Running && multi_) {
    curl_multi_poll(Multi(multi_), nullptr, 0, 50, nullptr);
    PollOnce();
  }
}

void HttpClient::PollOnce() {
  if (result_ != Result::Running || !multi_) return;
  int running = 0;
  const CURLMcode code = curl_multi_perform(Multi(multi_), &running);
  if (code != CURLM_OK) {
    Finish(Result::NetworkError, curl_multi_strerror(code));
    return;
  }
  CheckMessages();
  if (result_ == Result::Running) CheckPace();
}

void HttpClient::Wait(int ms) {
  if (result_ != Result::Running || !multi_) return;
  curl_multi_poll(Multi(multi_), nullptr, 0, ms, nullptr);
  PollOnce();
}

void HttpClient::CheckMessages() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_) continue;
    const CURLcode done = msg->data.result;
    curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status_);
    if (!bodyStarted_ && status_ < 300) validator_ = !etag_.empty() ? etag_ : lastModified_;
    if (done != CURLE_OK) {
      const bool tooLarge = overCap_ || done == CURLE_FILESIZE_EXCEEDED;
      // Bytes that do not decode are no good to continue from either.
      if (done == CURLE_BAD_CONTENT_ENCODING) refused_ = true;
      Finish(Result::NetworkError, tooLarge            ? "the answer is larger than the cap of " +
                                                            std::to_string(limits_.maxBytes) + " bytes"
                                   : !writeFault_.empty() ? writeFault_
                                                          : curl_easy_strerror(done));
    } else if (status_ == 304 && !options_.ifNoneMatch.empty()) {
      Finish(Result::NotModified, "");
    } else if (status_ >= 400) {
      Finish(Result::HttpError, "the server answered " + std::to_string(status_));
    } else if (!options_.toFile.empty() && !bodyStarted_ && !StartBody()) {
      Finish(Result::NetworkError, writeFault_);  // an empty body still makes its file
    } else {
      Finish(Result::Success, "");
    }
    return;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  expected_ = length;
}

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
