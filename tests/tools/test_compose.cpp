// The song a source composes to: every tile's note starts when the tile reaches the tap line.
// The song is written as OGG Vorbis, decoded again, and its note onsets are found in the sound
// itself, by this file's spectral flux and by the outside detector the composer places the notes
// by (OnsetDetector, aubio's), and compared with the times the play field gives the chart's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/OnsetDetector.h"
#include "lib/SongFile.h"
#include "lib/SongSynth.h"
#include "platform/audio/AudioDecoder.h"

namespace tiles {
namespace {

constexpr double kTolerance = 0.005;  // seconds: every tile's onset is found within 5 ms of its time

// Plain, repeated, double, held and short tiles, and a rest, with no accompaniment, so every
// onset in the song belongs to a tile.
std::string MelodySource(const std::string& sound) {
  return "title: Test\nsinger: Tester\ntempo: 120\nrow: 1/2\nstatus: none\nstart: classic\n"
         "sound: " + sound + "\nprices: 0 1 2 3\nplay: A A+7\n"
         "[A]\n"
         "C4:1 C4 G4 G4 | A4:1/2 B4 C5:1 G4:2_ | -:1 E4+C5:1 F4 D4:1/2 E4 | C4:3_ G3:1\n";
}

struct Song {
  std::vector<float> mono;  // decoded from the OGG file
  int sampleRate = 0;
  double peak = 0, rms = 0;  // of the two channels
};

// The song as compose writes it, decoded again; `shift` seconds of silence put in front of it
// stand for a song out of step with its chart.
Song ComposeAndDecode(const LevelSource& source, const LevelChart& chart, const std::string& path,
                      double shift = 0) {
  std::string error;
  std::vector<float> samples;
  EXPECT_TRUE(SongSynth::Render(source, chart, TILES_SOUNDFONT, samples, error)) << error;
  samples.insert(samples.begin(), static_cast<size_t>(std::lround(shift * SongSynth::kSampleRate)) * 2, 0.0f);
  EXPECT_TRUE(SongFile::Write(path, std::move(samples), error)) << error;
  auto decoder = AudioDecoder::OpenFile(path, error);
  EXPECT_NE(decoder, nullptr) << error;
  Song song;
  if (!decoder) return song;
  song.sampleRate = decoder->sampleRate();
  std::vector<int16_t> block(4096 * static_cast<size_t>(decoder->channels()));
  double energy = 0;
  for (int64_t got; (got = decoder->Read(block.data(), 4096)) > 0;) {
    for (int64_t i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < decoder->channels(); ++c) {
        const double sample = block[i * decoder->channels() + c] / 32768.0;
        song.peak = std::max(song.peak, std::fabs(sample));
        energy += sample * sample;
        sum += block[i * decoder->channels() + c];
      }
      song.mono.push_back(sum / (32768.0f * decoder->channels()));
    }
  }
  song.rms = std::sqrt(energy / std::max<double>(1.0, 2.0 * song.mono.size()));
  return song;
}

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Onsets by spectral flux: how much the (log-compressed) spectrum grows from one step to the
// next, summed over the bins that grow (12 ms windows, 1 ms apart). A new note raises its own
// partials even under a loud accompaniment. An onset is a peak of the flux that stands out from
// its surroundings; its time is the centre of the window in which the rise is steepest, and
// kFluxLead after it: the steepest rise comes as the attack enters the window, a few milliseconds
// before the note is heard (by the outside detector, which the composer places the notes by:
// on the melody below, 4.6 to 7.9 ms before, 6.2 ms at the median).
constexpr double kFluxLead = 0.006;  // seconds
std::vector<double> Onsets(const Song& song) {
  constexpr size_t kWindow = 512, kHop = 44;
  const size_t lowBin = 150 * kWindow / song.sampleRate, highBin = 10000 * kWindow / song.sampleRate;
  std::vector<double> window(kWindow), flux, previous(kWindow / 2, 0.0);
  for (size_t i = 0; i < kWindow; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kWindow);
  std::vector<std::complex<double>> frame(kWindow);
  for (size_t start = 0; start + kWindow < song.mono.size(); start += kHop) {
    for (size_t i = 0; i < kWindow; ++i) frame[i] = song.mono[start + i] * window[i];
    Fft(frame);
    double rise = 0;
    for (size_t k = lowBin; k < highBin; ++k) {
      const double level = std::log1p(100.0 * std::abs(frame[k]));
      rise += std::max(0.0, level - previous[k]);
      previous[k] = level;
    }
    flux.push_back(rise);
  }
  double loudest = 0;
  for (double f : flux) loudest = std::max(loudest, f);
  std::vector<double> onsets;
  const size_t near = 24, around = 100;  // 24 ms and 100 ms in steps
  for (size_t f = around; f + around < flux.size(); ++f) {
    double mean = 0;
    bool peak = true;
    for (size_t j = f - around; j <= f + around; ++j) {
      mean += flux[j] / (2 * around + 1);
      if (j + near >= f && j <= f + near && flux[j] > flux[f]) peak = false;
    }
    if (peak && flux[f] > 1.5 * mean + 0.05 * loudest) {
      onsets.push_back(static_cast<double>(f * kHop + kWindow / 2) / song.sampleRate + kFluxLead);
    }
  }
  return onsets;
}

double Nearest(const std::vector<double>& times, double t) {
  double best = 1e9;
  for (double x : times) best = std::min(best, std::fabs(x - t));
  return best;
}

std::vector<double> EntryTimes(const LevelChart& chart, float timesong) {
  std::vector<double> times;
  for (size_t k = 0; k < chart.entries.size(); ++k) times.push_back(chart.EntrySongTime(k, timesong));
  return times;
}

// Seconds from each time to the onset the outside detector hears nearest it.
std::vector<double> HeardOffsets(const Song& song, const std::vector<double>& times) {
  const std::vector<int64_t> onsets = OnsetDetector::Find(song.mono, song.sampleRate);
  std::vector<double> offsets;
  for (double t : times) offsets.push_back(OnsetDetector::Offset(onsets, song.sampleRate, t));
  return offsets;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class ComposeTimingTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ComposeTimingTest, EveryTileSoundsWhenItReachesTheTapLineAndNothingElseDoes) {
  std::string error;
  LevelSource source;
  ASSERT_TRUE(LevelSource::Parse("test.level", MelodySource(GetParam()), source, error)) << error;
  const LevelChart composed = LevelChart::FromSource(source);
  // The times come from the chart text as the game reads it, and the song time of the catalogue.
  LevelChart chart;
  ASSERT_TRUE(LevelChart::Parse("level_test", composed.ToJson(), chart, error)) << error;
  const std::vector<double> expected = EntryTimes(chart, composed.timesong);

  testing::TempDir dir;
  const Song song = ComposeAndDecode(source, composed, dir / "song.ogg");
  ASSERT_EQ(song.sampleRate, SongSynth::kSampleRate);
  const std::vector<double> found = Onsets(song);

  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_LT(Nearest(found, expected[k]), kTolerance) << "entry " << k << " at " << expected[k] << " s";
  }
  for (double t : found) EXPECT_LT(Nearest(expected, t), kTolerance) << "a note at " << t << " s has no tile";
  // As the outside detector hears it: the median tile within 1 ms, every tile within 5 ms.
  const std::vector<double> heard = HeardOffsets(song, expected);
  EXPECT_LT(std::fabs(Median(heard)), 0.001);
  for (size_t k = 0; k < heard.size(); ++k) {
    EXPECT_LT(std::fabs(heard[k]), kTolerance) << "heard: entry " << k << " at " << expected[k] << " s";
  }
  // The first tile is heard 0.1 s after the scroll would put startpos 0 on the line.
  EXPECT_NEAR(expected.front(), 0.1 + composed.timesong * 2 / chart.entries.back().startpos, 1e-6);
  EXPECT_GT(song.mono.size() / static_cast<double>(song.sampleRate), expected.back() + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Sounds, ComposeTimingTest, ::testing::Values("piano", "pluck"),
                         [](const auto& info) { return std::string(info.param); });

// The checks above catch a song out of step: 15 ms late, no tile's note is found on time by either.
TEST(ComposeTimingCheck, ASongFifteenMillisecondsLateMissesEveryTile) {
  std::string error;
  LevelSource source;
  ASSERT_TRUE(LevelSource::Parse("test.level", MelodySource("piano"), source, error)) << error;
  const LevelChart chart = LevelChart::FromSource(source);
  testing::TempDir dir;
  const Song song = ComposeAndDecode(source, chart, dir / "song.ogg", 0.015);
  const std::vector<double> found = Onsets(song);
  const std::vector<double> expected = EntryTimes(chart, chart.timesong);
  const std::vector<double> heard = HeardOffsets(song, expected);
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_GE(Nearest(found, expected[k]), kTolerance) << "entry " << k << " at " << expected[k] << " s";
    EXPECT_GE(std::fabs(heard[k]), kTolerance) << "heard: entry " << k << " at " << expected[k] << " s";
  }
}

