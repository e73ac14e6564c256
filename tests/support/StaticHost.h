// StaticHost: a static file server on 127.0.0.1 for the download tests, written to the
// letter of HTTP/1.1 where the game relies on it and able to break where real servers do.
//
// It serves named files from memory with an ETag (a digest of the bytes), answers
// If-None-Match with 304, continues a "Range: bytes=N-" with 206 when If-Range matches the
// ETag (else the whole file, 200), and compresses with gzip when asked. Faults per host:
// ranges ignored, gzip sent unasked, an answer cut after a share of the file, a byte every
// half second. Every request is logged (path, Range, If-Range, If-None-Match,
// Accept-Encoding). One connection per request ("Connection: close").
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tiles::testing {

class StaticHost {
 public:
  struct Seen {
    std::string path, range, ifRange, ifNoneMatch, acceptEncoding;
    int status = 0;
  };
  struct Faults {
    bool ignoreRanges = false;
    bool gzipUnasked = false;
    bool gzipRanges = false;  // a range answered compressed (a gzip stream cut in the middle)
    double cutAt = 0;    // > 0: the connection goes after this share of the body
    bool trickle = false;
  };

  StaticHost();
  ~StaticHost();
  StaticHost(const StaticHost&) = delete;
  StaticHost& operator=(const StaticHost&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void Put(const std::string& name, const std::string& bytes);
  void Remove(const std::string& name);
  // Every file of `dir`, by its own name.
  void PutDir(const std::string& dir);
  void Set(const Faults& faults);
  std::string ETagOf(const std::string& name);
  std::vector<Seen> Requests(const std::string& path = "");
  void Stop();

  static std::string Gzip(const std::string& bytes);

 private:
  void Serve(int fd);
  void Answer(int fd, const std::string& head);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  Faults faults_;
  std::vector<Seen> seen_;
};

}  // namespace tiles::testing
