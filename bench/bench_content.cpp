// Content runtime: reading the level catalogue, the progress store, and a level download.
//
// Targets: a 1,000-level catalogue read under 10 ms; a store write under 1 ms (median);
// GET + save + open of a 5 MB bundle from 127.0.0.1 under 200 ms.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <chrono>
#include <thread>

#include "content/DataManager.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Files.h"
#include "platform/io/HttpClient.h"
#include "platform/io/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/io/ZipWriter.h"

namespace tiles {
namespace {

// mkdtemp writes the chosen name over the XXXXXX in place, so the pattern has to be a writable
// string. An empty result means no directory was made.
std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tiles-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The fields vary with the id so that the rows are not all alike: id 7 gives speed 67.5, status 1
// and istartedm 1, the comparison printing as 0 or 1.
std::string Catalogue(int levels) {
  std::string text = "{\"Level\": [";
  for (int id = 1; id <= levels; ++id) {
    if (id > 1) text += ",";
    text += "{\"id\": " + std::to_string(id) + ", \"name\": \"Song number " + std::to_string(id) +
            "\", \"singer\": \"Traditional\", \"speed\": " + std::to_string(60 + id % 90) +
            ".5, \"status\": " + std::to_string(id % 3) + ", \"istartedm\": " +
            std::to_string(id % 7 == 0) +
            ", \"price1\": 0, \"price2\": 300, \"price3\": 600, \"price4\": 900}";
  }
  return text + "]}";
}

void BM_ReadCatalogue1000(benchmark::State& state) {
  // Built outside the loop, so the text's making is not timed.
  const std::string text = Catalogue(1000);
  std::vector<InfoDataLevel> levels;
  std::string error;
  for (auto _ : state) {
    if (!DataManager::ReadCatalogue(text, levels, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(levels.data());
  }
  state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_ReadCatalogue1000)->Unit(benchmark::kMillisecond);

// A store on disk in a directory of its own, so each benchmark run starts from an empty file. The
// store is closed before its directory is removed.
struct StoreFixture {
  StoreFixture() : dir(MakeTempDir()) { store.Open(dir + "/progress.sqlite"); }
  ~StoreFixture() {
    store.Close();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  KeyValueStore store;
};

void BM_StoreWrite(benchmark::State& state) {
  StoreFixture f;
  // Fills the store first, so the timed writes go to one that already holds 400 keys.
  for (int i = 0; i < 400; ++i) f.store.SetInt("KEY_LEVEL_MODE" + std::to_string(i) + "_1", 1);
  int value = 0;
  // The value goes up each time, so no write repeats what is already stored.
  for (auto _ : state) f.store.SetInt("KEY_MONEY_GOLD", ++value);
}
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_StoreRead(benchmark::State& state) {
  StoreFixture f;
  for (int i = 0; i < 400; ++i) f.store.SetInt("KEY_LEVEL_MODE" + std::to_string(i) + "_1", 1);
  int i = 0;
  for (auto _ : state) {
    // The index wraps at 400, so each read asks for a key written above; building the key's string
    // is part of the time.
    benchmark::DoNotOptimize(f.store.GetInt("KEY_LEVEL_MODE" + std::to_string(i++ % 400) + "_1"));
  }
}
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A content server on 127.0.0.1 holding one 5 MB bundle; each run downloads it, saves it
// into the private data dir and opens it, taking both assets into memory.
void BM_DownloadSaveOpen5MB(benchmark::State& state) {
  const std::string dir = MakeTempDir();
  Files::SetPrivateDir(dir);
  std::vector<unsigned char> song(5u << 20);
  // A fixed seed gives the same bytes on every run, and random bytes hardly compress, so the
  // bundle stays near 5 MB.
  std::mt19937 random(7);
  for (auto& b : song) b = static_cast<unsigned char>(random());
  const std::string chart = Catalogue(3);  // any text of a few hundred bytes
  const std::string bundlePath = dir + "/served";
  std::string error;
  if (!ZipWriter::WriteFile(bundlePath, {{"level_12", {chart.begin(), chart.end()}, true},
                                         {"song_12", song, false}},
                            error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string bundle;
  Files::ReadTextFile(bundlePath, bundle);
  httplib::Server server;
  // The handler answers from memory and holds the bundle by reference, so the bundle must outlive
  // the server's thread, which is joined below.
  server.Get("/datalevel_12", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(bundle, "application/octet-stream");
  });
  // Bound before the thread starts, so the free port the system picked is known for the URL.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/datalevel_12";

  for (auto _ : state) {
    HttpClient client;
    client.Get(url);
    while (!client.IsDone()) client.Wait(5);
    if (!client.Succeeded() || !Files::WriteAllBytes("datalevel_12", client.Body())) {
      state.SkipWithError("download or save failed");
      // Leaves the loop rather than the function: the server must still be stopped and its thread
      // joined, since destroying a joinable std::thread ends the process.
      break;
    }
    client.Release();
    ContentPackage package;
    std::string text;
    std::vector<std::uint8_t> audio;
    if (!package.Open(Files::PathOf("datalevel_12")) || !package.LoadText("level_12", text) ||
        !package.LoadAudio("song_12", audio)) {
      state.SkipWithError(package.error().c_str());
      break;
    }
    package.Close();
    benchmark::DoNotOptimize(audio.data());
  }
  // Stopping the server makes its listen call return, without which the join would wait forever.
  server.stop();
  thread.join();
  Files::SetPrivateDir("");
  std::filesystem::remove_all(dir);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bundle.size()));
}
// Wall time, because much of a download is spent waiting on the server's thread, which this
// thread's processor time would leave out.
BENCHMARK(BM_DownloadSaveOpen5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tiles

// Written out instead of BENCHMARK_MAIN so that the log's echo is off before any benchmark runs.
int main(int argc, char** argv) {
  tiles::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
