/*
 * Serves named byte strings over HTTP from threads of its own, and misbehaves on request. An
 * acceptor thread hands each connection to a worker, which reads one request head, answers it and
 * closes the socket. Files, faults and the request log are shared with the test's thread under one
 * mutex, and an answer works on copies, so a slow send holds no lock. Every wait is short and
 * looks at the stop flag again, which lets Stop join all threads.
 */
#include "support/StaticHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace tiles::testing {
namespace {

// The value of the first header called `name`, compared without regard to case and trimmed of
// spaces and the line's trailing carriage return; empty when the header is absent, so callers
// can't tell absent from blank.
std::string HeaderOf(const std::string& head, const std::string& name) {
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() <= name.size() + 1 || line[name.size()] != ':') continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = std::tolower(line[i]) == std::tolower(name[i]);
    if (!same) continue;
    std::string value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return "";
}

// One send may take only part of the data, so it repeats until all is handed over. MSG_NOSIGNAL
// turns a client that has hung up into a false return; without it SIGPIPE could end the whole test
// process.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

StaticHost::StaticHost() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port stays zero, so the system picks a free one and hosts can run side by side;
  // getsockname below reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    while (!stopping_) {
      // Waits at most 20 ms at a time, since a blocking accept would never notice stopping_.
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  });
}

StaticHost::~StaticHost() { Stop(); }

void StaticHost::Stop() {
  // The exchange lets only the first call through, so the destructor may follow an explicit Stop
  // without joining twice.
  if (stopping_.exchange(true)) return;
  // The acceptor is joined first because it is what adds to workers_; after that the list can be
  // walked without the lock.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  ::close(listener_);
}

void StaticHost::Put(const std::string& name, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[name] = bytes;
}

void StaticHost::Remove(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.erase(name);
}

void StaticHost::PutDir(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Put(entry.path().filename().string(), bytes.str());
  }
}

void StaticHost::Set(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
}

// Quoted, as HTTP wants an ETag: size and hash of the bytes in hex, so the same bytes put again
// keep their tag. Takes the mutex itself and must not be called with it held.
std::string StaticHost::ETagOf(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(name);
  if (it == files_.end()) return "";
  char tag[40];
  std::snprintf(tag, sizeof tag, "\"%zx-%zx\"", it->second.size(), std::hash<std::string>{}(it->second));
  return tag;
}

std::vector<StaticHost::Seen> StaticHost::Requests(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Seen> out;
  for (const Seen& s : seen_) {
    if (path.empty() || s.path == path) out.push_back(s);
  }
  return out;
}

std::string StaticHost::Gzip(const std::string& bytes) {
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead of
  // its own.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // Sized for the worst case, so the single deflate call with Z_FINISH can complete; the string is
  // then cut to what was written.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void StaticHost::Serve(int fd) {
  std::string head;
  char buffer[4096];
  // A head may arrive in pieces, so it gathers until the blank line that ends it. A client that
  // leaves early, or a stop, gets no answer.
  while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  if (head.find("\r\n\r\n") != std::string::npos) Answer(fd, head);
  ::close(fd);
}

void StaticHost::Answer(int fd, const std::string& head) {
  Seen seen;
  // Skips the space and the leading slash: "GET /level_5 HTTP/1.1" gives "level_5", the form in
  // which Put names files.
  const size_t pathStart = head.find(' ') + 2;
  seen.path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
  seen.range = HeaderOf(head, "Range");
  seen.ifRange = HeaderOf(head, "If-Range");
  seen.ifNoneMatch = HeaderOf(head, "If-None-Match");
  seen.acceptEncoding = HeaderOf(head, "Accept-Encoding");
  std::string body, etag;
  Faults faults;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    faults = faults_;
    if (const auto it = files_.find(seen.path); it != files_.end()) {
      body = it->second;
      found = true;
    }
  }
  // Outside the block above because ETagOf locks the same mutex, which is not recursive.
  if (found) etag = ETagOf(seen.path);
  std::string headers = "Connection: close\r\nContent-Type: application/octet-stream\r\n";
  size_t from = 0;
  if (!found) {
    seen.status = 404;
    body = "not here";
  } else if (!seen.ifNoneMatch.empty() && seen.ifNoneMatch == etag) {
    seen.status = 304;
    body.clear();
  } else {
    seen.status = 200;
    headers += "ETag: " + etag + "\r\nAccept-Ranges: bytes\r\n";
    unsigned long long start = 0;
    // Only the start of the range is read; the answer runs to the end of the file. A start at or
    // past the end, or an If-Range with another tag, falls back to the whole file with 200.
    const bool ranged = !faults.ignoreRanges && std::sscanf(seen.range.c_str(), "bytes=%llu-", &start) == 1 &&
                        (seen.ifRange.empty() || seen.ifRange == etag) && start < body.size();
    if (ranged) {
      seen.status = 206;
      from = start;
      // For 1000 bytes and "bytes=400-" this says "bytes 400-999/1000", the last position being
      // inclusive, and 600 bytes follow.
      headers += "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(body.size() - 1) + "/" +
                 std::to_string(body.size()) + "\r\n";
    }
  }
  std::string sent = body.substr(from);
  const bool gzip = seen.status == 200 && (faults.gzipUnasked || seen.acceptEncoding.find("gzip") != std::string::npos);
  if (seen.status == 206 && faults.gzipRanges) {
    const std::string whole = Gzip(body);
    // The second half of the compressed whole, which can't be unpacked on its own, while
    // Content-Range still counts plain bytes.
    sent = whole.substr(whole.size() / 2);
    headers += "Content-Encoding: gzip\r\n";
  } else if (gzip) {
    sent = Gzip(sent);
    headers += "Content-Encoding: gzip\r\n";
  }
  {
    // Logged before anything is sent, so a test that has received an answer finds its request in
    // the log.
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(seen);
  }
  const char* reason = seen.status == 200 ? "OK" : seen.status == 206 ? "Partial Content" : seen.status == 304 ? "Not Modified" : "Not Found";
  const std::string top = "HTTP/1.1 " + std::to_string(seen.status) + " " + reason + "\r\n" + headers +
                          "Content-Length: " + std::to_string(sent.size()) + "\r\n\r\n";
  if (!SendAll(fd, top.data(), top.size())) return;
  size_t end = sent.size();
  // Content-Length above still gives the full size, so the client can see the body is short: at
  // 0.5, 1000 are promised and 500 sent. Ranged answers are left whole, which lets a resumed
  // download finish.
  if (faults.cutAt > 0 && seen.status == 200) end = static_cast<size_t>(static_cast<double>(end) * faults.cutAt);
  if (!faults.trickle) {
    SendAll(fd, sent.data(), end);
    return;
  }
  for (size_t i = 0; i < end && !stopping_; ++i) {
    if (!SendAll(fd, sent.data() + i, 1)) return;
    // 25 naps of 20 ms make the half second between bytes, split up so that Stop isn't held back.
    for (int wait = 0; wait < 25 && !stopping_; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace tiles::testing
