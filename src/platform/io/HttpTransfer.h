// HttpTransfer (engine internals): what one HTTP GET does with its answer, whatever carries
// the bytes (libcurl on the desktop, the browser's fetch on a web page): where the body goes
// (memory, or a file started or continued), the body cap, the stall and pace limits, the
// progress, and how the transfer ended. HttpClient's backends own one each and feed it.
//
//   transfer.Begin(url, options, limits, canContinue);   // ask for bytes askedFrom()- if > 0
//   ... the answer's headers came, its first bytes too:
//   if (!transfer.IsBodyStarted() && !transfer.StartBody(answer)) stop();
//   if (!transfer.Take(data, size)) stop();                // false: the transfer has to stop
//   transfer.CheckPace(now);                               // between the bytes
//   transfer.Complete(answer) or transfer.Fail(fault, text) once the backend's transfer ended
//   if (transfer.IsDone()) drop the backend's request;
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tiles {

class HttpTransfer {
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

  // The answer's status and the headers the body's start reads.
  struct Answer {
    long status = 0;
    std::string etag, lastModified, contentRange;
  };

  // Why the backend's transfer failed: its own reason, a body past what the backend was told
  // to take, or bytes that do not decode (no good to continue from).
  enum class Fault { Transport, TooLarge, Undecodable };

  HttpTransfer() = default;
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Forgets the last transfer and starts this one, at `now` (seconds, the backend's clock).
  // A file is continued only where the backend `canContinue` (sends range requests for this
  // address) and the caller named the version the file holds.
  void Begin(const std::string& url, const Options& options, const Limits& limits, bool canContinue, double now);
  // Closes the file and forgets the transfer and its body (a file written so far stays).
  void Reset();
  // Ends the transfer at once (a request that could not start).
  void Refuse(const std::string& error) { Finish(Result::NetworkError, error); }

  // The byte a range request asks from; 0: the whole body is asked for.
  std::size_t askedFrom() const { return askedFrom_; }
  // The body's length the answer gave, -1 while unknown (compressed answers give none).
  void SetLength(long long length) { length_ = length; }

  // Before the body's first byte: whether the answer continues the file or replaces it, and
  // opens it. False (and the error kept for Fail) when the answer cannot go there.
  bool StartBody(const Answer& answer);
  // The next bytes of the body; false when the transfer has to stop (the cap passed, the file
  // not written).
  bool Take(const char* data, std::size_t bytes, double now);
  // Gives up on a silent server, or on one so slow the rest would take longer than anyone
  // waits (measured over the pace window).
  void CheckPace(double now);
  // The backend's transfer ended well: the result the answer's status says.
  void Complete(const Answer& answer);
  // The backend's transfer failed.
  void Fail(Fault fault, const std::string& reason);

  const Limits& limits() const { return limits_; }
  bool IsRunning() const { return result_ == Result::Running; }
  bool IsDone() const { return result_ != Result::Running && result_ != Result::None; }
  bool IsBodyStarted() const { return bodyStarted_; }
  Result result() const { return result_; }
  float Progress() const;
  long status() const { return status_; }
  const std::vector<std::uint8_t>& body() const { return body_; }
  std::vector<std::uint8_t> TakeBody() { return std::move(body_); }
  const std::string& error() const { return error_; }
  std::size_t BytesReceived() const { return offset_ + received_; }
  bool Resumed() const { return offset_ > 0; }
  bool IsAnswered() const { return bodyStarted_ && status_ < 300; }
  const std::string& validator() const { return validator_; }
  bool Refused() const { return refused_; }

 private:
  void Finish(Result result, const std::string& error);
  long long TotalBytes() const;

  Result result_ = Result::None;
  std::string url_;
  Options options_;
  Limits limits_;
  long status_ = 0;
  std::vector<std::uint8_t> body_;
  std::FILE* file_ = nullptr;
  std::string error_;
  std::size_t askedFrom_ = 0;  // the byte the range request starts at; 0 without one
  std::size_t offset_ = 0;     // the bytes of the file this answer continues
  std::size_t received_ = 0;   // the bytes of this answer
  long long length_ = -1;
  std::string validator_;
  bool bodyStarted_ = false;
  double lastByteAt_ = 0;
  double windowStart_ = 0;
  std::size_t windowBytes_ = 0;  // the bytes received when the pace window started
  bool overCap_ = false;
  bool refused_ = false;
  std::string writeFault_;
};

}  // namespace tiles
