// The SoundFont's instruments play in tune (recorded instruments: within 10 cents), start on the
// block nearest the sample asked for, or are heard there when on time, fade soon after the note
// is let go, and keep to their side of the stereo field; a ducked channel has a stem of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/GeneralMidi.h"
#include "lib/OnsetDetector.h"
#include "lib/SoundFontRenderer.h"

namespace tiles {
namespace {

constexpr double kRate = SoundFontRenderer::kSampleRate;

std::vector<float> Channel(const std::vector<float>& stereo, int side) {
  std::vector<float> mono;
  for (size_t i = static_cast<size_t>(side); i < stereo.size(); i += 2) mono.push_back(stereo[i]);
  return mono;
}

SoundFontRenderer::Stems Play(const char* instrument, int key, double on, double hold, double pan = 0,
                              bool ducked = false, bool onTime = false) {
  SoundFontRenderer::Stems stems;
  std::string error;
  const SoundFontRenderer::Channel channel{*GeneralMidi::Find(instrument), pan, 1.0, 0.0, ducked};
  const SoundFontRenderer::Note note{std::llround(on * kRate), std::llround((on + hold) * kRate), 0, key, 100, onTime};
  EXPECT_TRUE(SoundFontRenderer::Render(TILES_SOUNDFONT, {channel}, {note}, std::llround((on + hold + 2) * kRate),
                                        stems, error))
      << error;
  return stems;
}

// The period of the sound in [from, from + length), by the autocorrelation peak nearest the
// expected period, refined between samples by a parabola.
double MeasuredFrequency(const std::vector<float>& track, double from, double length, double expected) {
  const size_t first = static_cast<size_t>(from * kRate), count = static_cast<size_t>(length * kRate);
  const auto correlation = [&](size_t lag) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += track[i] * track[i + lag];
    return sum;
  };
  const size_t low = static_cast<size_t>(kRate / expected * 0.9), high = static_cast<size_t>(kRate / expected * 1.1) + 1;
  size_t best = low;
  for (size_t lag = low; lag <= high; ++lag) {
    if (correlation(lag) > correlation(best)) best = lag;
  }
  const double a = correlation(best - 1), b = correlation(best), c = correlation(best + 1);
  const double shift = 0.5 * (a - c) / (a - 2 * b + c);
  return kRate / (static_cast<double>(best) + shift);
}

double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

double Peak(const std::vector<float>& track, size_t from, size_t to) {
  double peak = 0;
  for (size_t i = from; i < std::min(to, track.size()); ++i) peak = std::max(peak, static_cast<double>(std::fabs(track[i])));
  return peak;
}

TEST(SoundFontTest, TheLeadInstrumentsPlayInTuneAcrossTheRange) {
  const std::vector<int> keys = {45, 57, 60, 69, 76, 84};
  for (const char* instrument : {"acoustic-grand-piano", "orchestral-harp", "acoustic-guitar-nylon"}) {
    // One song of the keys two seconds apart, so the SoundFont is loaded once.
    std::vector<SoundFontRenderer::Note> notes;
    for (size_t i = 0; i < keys.size(); ++i) {
      notes.push_back({std::llround(2.0 * i * kRate), std::llround((2.0 * i + 1) * kRate), 0, keys[i], 100});
    }
    SoundFontRenderer::Stems stems;
    std::string error;
    ASSERT_TRUE(SoundFontRenderer::Render(TILES_SOUNDFONT, {{*GeneralMidi::Find(instrument), 0, 1, 0, false}}, notes,
                                          std::llround(2.0 * keys.size() * kRate), stems, error))
        << error;
    const std::vector<float> left = Channel(stems.plain, 0);
    for (size_t i = 0; i < keys.size(); ++i) {
      const double f = 440.0 * std::pow(2.0, (keys[i] - 69) / 12.0);
      EXPECT_NEAR(Cents(MeasuredFrequency(left, 2.0 * i + 0.2, 0.2, f), f), 0.0, 10.0) << instrument << " " << keys[i];
    }
  }
}

TEST(SoundFontTest, NotesStartOnTheirBlockAndFadeAfterTheirHold) {
  for (const char* instrument : {"acoustic-grand-piano", "orchestral-harp", "synth-bass-1", "lead-2-sawtooth"}) {
    const double on = 0.5;  // sample 22050, between two blocks: played from the nearer, 22080
    const std::vector<float> left = Channel(Play(instrument, 64, on, 0.3).plain, 0);
    const size_t start = 22080;
    const double attack = Peak(left, start, start + 2205);
    EXPECT_LT(Peak(left, 0, start), 1e-6) << instrument;
    EXPECT_GT(Peak(left, start, start + 441), 0.01) << instrument << " is not sounding 10 ms after its start";
    EXPECT_LT(Peak(left, start + static_cast<size_t>(1.8 * kRate), left.size()), 0.05 * attack)
        << instrument << " still sounds 1.5 s after its hold";
  }
}

// A nylon guitar's sample is silent for its first 7 ms: on time, its pluck is heard (by the
// onset detector the songs are placed by) on the block it was asked for, not 7 ms late.
TEST(SoundFontTest, AnOnTimeNoteIsHeardOnItsTimeNotWhenItsSampleStarts) {
  const auto heard = [](const SoundFontRenderer::Stems& stems) {
    std::vector<float> mono(stems.plain.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stems.plain[2 * i] + stems.plain[2 * i + 1]);
    const std::vector<int64_t> onsets = OnsetDetector::Find(mono, SoundFontRenderer::kSampleRate);
    return onsets.empty() ? 1e9 : static_cast<double>(onsets.front()) / kRate;
  };
  const double on = 22080 / kRate;
  const double late = heard(Play("acoustic-guitar-nylon", 64, on, 0.3)) - on;
  const double onTime = heard(Play("acoustic-guitar-nylon", 64, on, 0.3, 0, false, true)) - on;
  EXPECT_GT(late, 0.004);
  EXPECT_LT(std::fabs(onTime), 0.0008);
}

TEST(SoundFontTest, PanPlacesTheInstrumentAndADuckedChannelHasItsOwnStem) {
  const SoundFontRenderer::Stems left = Play("acoustic-guitar-nylon", 60, 0.1, 0.5, -1.0);
  EXPECT_GT(Peak(Channel(left.plain, 0), 0, left.plain.size()), 10 * Peak(Channel(left.plain, 1), 0, left.plain.size()));
  const SoundFontRenderer::Stems ducked = Play("pad-2-warm", 60, 0.1, 0.5, 0.0, true);
  // Only the room (the preset's own reverb) is left on the plain stem.
  EXPECT_GT(Peak(ducked.ducked, 0, ducked.ducked.size()), 0.01);
  EXPECT_LT(Peak(ducked.plain, 0, ducked.plain.size()), 0.2 * Peak(ducked.ducked, 0, ducked.ducked.size()));
}

TEST(SoundFontTest, AMissingSoundFontOrPresetIsNamed) {
  SoundFontRenderer::Stems stems;
  std::string error;
  const SoundFontRenderer::Channel piano{*GeneralMidi::Find("acoustic-grand-piano"), 0, 1, 0, false};
  EXPECT_FALSE(SoundFontRenderer::Render("/nonexistent/font.sf2", {piano}, {}, 64, stems, error));
  EXPECT_NE(error.find("/nonexistent/font.sf2"), std::string::npos) << error;
  const SoundFontRenderer::Channel missing{{GeneralMidi::kDrumBank, 99}, 0, 1, 0, false};
  EXPECT_FALSE(SoundFontRenderer::Render(TILES_SOUNDFONT, {missing}, {}, 64, stems, error));
  EXPECT_NE(error.find("program 99"), std::string::npos) << error;
}

TEST(GeneralMidiTest, NamesAndProgramsGoBothWays) {
  for (int number = 0; number < 128; ++number) {
    const auto found = GeneralMidi::Find(GeneralMidi::Name({0, number}));
    ASSERT_TRUE(found.has_value()) << number;
    EXPECT_EQ(found->number, number);
    EXPECT_FALSE(found->drums());
  }
  EXPECT_EQ(GeneralMidi::Find("orchestral-harp")->number, 46);
  EXPECT_TRUE(GeneralMidi::Find("electronic-kit")->drums());
  EXPECT_EQ(GeneralMidi::Find("electronic-kit")->number, 24);
  EXPECT_FALSE(GeneralMidi::Find("Acoustic Grand Piano").has_value());
}

}  // namespace
}  // namespace tiles
