// HttpClient: one HTTP GET at a time on libcurl's multi interface, polled once a frame.
//
//   HttpClient request;
//   request.Get(url);                        // or Get(url, {.toFile = path, ...})
//   while (!request.IsDone()) { request.Poll(); show(request.Progress()); co_await NextFrame(); }
//   if (request.Succeeded()) use(request.Body());
//   request.Release();
//
// Addresses may be http, https or file; redirects are followed only to http or https;
// certificates are verified. Compressed answers are asked for and decoded.
//
// The body is kept in memory, or streamed to a file the caller names (nothing of it is held):
// a file that already holds the first bytes of the same version (its validator, ETag or
// Last-Modified, given as `ifRange`) is continued with a range request; a server that
// ignores the range or has another version sends the whole body, which replaces the file.
//
// Limits, so no answer can eat the machine or keep the player waiting for ever: a body past
// its cap (256 MB unless set) ends as a network error the moment it passes it, with or
// without a length said first; so does a transfer that receives no byte for the stall limit
// (30 s), and one whose pace says it cannot finish in reasonable time (measured over a
// window once the transfer is that old: the rest would take longer than maxSecondsLeft at
// that rate, or, with the size unknown, the rate is below minBytesPerSecond). A status of
// 400 or more is an HTTP error; 304 to a conditional request is NotModified.
//
// A web page's build fetches through the browser instead (HttpClientWeb.cpp); what happens to
// the answer is the same code in both (HttpTransfer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/HttpTransfer.h"

namespace tiles {

class HttpClient {
 public:
  using Result = HttpTransfer::Result;
  using Limits = HttpTransfer::Limits;
  using Options = HttpTransfer::Options;
  static constexpr std::size_t kMaxBodyBytes = HttpTransfer::kMaxBodyBytes;

  HttpClient();
  ~HttpClient() { Release(); }
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET (releasing any request before). An address of another scheme, or one that
  // cannot be used, ends at once as a network error (IsDone() is true) with error().
  void Get(const std::string& url, const Options& options);
  void Get(const std::string& url) { Get(url, Options{}); }
  // Moves the transfer on without blocking; call once a frame. In a fixed-step run
  // (Time::isFixedStep) it waits until the transfer ends instead.
  void Poll();
  // Blocks up to `ms` milliseconds for network activity, then polls (tools and benchmarks).
  void Wait(int ms);
  // Frees the request and its body (a file written so far stays as it is).
  void Release() {
    backend_.reset();
    transfer_.Reset();
  }

  bool IsDone() const { return transfer_.IsDone(); }
  bool Succeeded() const { return transfer_.result() == Result::Success; }
  Result result() const { return transfer_.result(); }
  // 0..1 of the whole body (a continued file counts its first bytes); 0 while the size is
  // unknown, 1 once done successfully.
  float Progress() const { return transfer_.Progress(); }
  long StatusCode() const { return transfer_.status(); }
  const std::vector<std::uint8_t>& Body() const { return transfer_.body(); }
  std::vector<std::uint8_t> TakeBody() { return transfer_.TakeBody(); }
  const std::string& error() const { return transfer_.error(); }
  // The body's bytes so far, with a continued file's first bytes.
  std::size_t BytesReceived() const { return transfer_.BytesReceived(); }
  // The answer continued the file's bytes (a 206 to the range asked).
  bool Resumed() const { return transfer_.Resumed(); }
  // The body of a good answer has started: validator() and Resumed() are known.
  bool IsAnswered() const { return transfer_.IsAnswered(); }
  // The answer's ETag, else its Last-Modified; "" when it had neither (or none came yet).
  const std::string& validator() const { return transfer_.validator(); }
  // The answer was refused for what it was (past the cap, another range than asked, a body
  // that does not decode): the bytes written of it are no good.
  bool Refused() const { return transfer_.Refused(); }

  void SetLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }
  // Shorthands the tests use.
  void SetStallSeconds(double seconds) { limits_.stallSeconds = seconds; }
  void SetMaxBodyBytes(std::size_t bytes) { limits_.maxBytes = bytes; }

 private:
  // The backend's own request (libcurl's handles, or the page's fetch); none between requests.
  // Each backend's file defines it and its deleter.
  struct Backend;
  struct DeleteBackend {
    void operator()(Backend* backend) const;
  };
  // The backend's request is dropped as soon as the transfer ends; the body stays until Release().
  void DropIfDone() {
    if (transfer_.IsDone()) backend_.reset();
  }

  HttpTransfer transfer_;
  Limits limits_;
  std::unique_ptr<Backend, DeleteBackend> backend_;
};

}  // namespace tiles
