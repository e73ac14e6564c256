/*
 * Carries one answer from its first bytes to a final result, as a small state machine fed by a
 * backend. Begin sets the state to Running, StartBody picks memory or the file, Take stores and
 * counts bytes, and CheckPace, Complete or Fail leads to Finish, which sets the result and closes
 * the file. Offset and received counts are shared by the cap, the pace check and the progress, so
 * all three measure the whole body, continued bytes included.
 */
#include "platform/io/HttpTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

namespace tiles {
namespace {

// The size of a file that is there, else 0.
std::size_t FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  // A failed ftell gives -1, which also becomes 0, so the whole body is asked for.
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// Reads errno, so it has to be called straight after the call that failed.
std::string WriteError() { return std::string("the file could not be written: ") + std::strerror(errno); }

}  // namespace

HttpTransfer::~HttpTransfer() { Reset(); }

void HttpTransfer::Reset() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  result_ = Result::None;
  url_.clear();
  status_ = 0;
  body_.clear();
  // clear() alone keeps the capacity, so a large body's memory would stay held between requests.
  body_.shrink_to_fit();
  error_.clear();
  askedFrom_ = offset_ = received_ = 0;
  length_ = -1;
  validator_.clear();
  bodyStarted_ = false;
  overCap_ = refused_ = false;
  writeFault_.clear();
}

void HttpTransfer::Begin(const std::string& url, const Options& options, const Limits& limits, bool canContinue,
                         double now) {
  // Comes before FileSize below, so a file still open from the last transfer is flushed and closed
  // before it is measured.
  Reset();
  url_ = url;
  options_ = options;
  limits_ = limits;
  result_ = Result::Running;
  askedFrom_ = canContinue && !options.toFile.empty() && !options.ifRange.empty() ? FileSize(options.toFile) : 0;
  lastByteAt_ = windowStart_ = now;
  windowBytes_ = 0;
}

void HttpTransfer::Finish(Result result, const std::string& error) {
  result_ = result;
  error_ = error;
  if (!error.empty()) Log::Debug("http: %s: %s", url_.c_str(), error.c_str());
  // The body stays until Reset(); a file is complete.
  if (file_ && std::fclose(file_) != 0 && result_ == Result::Success) {
    // fclose writes out what stdio still buffers, so a full disk may first show here, after every
    // fwrite succeeded.
    result_ = Result::NetworkError;
    error_ = WriteError();
  }
  file_ = nullptr;
}

bool HttpTransfer::StartBody(const Answer& answer) {
  bodyStarted_ = true;
  status_ = answer.status;
  if (status_ >= 300) return true;  // an error page: kept in memory for no one, never in the file
  validator_ = !answer.etag.empty() ? answer.etag : answer.lastModified;
  if (askedFrom_ > 0 && status_ == 206) {
    // The closing "-" makes the match exact: asked from 100, "bytes 100-" fits but "bytes 1000-"
    // does not.
    if (answer.contentRange.rfind("bytes " + std::to_string(askedFrom_) + "-", 0) != 0) {
      writeFault_ = "the server sent another range than the one asked (" + answer.contentRange + ")";
      refused_ = true;
      return false;
    }
    // Set only for a 206. With a 200 it stays 0, so the file is opened below with "wb" and
    // replaced rather than appended to.
    offset_ = askedFrom_;
  }
  if (options_.toFile.empty()) {
    // A stated length past the cap reserves nothing; Take still counts the bytes that really come.
    if (length_ > 0 && static_cast<std::size_t>(length_) <= limits_.maxBytes) body_.reserve(static_cast<std::size_t>(length_));
    return true;
  }
  file_ = std::fopen(options_.toFile.c_str(), offset_ > 0 ? "ab" : "wb");
  if (!file_) writeFault_ = "the file " + options_.toFile + " cannot be written: " + std::strerror(errno);
  return file_ != nullptr;
}

