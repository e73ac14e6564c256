// HTTP GET polled once a frame, against a real server on 127.0.0.1 in this process.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "support/TempDir.h"
#include "platform/io/HttpClient.h"
#include "platform/io/HttpTransfer.h"
#include "platform/core/Log.h"
#include "support/StaticHost.h"

namespace tiles {
namespace {

using namespace std::chrono_literals;

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 13 + i / 255);
  return s;
}

// A content server with the faults a phone meets: slow answers, drops, stalls, redirects.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    server.Get("/datalevel_2", [this](const httplib::Request&, httplib::Response& res) {
      // Sent in pieces with pauses, so the poller sees the transfer part-way.
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(5ms);
                                 sink.write(body.data() + offset, std::min<size_t>(length, 64 * 1024));
                                 return true;
                               });
    });
    server.Get("/drop", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // the connection goes
                                 sink.write(body.data(), 1000);
                                 return true;
                               });
    });
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) {
                                   sink.write(body.data(), 100);
                                   return true;
                                 }
                                 while (!stopping) std::this_thread::sleep_for(10ms);
                                 return false;
                               });
    });
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    server.Get("/to-level", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/datalevel_2");
    });
    server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      // No length said first: the size shows only as the bytes come.
      res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        static const std::string piece(64 * 1024, 'z');
        return sink.is_writable() && sink.write(piece.data(), piece.size());
      });
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("try later", "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
    // A stop that comes before the server runs is lost and the join in TearDown never ends.
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  void TearDown() override {
    stopping = true;
    server.stop();
    thread.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // Polls as the game does, once a "frame", until done; records each frame's progress.
  void RunToEnd(HttpClient& client, std::vector<float>* progress = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!client.IsDone() && std::chrono::steady_clock::now() < deadline) {
      if (progress) progress->push_back(client.Progress());
      std::this_thread::sleep_for(2ms);
      client.Poll();
    }
    ASSERT_TRUE(client.IsDone()) << "the request never ended";
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::string body = Pattern(1 << 20);
};

TEST_F(HttpTest, SuccessDeliversTheWholeBodyWithRisingProgress) {
  HttpClient client;
  client.Get(Url("/datalevel_2"));
  std::vector<float> progress;
  RunToEnd(client, &progress);
  ASSERT_TRUE(client.Succeeded()) << client.error();
  EXPECT_EQ(client.StatusCode(), 200);
  EXPECT_EQ(std::string(client.Body().begin(), client.Body().end()), body);
  EXPECT_EQ(client.Progress(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  const bool partWay = std::any_of(progress.begin(), progress.end(),
                                   [](float p) { return p > 0.05f && p < 0.95f; });
  EXPECT_TRUE(partWay) << "no frame saw the transfer part-way";
  client.Release();
  EXPECT_FALSE(client.IsDone());
  EXPECT_TRUE(client.Body().empty());
}

TEST_F(HttpTest, ErrorStatusesAreHttpErrors) {
  for (const char* path : {"/datalevel_404", "/broken"}) {
    SCOPED_TRACE(path);
    HttpClient client;
    client.Get(Url(path));
    RunToEnd(client);
    EXPECT_EQ(client.result(), HttpClient::Result::HttpError);
    EXPECT_GE(client.StatusCode(), 400);
    EXPECT_FALSE(client.Succeeded());
  }
}

TEST_F(HttpTest, DroppedConnectionIsANetworkError) {
  HttpClient client;
  client.Get(Url("/drop"));
  RunToEnd(client);
  EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
  EXPECT_FALSE(client.error().empty());
}

TEST_F(HttpTest, StalledTransferEndsAsANetworkError) {
  HttpClient client;
  client.SetStallSeconds(0.3);
  const auto start = std::chrono::steady_clock::now();
  client.Get(Url("/stall"));
  RunToEnd(client);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
  EXPECT_NE(client.error().find("no data"), std::string::npos) << client.error();
  EXPECT_GE(took, 0.3);
  EXPECT_LT(took, 5.0);
}

TEST_F(HttpTest, NothingButHttpHttpsAndFileIsFetched) {
  // A redirect to another scheme is refused; a redirect within http is followed.
  HttpClient client;
  client.Get(Url("/to-file"));
  RunToEnd(client);
  EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
  EXPECT_TRUE(client.Body().empty());

  client.Get(Url("/to-level"));
  RunToEnd(client);
  EXPECT_TRUE(client.Succeeded()) << client.error();
  EXPECT_EQ(client.Body().size(), body.size());

  for (const char* url : {"ftp://127.0.0.1/datalevel_2", "gopher://x/", "datalevel_2", ""}) {
    SCOPED_TRACE(url);
    client.Get(url);
    EXPECT_TRUE(client.IsDone()) << "refused at once";
    EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
  }
}

TEST_F(HttpTest, FileAddressesReadTheContentDir) {
  testing::TempDir dir;
  testing::WriteFile(dir / "datalevel_7", "bundle bytes");
  HttpClient client;
  client.Get("file://" + dir / "datalevel_7");
  RunToEnd(client);
  ASSERT_TRUE(client.Succeeded()) << client.error();
  EXPECT_EQ(std::string(client.Body().begin(), client.Body().end()), "bundle bytes");

  client.Get("file://" + dir / "datalevel_8");
  RunToEnd(client);
  EXPECT_FALSE(client.Succeeded());
}

TEST_F(HttpTest, BodyOverTheCapIsRefused) {
  HttpClient client;
  client.SetMaxBodyBytes(body.size() - 1);
  client.Get(Url("/datalevel_2"));
  RunToEnd(client);
  EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
  EXPECT_NE(client.error().find("cap"), std::string::npos) << client.error();
}


// The cap holds the moment it is passed, whether or not the server said a length first, and
// for a file:// source of endless bytes too: what was received never passes it.
TEST_F(HttpTest, ABodyIsRefusedAsSoonAsItPassesTheCap) {
  const std::size_t cap = 300 * 1000;
  for (const std::string& url : {Url("/endless"), std::string("file:///dev/zero")}) {
    SCOPED_TRACE(url);
    for (const bool toFile : {false, true}) {
      testing::TempDir dir;
      HttpClient client;
      client.SetMaxBodyBytes(cap);
      HttpClient::Options options;
      if (toFile) options.toFile = dir / "part";
      client.Get(url, options);
      RunToEnd(client);
      EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
      EXPECT_NE(client.error().find("cap"), std::string::npos) << client.error();
      EXPECT_LE(client.BytesReceived(), cap);
      EXPECT_LE(client.Body().capacity(), toFile ? 0 : 2 * cap);
      EXPECT_TRUE(client.Refused());
    }
  }
}

// Against a static host that keeps validators: compressed bodies, cut transfers continued,
// ranges ignored, a version changed in between, conditional requests.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    host.Put("datalevel_3", published);
  }
  void Fetch(HttpClient& client, const HttpClient::Options& options) {
    client.Get(host.Url() + "datalevel_3", options);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!client.IsDone() && std::chrono::steady_clock::now() < deadline) client.Wait(5);
    ASSERT_TRUE(client.IsDone());
  }
  // A first try cut at 90 %: the partial file and the version its bytes are of.
  std::string CutFirstTry() {
    host.Set({.cutAt = 0.9});
    HttpClient client;
    HttpClient::Options options;
    options.toFile = part;
    Fetch(client, options);
    EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
    EXPECT_FALSE(client.Refused());
    // The bytes came compressed: the file holds a decoded prefix of the published file.
    const std::string got = testing::ReadFile(part);
    EXPECT_GT(got.size(), published.size() / 2);
    EXPECT_LT(got.size(), published.size());
    EXPECT_TRUE(got == published.substr(0, got.size()));
    host.Set({});
    return client.validator();
  }

  testing::StaticHost host;
  testing::TempDir dir;
  std::string part = dir / "datalevel_3.part";
  std::string published = Pattern(400 * 1000);
};

