// BundleServer: the built level bundles over HTTP on 127.0.0.1, in this process, answering
// each bundle asked of it as told, with the faults a phone meets: 404, 5xx, a dropped
// connection, a body that is not a bundle, pieces with pauses, stalls and a trickle. With
// `withCatalogue` it serves the signed catalogue and the covers it names as they are built.
// Each request of a bundle is counted by name.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The server's library stays in the source: its system headers define names (STATUS) that
// the game's headers use.
namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tiles::testing {

// What the server answers for the next bundle asked of it.
enum class Serve {
  Bundle,
  Slowly,         // in twentieths, 4 ms apart, so a frame sees the transfer part-way
  NotFound,
  ServerError,    // 503
  Drop,           // the connection goes after the first 1000 bytes
  NotABundle,
  Stall,          // past the half, 300 ms between pieces
  StallThenDrop,  // past the half, 300 ms, then the connection goes
  Trickle,        // a byte every half second: never silent long enough to stall
};

class BundleServer {
 public:
  explicit BundleServer(bool withCatalogue = false);
  ~BundleServer();
  BundleServer(const BundleServer&) = delete;
  BundleServer& operator=(const BundleServer&) = delete;
  void Stop();

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void Set(Serve how) { serve_ = how; }
  int Requests(const std::string& name);
  int AllRequests();
  // The bundle as built (empty when there is none), the bytes a saved bundle must hold.
  const std::string& Bundle(const std::string& name);

 private:
  void Answer(const httplib::Request& req, httplib::Response& res);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<Serve> serve_{Serve::Bundle};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::string> bundles_;
};

}  // namespace tiles::testing
