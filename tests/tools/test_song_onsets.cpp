// Every song the build ships sounds each tile's note on its tile, as an outside detector hears
// it (aubio's onset detector, OnsetDetector): the song of level 1 in the data dir and those of
// levels 2 to 20 in their bundles, decoded from the OGG files the game plays, against the times
// the play field gives their charts. The median tile is heard within 1 ms of its time and every
// tile within 5 ms. Each case prints its level's figures (docs/content.md lists them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/LevelBundle.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/OnsetDetector.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/io/ContentPackage.h"
#include "support/TempDir.h"

namespace tiles {
namespace {

constexpr double kMedian = 0.001, kWorst = 0.005;  // seconds

std::string SourceOf(int level) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d-", level);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TILES_SOURCE_DIR) + "/content/levels")) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
  }
  return "";
}

// The song file as the game reads it: level 1's from the data dir, the others' out of the bundle.
std::string SongFileOf(int level, const testing::TempDir& dir) {
  if (level == 1) return std::string(TILES_DATA_DIR) + "/sounds/song_1.ogg";
  ContentPackage bundle;
  std::vector<std::uint8_t> song;
  EXPECT_TRUE(bundle.Open(std::string(TILES_CONTENT_DIR) + "/" + LevelBundle::FileName(level))) << bundle.error();
  EXPECT_TRUE(bundle.LoadAudio(LevelBundle::SongName(level), song)) << bundle.error();
  const std::string path = dir / "song.ogg";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "";
  std::fwrite(song.data(), 1, song.size(), file);
  std::fclose(file);
  return path;
}

std::vector<float> DecodeMono(const std::string& path, int& sampleRate) {
  std::string error;
  auto decoder = AudioDecoder::OpenFile(path, error);
  EXPECT_NE(decoder, nullptr) << error;
  std::vector<float> mono;
  if (!decoder) return mono;
  sampleRate = decoder->sampleRate();
  const int channels = decoder->channels();
  std::vector<int16_t> block(4096 * static_cast<size_t>(channels));
  for (int64_t got; (got = decoder->Read(block.data(), 4096)) > 0;) {
    for (int64_t i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += block[i * channels + c];
      mono.push_back(sum / (32768.0f * channels));
    }
  }
  return mono;
}

class SongOnsetsTest : public ::testing::TestWithParam<int> {};

TEST_P(SongOnsetsTest, EveryTileIsHeardOnItsTime) {
  const int level = GetParam();
  std::string error;
  LevelSource source;
  ASSERT_TRUE(LevelSource::Load(SourceOf(level), source, error)) << error;
  const LevelChart chart = LevelChart::FromSource(source);
  testing::TempDir dir;
  int rate = 0;
  const std::vector<float> mono = DecodeMono(SongFileOf(level, dir), rate);
  ASSERT_GT(rate, 0);
  const std::vector<int64_t> onsets = OnsetDetector::Find(mono, rate);

  std::vector<double> offsets;
  for (size_t k = 0; k < chart.entries.size(); ++k) {
    const double time = chart.EntrySongTime(k, chart.timesong);
    offsets.push_back(OnsetDetector::Offset(onsets, rate, time));
    EXPECT_LE(std::fabs(offsets.back()), kWorst) << "level " << level << " entry " << k << " at " << time << " s";
  }
  std::vector<double> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double worst = std::max(-sorted.front(), sorted.back());
  EXPECT_LE(std::fabs(median), kMedian) << "level " << level;
  std::printf("level %d: %zu tiles, median %+.2f ms, worst %.2f ms, within 1 ms %.0f %%\n", level, offsets.size(),
              1000 * median, 1000 * worst,
              100.0 * std::count_if(offsets.begin(), offsets.end(), [](double d) { return std::fabs(d) <= 0.001; }) /
                  offsets.size());
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, SongOnsetsTest, ::testing::Range(1, 21),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace tiles
