// HttpClient: one HTTP GET at a time on libcurl's multi interface, polled once a frame.
//
//   HttpClient request;
//   request.Get(url);
//   while (!request.IsDone()) { request.Poll(); show(request.Progress()); co_await NextFrame(); }
//   if (request.Succeeded()) use(request.Body());
//   request.Release();
//
// Addresses may be http, https or file; redirects are followed only to http or https;
// certificates are verified. A body over the cap (256 MB) ends as a network error, and so
// does a transfer that receives no byte for the stall limit (30 s unless set), so a silent
// server never keeps the player waiting for ever. A status of 400 or more is an HTTP error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tiles {

class HttpClient {
 public:
  enum class Result { None, Running, Success, NetworkError, HttpError };

  static constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;
  static constexpr double kDefaultStallSeconds = 30.0;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET (releasing any request before). An address of another scheme, or one that
  // cannot be used, ends at once as a network error (IsDone() is true) with error().
  void Get(const std::string& url);
  // Moves the transfer on without blocking; call once a frame.
  void Poll();
  // Blocks up to `ms` milliseconds for network activity, then polls (tools and benchmarks).
  void Wait(int ms);
  // Frees the request and its body.
  void Release();

  bool IsDone() const { return result_ != Result::Running && result_ != Result::None; }
  bool Succeeded() const { return result_ == Result::Success; }
  Result result() const { return result_; }
  // 0..1; 0 while the size is unknown, 1 once done successfully.
  float Progress() const;
  long StatusCode() const { return status_; }
  const std::vector<std::uint8_t>& Body() const { return body_; }
  std::vector<std::uint8_t> TakeBody();
  const std::string& error() const { return error_; }
  std::size_t BytesReceived() const { return body_.size(); }

  // How long a transfer may go without receiving a byte (tests shorten it).
  void SetStallSeconds(double seconds) { stallSeconds_ = seconds; }
  void SetMaxBodyBytes(std::size_t bytes) { maxBody_ = bytes; }

 private:
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
  void Finish(Result result, const std::string& error);
  void CheckMessages();
  void CheckStall();

  void* multi_ = nullptr;  // CURLM*
  void* easy_ = nullptr;   // CURL*
  Result result_ = Result::None;
  long status_ = 0;
  std::vector<std::uint8_t> body_;
  std::string error_;
  std::string url_;
  double stallSeconds_ = kDefaultStallSeconds;
  std::size_t maxBody_ = kMaxBodyBytes;
  double lastByteAt_ = 0;
  bool overCap_ = false;
  long long expected_ = -1;
};

}  // namespace tiles