// A shipped level with its accompaniment and the beat of the EDM style: every tile still has
// its onset on time (the accompaniment adds onsets of its own between the tiles), and the song is
// mastered to -14 dB RMS without a clipped sample.
TEST(ComposeShippedLevel, TilesOfTheBuiltInLevelAndOfAnEdmLevelSoundOnTimeAndDoNotClip) {
  for (const char* name : {"01-ode-to-joy.level", "17-hall-of-the-mountain-king.level"}) {
    std::string error;
    LevelSource source;
    ASSERT_TRUE(LevelSource::Load(std::string(TILES_SOURCE_DIR) + "/content/levels/" + name, source, error))
        << error;
    const LevelChart chart = LevelChart::FromSource(source);
    testing::TempDir dir;
    const Song song = ComposeAndDecode(source, chart, dir / "song.ogg");
    const std::vector<double> found = Onsets(song);
    const std::vector<double> expected = EntryTimes(chart, chart.timesong);
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_LT(Nearest(found, expected[k]), kTolerance) << name << ": entry " << k << " at " << expected[k] << " s";
    }
    EXPECT_NEAR(20 * std::log10(song.rms), -14.0, 0.5) << name;
    EXPECT_LT(song.peak, 0.99) << name;
  }
}

// A square wave mastered to just under full scale comes out of the Vorbis encoder with peaks
// above it; the song file turns it down until no decoded sample clips, and no further.
TEST(SongFileTest, AWrittenSongNeverClipsOnceDecoded) {
  std::vector<float> square(2 * SongSynth::kSampleRate * 2);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 2 / 50) % 2 ? 0.97f : -0.97f;
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(SongFile::Write(dir / "square.ogg", square, error)) << error;
  auto decoder = AudioDecoder::OpenFile(dir / "square.ogg", error);
  ASSERT_NE(decoder, nullptr) << error;
  std::vector<int16_t> block(4096 * 2);
  int peak = 0;
  for (int64_t got; (got = decoder->Read(block.data(), 4096)) > 0;) {
    for (int64_t i = 0; i < got * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(block[i])));
  }
  EXPECT_LT(peak, 32440);
  EXPECT_GT(peak, 0.7 * 32768);  // turned down by steps of 0.7 dB, not to silence
}

}  // namespace
}  // namespace tiles
