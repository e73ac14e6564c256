// The instruments play in tune, start their attack on the sample asked for, and stop sounding
// soon after the note is let go.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Instruments.h"

namespace tiles {
namespace {

// Each voice writes into a fresh in-memory track at one value per sample, and the tests judge it
// by those numbers alone. Tuning is measured by comparing the track with itself shifted by about
// one period and stated in cents. Timing is checked from peak levels in three stretches: before
// the start, just after it, and well after the hold.
constexpr double kRate = Instruments::kSampleRate;

// The period of the sound in [from, from + length), by the autocorrelation peak nearest the
// expected period, refined between samples by a parabola.
double MeasuredFrequency(const Instruments::Track& track, double from, double length, double expected) {
  const size_t first = static_cast<size_t>(from * kRate), count = static_cast<size_t>(length * kRate);
  const auto correlation = [&](size_t lag) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += track[i] * track[i + lag];
    return sum;
  };
  // The lag range stays within about a tenth of the expected period because a shift of two periods
  // matches as well as one. For 440 Hz at 44,100 samples a second the period is 100.2, so lags 90
  // to 111 are tried.
  const size_t low = static_cast<size_t>(kRate / expected * 0.9), high = static_cast<size_t>(kRate / expected * 1.1) + 1;
  size_t best = low;
  for (size_t lag = low; lag <= high; ++lag) {
    if (correlation(lag) > correlation(best)) best = lag;
  }
  const double a = correlation(best - 1), b = correlation(best), c = correlation(best + 1);
  // Whole lags are too coarse: near 1047 Hz a period is 42 samples, and one sample is about 40
  // cents. With a=1, b=4, c=3 the shift is 0.25, towards the larger neighbour.
  const double shift = 0.5 * (a - c) / (a - 2 * b + c);
  return kRate / (static_cast<double>(best) + shift);
}

double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

TEST(InstrumentsTest, PianoAndPluckPlayInTuneAcrossTheRange) {
  for (int midi : {45, 57, 60, 69, 76, 84}) {
    const double f = Instruments::Frequency(midi);
    Instruments::Track piano, pluck;
    Instruments::Piano(piano, 0.0, midi, 0.8f, 1.0);
    Instruments::Pluck(pluck, 0.0, midi, 0.8f, 1.0, 0.5f, 7u);
    EXPECT_NEAR(Cents(MeasuredFrequency(piano, 0.2, 0.2, f), f), 0.0, 3.0) << "piano " << midi;
    EXPECT_NEAR(Cents(MeasuredFrequency(pluck, 0.2, 0.2, f), f), 0.0, 3.0) << "pluck " << midi;
  }
  // The loop compares against Frequency itself, so this pins the scale to a fixed pitch.
  EXPECT_DOUBLE_EQ(Instruments::Frequency(69), 440.0);
}

TEST(InstrumentsTest, VoicesStartOnTheirSampleAndFadeAfterTheirHold) {
  using Voice = void (*)(Instruments::Track&, double);
  const std::vector<std::pair<const char*, Voice>> voices = {
      {"piano", [](Instruments::Track& t, double s) { Instruments::Piano(t, s, 64, 0.8f, 0.3); }},
      {"pluck", [](Instruments::Track& t, double s) { Instruments::Pluck(t, s, 64, 0.8f, 0.3, 0.5f, 3u); }},
      {"bass", [](Instruments::Track& t, double s) { Instruments::Bass(t, s, 40, 0.8f, 0.3); }},
      {"kick", [](Instruments::Track& t, double s) { Instruments::Kick(t, s, 0.8f); }},
  };
  for (const auto& [name, play] : voices) {
    Instruments::Track track;
    play(track, 0.5);
    const size_t start = static_cast<size_t>(0.5 * kRate);
    double before = 0, attack = 0, late = 0;
    for (size_t i = 0; i < start; ++i) before = std::max(before, static_cast<double>(std::fabs(track[i])));
    for (size_t i = start; i < start + 441; ++i) attack = std::max(attack, static_cast<double>(std::fabs(track[i])));
    // 0.8 s is the 0.3 s hold plus 0.5 s; a track that ends sooner leaves late at 0 and passes.
    for (size_t i = start + static_cast<size_t>(0.8 * kRate); i < track.size(); ++i) {
      late = std::max(late, static_cast<double>(std::fabs(track[i])));
    }
    EXPECT_EQ(before, 0.0) << name;
    EXPECT_GT(attack, 0.05) << name << " is not sounding 10 ms after its start";
    EXPECT_LT(late, 0.01 * attack + 1e-4) << name << " still sounds 0.5 s after its hold";
  }
}

}  // namespace
}  // namespace tiles
