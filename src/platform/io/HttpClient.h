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
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tiles {

class HttpClient {
 public:
  enum class Result { None, Running, Success, NotModified, NetworkError, HttpError };

  static constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

  struct Limits {
    std::size_t maxBytes = kMaxBodyBytes;
    double stallSeconds = 30.0;
    double paceWindowSeconds = 10.0;
    double maxSecondsLeft = 300.0;
    double minBytesPerSecond = 512.0;
  };

  struct Options {
    std::string toFile;       // a path: the body goes there, not into memory
    std::string ifRange;      // with toFile: the validator of the bytes the file already holds
    std::string ifNoneMatch;  // an ETag: the server answers 304 when it still has it
    std::size_t expectedBytes = 0;  // the whole body's size when the caller knows it (progress, pace)
  };

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET (releasing any request before). An address of another scheme, or one that
  // cannot be used, ends at once as a network error (IsDone() is true) with error().
  void Get(const std::string& url, const Options& options);
  void Get(const std::string& url);
  // Moves the transfer on without blocking; call once a frame. In a fixed-step run
  // (Time::isFixedStep) it waits until the transfer ends instead.
  void Poll();
  // Blocks up to `ms` milliseconds for network activity, then polls (tools and benchmarks).
  void Wait(int ms);
  // Frees the request and its body (a file written so far stays as it is).
  void Release();

  bool IsDone() const { return result_ != Result::Running && result_ != Result::None; }
  bool Succeeded() const { return result_ == Result::Success; }
  Result result() const { return result_; }
  // 0..1 of the whole body (a continued file counts its first bytes); 0 while the size is
  // unknown, 1 once done successfully.
  float Progress() const;
  long StatusCode() const { return status_; }
  const std::vector<std::uint8_t>& Body() const { return body_; }
  std::vector<std::uint8_t> TakeBody();
  const std::string& error() const { return error_; }
  // The body's bytes so far, with a continued file's first bytes.
  std::size_t BytesReceived() const { return offset_ + received_; }
  // The answer continued the file's bytes (a 206 to the range asked).
  bool Resumed() const { return offset_ > 0; }
  // The body of a good answer has started: validator() and Resumed() are known.
  bool IsAnswered() const { return bodyStarted_ && status_ < 300; }
  // The answer's ETag, else its Last-Modified; "" when it had neither (or none came yet).
  const std::string& validator() const { return validator_; }
  // The answer was refused for what it was (past the cap, another range than asked, a body
  // that does not decode): the bytes written of it are no good.
  bool Refused() const { return refused_; }

  void SetLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }
  // Shorthands the tests use.
  void SetStallSeconds(double seconds) { limits_.stallSeconds = seconds; }
  void SetMaxBodyBytes(std::size_t bytes) { limits_.maxBytes = bytes; }

 private:
  void PollOnce();
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  bool StartBody();
  void Finish(Result result, const std::string& error);
  void CheckMessages();
  void CheckPace();
  long long TotalBytes() const;

  void* multi_ = nullptr;  // CURLM*
  void* easy_ = nullptr;   // CURL*
  void* headers_ = nullptr;  // curl_slist*
  Result result_ = Result::None;
  long status_ = 0;
  std::vector<std::uint8_t> body_;
  std::FILE* file_ = nullptr;
  std::string error_;
  std::string url_;
  Options options_;
  Limits limits_;
  std::size_t askedFrom_ = 0;  // the byte the range request starts at; 0 without one
  std::size_t offset_ = 0;     // the bytes of the file this answer continues
  std::size_t received_ = 0;   // the bytes of this answer
  std::string contentRange_, etag_, lastModified_, validator_;
  bool bodyStarted_ = false;
  double lastByteAt_ = 0;
  double windowStart_ = 0;
  std::size_t windowBytes_ = 0;  // the bytes received when the pace window started
  bool overCap_ = false;
  bool refused_ = false;
  std::string writeFault_;
  long long expected_ = -1;
};

}  // namespace tiles
