/*
 * Runs one GET at a time through a libcurl multi handle, driven by the caller's own calls and not
 * by a thread of its own. Get sets up the handles and polls once. Each Poll lets libcurl move
 * data, which arrives in OnData during that same call, then looks for the end of the transfer and
 * last for a stall. Every ending goes through Finish, which sets the result; the handles then stay
 * until Release, which Get and the destructor also call.
 */
#include "platform/io/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>

#include "platform/core/Log.h"

namespace tiles {
namespace {

double NowSeconds() {
  using namespace std::chrono;
  // Steady time, so a change to the system clock cannot make a transfer look stalled.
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

}  // namespace

HttpClient::HttpClient() { InitCurlOnce(); }

HttpClient::~HttpClient() { Release(); }

void HttpClient::Release() {
  if (easy_) {
    // The easy handle must leave the multi handle before either is cleaned up.
    if (multi_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
    curl_easy_cleanup(Easy(easy_));
  }
  if (multi_) curl_multi_cleanup(Multi(multi_));
  easy_ = nullptr;
  multi_ = nullptr;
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
  // The connection is dropped at once; the body stays until Release().
  if (easy_ && multi_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
}

void HttpClient::Get(const std::string& url) {
  Release();
  url_ = url;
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
  // file is left out here, so a redirect cannot lead from a server to a local file.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Stops early when the announced size is over the cap; OnData counts the bytes for answers that
  // announce none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody_));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpClient::OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "tiles/1");
  if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    Finish(Result::NetworkError, "libcurl could not start the request");
    return;
  }
  // The stall clock starts here, so time spent connecting counts toward the limit.
  lastByteAt_ = NowSeconds();
  Poll();
}

std::size_t HttpClient::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const std::size_t bytes = size * count;
  // With a cap of 100 and 90 bytes held, 10 more fit but 11 end the transfer. The flag lets
  // CheckMessages tell this from other write errors.
  if (client->body_.size() + bytes > client->maxBody_) {
    client->overCap_ = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  client->body_.insert(client->body_.end(), data, data + bytes);
  client->lastByteAt_ = NowSeconds();
  return bytes;
}

void HttpClient::Poll() {
  if (result_ != Result::Running || !multi_) return;
  int running = 0;
  const CURLMcode code = curl_multi_perform(Multi(multi_), &running);
  if (code != CURLM_OK) {
    Finish(Result::NetworkError, curl_multi_strerror(code));
    return;
  }
  CheckMessages();
  // Data has been moved first, so bytes that waited during a long frame reset the clock before the
  // stall is judged.
  if (result_ == Result::Running) CheckStall();
}

void HttpClient::Wait(int ms) {
  if (result_ != Result::Running || !multi_) return;
  curl_multi_poll(Multi(multi_), nullptr, 0, ms, nullptr);
  Poll();
}

void HttpClient::CheckMessages() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_) continue;
    // Copied out because Finish removes the easy handle, after which msg is no longer valid.
    const CURLcode done = msg->data.result;
    // Stays 0 for file addresses, which therefore pass the check for 400 and above.
    curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status_);
    if (done != CURLE_OK) {
      const bool tooLarge = overCap_ || done == CURLE_FILESIZE_EXCEEDED;
      Finish(Result::NetworkError, tooLarge ? "the answer is larger than the cap of " +
                                                  std::to_string(maxBody_) + " bytes"
                                            : curl_easy_strerror(done));
    } else if (status_ >= 400) {
      Finish(Result::HttpError, "the server answered " + std::to_string(status_));
    } else {
      Finish(Result::Success, "");
    }
    return;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // libcurl gives -1 while the size is unknown, which Progress shows as 0.
  expected_ = length;
}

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
  // 50 bytes of an expected 200 give 0.25.
  const double p = static_cast<double>(body_.size()) / static_cast<double>(expected_);
  return p < 0 ? 0.0f : (p > 1 ? 1.0f : static_cast<float>(p));
}

std::vector<std::uint8_t> HttpClient::TakeBody() { return std::move(body_); }

}  // namespace tiles