bool HttpTransfer::Take(const char* data, std::size_t bytes, double now) {
  // Checked before anything is stored. With a cap of 1000, 600 continued and 300 received, 100
  // more bytes pass and 101 are refused.
  if (offset_ + received_ + bytes > limits_.maxBytes) {
    overCap_ = refused_ = true;
    return false;
  }
  if (file_ && status_ < 300) {
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
      writeFault_ = WriteError();
      return false;
    }
  } else {
    body_.insert(body_.end(), data, data + bytes);
  }
  received_ += bytes;
  lastByteAt_ = now;
  return true;
}

void HttpTransfer::Complete(const Answer& answer) {
  status_ = answer.status;
  if (status_ == 304 && !options_.ifNoneMatch.empty()) {
    Finish(Result::NotModified, "");
  } else if (status_ >= 400) {
    Finish(Result::HttpError, "the server answered " + std::to_string(status_));
  } else if (!bodyStarted_ && !StartBody(answer)) {
    Finish(Result::NetworkError, writeFault_);  // an empty body still makes its file
  } else {
    Finish(Result::Success, "");
  }
}

void HttpTransfer::Fail(Fault fault, const std::string& reason) {
  // Bytes that do not decode are no good to continue from either.
  if (fault == Fault::Undecodable) refused_ = true;
  if (fault == Fault::TooLarge || overCap_) {
    Finish(Result::NetworkError, "the answer is larger than the cap of " + std::to_string(limits_.maxBytes) + " bytes");
  } else {
    // A fault recorded by StartBody or Take is more exact than the backend's general reason, so it
    // wins.
    Finish(Result::NetworkError, !writeFault_.empty() ? writeFault_ : reason);
  }
}

long long HttpTransfer::TotalBytes() const {
  // A continued answer's length covers only the rest: 600 bytes held plus a length of 400 gives
  // 1000. expectedBytes is already the whole.
  if (length_ > 0) return static_cast<long long>(offset_) + length_;
  return options_.expectedBytes > 0 ? static_cast<long long>(options_.expectedBytes) : -1;
}

void HttpTransfer::CheckPace(double now) {
  if (!IsRunning()) return;
  char reason[128];
  if (now - lastByteAt_ >= limits_.stallSeconds) {
    std::snprintf(reason, sizeof reason, "no data for %.1f s; gave up", limits_.stallSeconds);
    Finish(Result::NetworkError, reason);
    return;
  }
  const double elapsed = now - windowStart_;
  if (elapsed < limits_.paceWindowSeconds) return;
  const double rate = static_cast<double>(BytesReceived() - windowBytes_) / elapsed;
  // Each window is judged alone, so a fast start cannot hide a later crawl.
  windowStart_ = now;
  windowBytes_ = BytesReceived();
  const long long total = TotalBytes();
  if (total > 0) {
    const double left = static_cast<double>(std::max<long long>(total - static_cast<long long>(BytesReceived()), 0));
    // Multiplying avoids dividing by a zero rate. At 20,000 bytes a second and 300 s, up to
    // 6,000,000 bytes may remain.
    if (left <= rate * limits_.maxSecondsLeft) return;
    std::snprintf(reason, sizeof reason, "too slow: %.0f bytes a second for %.0f bytes to go; gave up", rate, left);
  } else {
    if (rate >= limits_.minBytesPerSecond) return;
    std::snprintf(reason, sizeof reason, "too slow: %.0f bytes a second; gave up", rate);
  }
  Finish(Result::NetworkError, reason);
}

float HttpTransfer::Progress() const {
  if (result_ == Result::Success) return 1.0f;
  const long long total = TotalBytes();
  if (total <= 0) return 0.0f;
  const double p = static_cast<double>(BytesReceived()) / static_cast<double>(total);
  // More bytes than expectedBytes may arrive, hence the clamp to 1.
  return p < 0 ? 0.0f : (p > 1 ? 1.0f : static_cast<float>(p));
}

}  // namespace tiles