TEST_F(HostTest, CompressedBodiesAreAskedForAndDecoded) {
  for (const bool unasked : {false, true}) {
    SCOPED_TRACE(unasked ? "unasked" : "asked");
    host.Set({.gzipUnasked = unasked});
    for (const bool toFile : {false, true}) {
      HttpClient client;
      HttpClient::Options options;
      if (toFile) options.toFile = part;
      Fetch(client, options);
      ASSERT_TRUE(client.Succeeded()) << client.error();
      const std::string got = toFile ? testing::ReadFile(part) : std::string(client.Body().begin(), client.Body().end());
      EXPECT_TRUE(got == published) << got.size();
    }
  }
  EXPECT_NE(host.Requests().front().acceptEncoding.find("gzip"), std::string::npos);
}

// A transfer cut at 90 % tried again with a range of the bytes it lacks and the version they
// are of (If-Range): continued where the server still has that version and takes ranges; sent
// whole, replacing the partial file's bytes, where it ignores ranges or has another version now;
// refused where the range's bytes do not decode, so the partial file is no good to go on from.
enum class Retry { Continued, StartedOver, Refused };

struct ResumeCase {
  const char* name;
  testing::StaticHost::Faults faults;  // of the server at the second try
  bool changed;                        // the server has another version by then
  Retry retry;
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class Resume : public HostTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, ACutTransferTriedAgainAsksForTheRestOfItsVersion) {
  const ResumeCase c = GetParam();
  const std::string version = CutFirstTry();
  ASSERT_EQ(version, host.ETagOf("datalevel_3"));
  const std::size_t kept = testing::ReadFile(part).size();
  const std::string now = c.changed ? Pattern(350 * 1000) + "v2" : published;
  host.Put("datalevel_3", now);
  host.Set(c.faults);
  HttpClient client;
  HttpClient::Options options;
  options.toFile = part;
  options.ifRange = version;
  Fetch(client, options);

  const auto seen = host.Requests("datalevel_3").back();
  EXPECT_EQ(seen.range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(seen.ifRange, version);
  EXPECT_EQ(seen.acceptEncoding, "identity");  // a range of the plain bytes
  if (c.retry == Retry::Refused) {
    EXPECT_EQ(client.result(), HttpClient::Result::NetworkError);
    EXPECT_TRUE(client.Refused()) << client.error();
    return;
  }
  ASSERT_TRUE(client.Succeeded()) << client.error();
  EXPECT_EQ(client.Resumed(), c.retry == Retry::Continued);
  EXPECT_EQ(seen.status, c.retry == Retry::Continued ? 206 : 200);
  EXPECT_TRUE(testing::ReadFile(part) == now);
  EXPECT_EQ(client.validator(), host.ETagOf("datalevel_3"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resume,
    ::testing::Values(ResumeCase{"Continued", {}, false, Retry::Continued},
                      ResumeCase{"RangesIgnored", {.ignoreRanges = true}, false, Retry::StartedOver},
                      ResumeCase{"VersionChanged", {}, true, Retry::StartedOver},
                      ResumeCase{"RangeThatDoesNotDecode", {.gzipRanges = true}, false, Retry::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, AConditionalRequestForAnUnchangedFileIsNotModified) {
  HttpClient client;
  HttpClient::Options options;
  options.ifNoneMatch = host.ETagOf("datalevel_3");
  Fetch(client, options);
  EXPECT_EQ(client.result(), HttpClient::Result::NotModified);
  EXPECT_TRUE(client.Body().empty());
  host.Put("datalevel_3", published + "changed");
  Fetch(client, options);
  ASSERT_TRUE(client.Succeeded());
  EXPECT_EQ(client.Body().size(), published.size() + 7);
}


// The answer's handling both backends share (libcurl's and the browser's fetch), fed by hand
// on a clock the test sets: the pace limits at their edges, and a continued file's progress.
struct PaceCase {
  const char* name;
  long long length;     // the length the answer gave; -1: none
  double bytesPerSecond;
  double seconds;       // how long the bytes come at that rate
  bool givesUp;
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class TransferPace : public ::testing::TestWithParam<PaceCase> {};

HttpTransfer::Answer AnswerOf(long status, const std::string& etag = "", const std::string& contentRange = "") {
  HttpTransfer::Answer answer;
  answer.status = status;
  answer.etag = etag;
  answer.contentRange = contentRange;
  return answer;
}

HttpTransfer::Options ToFile(const std::string& path, const std::string& version) {
  HttpTransfer::Options options;
  options.toFile = path;
  options.ifRange = version;
  return options;
}

TEST_P(TransferPace, EndsOnlyATransferThatCannotFinishInTime) {
  const PaceCase& c = GetParam();
  HttpTransfer transfer;
  transfer.Begin("http://127.0.0.1/datalevel_4", {}, {}, true, 0.0);
  transfer.SetLength(c.length);
  ASSERT_TRUE(transfer.StartBody(AnswerOf(200)));
  const std::string second(static_cast<std::size_t>(c.bytesPerSecond), 'x');
  for (int t = 1; t <= c.seconds && transfer.IsRunning(); ++t) {
    ASSERT_TRUE(transfer.Take(second.data(), second.size(), t));
    transfer.CheckPace(t);
  }
  EXPECT_EQ(transfer.result(), c.givesUp ? HttpTransfer::Result::NetworkError : HttpTransfer::Result::Running)
      << transfer.error();
}

// The defaults: a 10 s window, 300 s at the most for the rest, 512 bytes a second with no
// length.
INSTANTIATE_TEST_SUITE_P(Http, TransferPace, ::testing::Values(
    PaceCase{"RestWithinFiveMinutes", 3'000'000, 11'000, 25, false},
    PaceCase{"RestPastFiveMinutes", 3'000'000, 9'000, 25, true},
    PaceCase{"SlowButTheWindowNotYetOver", 3'000'000, 100, 9, false},
    PaceCase{"NoLengthAboveTheFloor", -1, 600, 25, false},
    PaceCase{"NoLengthBelowTheFloor", -1, 400, 25, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A continued file counts the bytes it held: the progress goes on from there, and the pace
// is of this answer's bytes only.
TEST(HttpTransfer, AContinuedFileCountsItsFirstBytes) {
  testing::TempDir dir;
  const std::string part = dir / "datalevel_4.part";
  testing::WriteFile(part, std::string(600'000, 'a'));
  HttpTransfer transfer;
  transfer.Begin("http://127.0.0.1/datalevel_4", ToFile(part, "\"v1\""), {}, true, 0.0);
  ASSERT_EQ(transfer.askedFrom(), 600'000u);
  transfer.SetLength(400'000);  // the range's length
  ASSERT_TRUE(transfer.StartBody(AnswerOf(206, "\"v1\"", "bytes 600000-999999/1000000")));
  EXPECT_TRUE(transfer.Resumed());
  EXPECT_FLOAT_EQ(transfer.Progress(), 0.6f);
  const std::string rest(200'000, 'b');
  ASSERT_TRUE(transfer.Take(rest.data(), rest.size(), 1.0));
  EXPECT_FLOAT_EQ(transfer.Progress(), 0.8f);
  ASSERT_TRUE(transfer.Take(rest.data(), rest.size(), 2.0));
  transfer.Complete(AnswerOf(206));
  ASSERT_EQ(transfer.result(), HttpTransfer::Result::Success) << transfer.error();
  EXPECT_EQ(testing::ReadFile(part), std::string(600'000, 'a') + std::string(400'000, 'b'));
  // A backend that cannot ask for a range (a file address) starts the file over.
  transfer.Begin("file:///datalevel_4", ToFile(part, "\"v1\""), {}, false, 0.0);
  EXPECT_EQ(transfer.askedFrom(), 0u);
}

// Past the cap with no length said, the backend is told to stop and its failure is named
// for the cap, whatever the backend's own reason.
TEST(HttpTransfer, ABodyPastTheCapNamesTheCap) {
  HttpTransfer transfer;
  HttpTransfer::Limits small;
  small.maxBytes = 1000;
  transfer.Begin("http://127.0.0.1/endless", {}, small, true, 0.0);
  ASSERT_TRUE(transfer.StartBody(AnswerOf(200)));
  const std::string piece(600, 'z');
  ASSERT_TRUE(transfer.Take(piece.data(), piece.size(), 0.1));
  EXPECT_FALSE(transfer.Take(piece.data(), piece.size(), 0.2));
  transfer.Fail(HttpTransfer::Fault::Transport, "Failed writing received data to disk/application");
  EXPECT_TRUE(transfer.Refused());
  EXPECT_NE(transfer.error().find("cap of 1000 bytes"), std::string::npos) << transfer.error();
  EXPECT_EQ(transfer.body().size(), 600u);
}

}  // namespace
}  // namespace tiles
