/*
 * Serves files from the build's content folder on a thread of its own while the test's thread
 * steers it. A request for a level bundle is counted, its bytes come from a cache filled on first
 * use, and the reply is then shaped by the mode last set. Counters and cache are shared with the
 * caller under one mutex; the mode and the stopping flag are atomics. The server can be stopped
 * early, or the destructor does it.
 */
#include "support/BundleServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace tiles::testing {
namespace {

// A file that can't be opened gives an empty string, which both handlers take as missing and
// answer with 404.
std::string ContentFile(const std::string& name) {
  std::ifstream in(std::string(TILES_BINARY_DIR) + "/content/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

BundleServer::BundleServer(bool withCatalogue) : server_(std::make_unique<httplib::Server>()) {
  server_->Get(R"(/(datalevel_\d+))", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
  if (withCatalogue) {
    server_->Get(R"(/(catalogue\.json(\.sig)?|cover_\d+\.(svg|png)))",
                [](const httplib::Request& req, httplib::Response& res) {
                  const std::string body = ContentFile(req.matches[1]);
                  if (body.empty()) res.status = 404;
                  else res.set_content(body, "application/octet-stream");
                });
  }
  // Bound before the thread starts, so the port is already known for Url(). The wait below holds
  // the constructor until the server runs, so a stop can't come before listening has begun.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BundleServer::~BundleServer() { Stop(); }

void BundleServer::Stop() {
  // Raised before the join, so a trickling body ends at its next piece. A second call finds the
  // thread already joined and returns.
  stopping_ = true;
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

int BundleServer::Requests(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_[name];
}

int BundleServer::AllRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& [name, count] : requests_) n += count;
  return n;
}

// The reference stays good after the lock is released: map nodes don't move, and entries are
// neither erased nor rewritten. A missing file is cached as empty too.
const std::string& BundleServer::Bundle(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = bundles_.find(name);
  if (it == bundles_.end()) it = bundles_.emplace(name, ContentFile(name)).first;
  return it->second;
}

void BundleServer::Answer(const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.matches[1];
  {
    // Locked in a scope of its own, because Bundle takes the same non-recursive mutex. Requests
    // that end in an error are counted as well.
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[name];
  }
  const std::string body = Bundle(name);
  if (body.empty()) {
    res.status = 404;
    return;
  }
  using std::chrono::milliseconds;
  switch (serve_.load()) {
    case Serve::Bundle:
      res.set_content(body, "application/octet-stream");
      break;
    case Serve::Slowly:
      // A body of 1000 bytes goes in pieces of 1000 / 20 + 1 = 51: nineteen whole ones, then 31
      // bytes, cut by `length`. The + 1 keeps a piece from being empty when the body is under 20
      // bytes.
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(milliseconds(4));
                                 sink.write(body.data() + offset, std::min<size_t>(length, body.size() / 20 + 1));
                                 return true;
                               });
      break;
    case Serve::NotFound:
      res.status = 404;
      break;
    case Serve::ServerError:
      res.status = 503;
      res.set_content("try later", "text/plain");
      break;
    case Serve::Drop:
      // The full size is announced first, so the client can tell that the body was cut short.
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // the connection goes
                                 sink.write(body.data(), 1000);
                                 return true;
                               });
      break;
    case Serve::NotABundle:
      res.set_content(std::string(5000, 'x'), "application/octet-stream");
      break;
    case Serve::Stall:
    case Serve::StallThenDrop:
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body, drop = serve_ == Serve::StallThenDrop](size_t offset, size_t length,
                                                                            httplib::DataSink& sink) {
                                 if (offset > body.size() / 2) {
                                   std::this_thread::sleep_for(milliseconds(300));
                                   if (drop) return false;
                                 }
                                 sink.write(body.data() + offset, std::min(length, body.size() - offset));
                                 return true;
                               });
      break;
    case Serve::Trickle:
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body, this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The first byte goes at once. The flag is read after the sleep,
                                 // so a stop is noticed within one pause.
                                 if (offset > 0) std::this_thread::sleep_for(milliseconds(500));
                                 return !stopping_ && sink.is_writable() && sink.write(body.data() + offset, 1);
                               });
      break;
  }
}

}  // namespace tiles::testing
