/*
 * Synthesises piano, plucked string, pad, bass and drum notes and adds them to a track of float
 * samples. Each voice works out its length, gets its stretch of the track from Region, which
 * lengthens the track if needed, and adds to what is there, so notes may overlap and come in any
 * order. Piano and Pluck build the note in a buffer of their own, since Damp multiplies in place
 * and would fade other notes too; the rest shape each sample as they add it. No limit is put on
 * the sum, so levels are left to the caller.
 */
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace tiles {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = Instruments::kSampleRate;

// The samples of `track` from `start` seconds, `count` long; the track grows to hold them.
float* Region(Instruments::Track& track, double start, size_t count) {
  // A negative start is moved to 0. The pointer returned holds only until the track next grows, so
  // each voice finishes with it before another call to Region.
  const size_t first = static_cast<size_t>(std::llround(std::max(0.0, start) * kRate));
  if (track.size() < first + count) track.resize(first + count, 0.0f);
  return track.data() + first;
}

size_t Samples(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate); }

// A small deterministic noise source, so a song renders the same on every build.
class Noise {
 public:
  // The added 1 gives seed 0 a state of 1; from a state of 0 the shifts and XORs in Next would
  // yield 0 for ever.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state to the range -1 to 1: 2147483648, half the range, becomes 0.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// Multiplies the voice by an exponential damper from `hold` seconds on.
void Damp(float* voice, size_t count, double hold, double releaseSeconds) {
  const size_t from = Samples(hold);
  // The gain falls to 1/e every releaseSeconds, so after seven of them it is about 0.0009. A hold
  // beyond the buffer leaves the voice untouched.
  const double step = std::exp(-1.0 / (releaseSeconds * kRate));
  double gain = 1.0;
  for (size_t i = from; i < count; ++i) {
    gain *= step;
    voice[i] *= static_cast<float>(gain);
  }
}

// One-pole low-pass coefficient for a cut-off frequency.
double LowPass(double hz) { return 1.0 - std::exp(-kTwoPi * hz / kRate); }

}  // namespace

double Instruments::Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Sums decaying sine partials, adds the hammer noise, then applies attack, velocity and damper
// before mixing.
void Instruments::Piano(Track& track, double start, int midi, float velocity, double hold) {
  constexpr double kRelease = 0.09;
  const double f = Frequency(midi);
  // Higher notes ring for less time: 3.2 s at 262 Hz, about 2.2 s an octave up, kept within 0.4 to
  // 7 s.
  const double ring = std::clamp(3.2 * std::pow(262.0 / f, 0.55), 0.4, 7.0);
  const size_t count = Samples(std::min(hold, ring * 2.5) + kRelease * 7);
  std::vector<double> voice(count, 0.0);
  // Despite its name, a larger value gives a duller tone, as it sets how fast the partials weaken.
  // At 262 Hz it is 0.55 for velocity 0 and 0.20 for velocity 1, so harder notes keep more
  // overtones.
  const double brightness = (0.55 - 0.35 * velocity) * std::pow(f / 262.0, 0.35);
  for (int p = 1; p <= 16; ++p) {
    // Stiff strings stretch their overtones: partial 10 lies about 0.9% above ten times the
    // fundamental.
    const double fp = p * f * std::sqrt(1.0 + 0.00018 * p * p);
    if (fp > 9000.0) break;
    const double amp = std::pow(p, -1.05) * std::exp(-(p - 1) * brightness);
    if (amp < 0.004) break;
    const double tau = ring / (1.0 + 0.45 * (p - 1));
    // A partial is followed until it has faded by 80 dB.
    const size_t length = std::min(count, Samples(tau * 9.2));
    // Two strings a little apart beat slowly, as a piano's unisons do.
    const double w1 = kTwoPi * fp * 1.0004 / kRate, w2 = kTwoPi * fp * 0.9996 / kRate;
    // Each sine is made by rotating a point through a fixed angle per sample, which saves a sin
    // call in the inner loop. y starts at 0, so the partial starts without a jump.
    const double c1 = std::cos(w1), s1 = std::sin(w1), c2 = std::cos(w2), s2 = std::sin(w2);
    double x1 = 1, y1 = 0, x2 = 1, y2 = 0;
    // The prompt sound fades fast, the aftersound slowly.
    const double fast = std::exp(-1.0 / (0.22 * tau * kRate)), slow = std::exp(-1.0 / (tau * kRate));
    double eFast = 0.55 * amp, eSlow = 0.45 * amp;
    for (size_t i = 0; i < length; ++i) {
      voice[i] += (eFast + eSlow) * (y1 + y2) * 0.5;
      // Both new x values are held back because the y updates still need the old ones.
      const double nx1 = x1 * c1 - y1 * s1, nx2 = x2 * c2 - y2 * s2;
      y1 = y1 * c1 + x1 * s1;
      y2 = y2 * c2 + x2 * s2;
      x1 = nx1;
      x2 = nx2;
      eFast *= fast;
      eSlow *= slow;
    }
  }
  // The hammer's knock: a few milliseconds of soft noise at the very start.
  Noise noise(static_cast<uint32_t>(midi * 7919 + static_cast<int>(start * 1000)));
  const double lp = LowPass(1800.0 + 2500.0 * velocity);
  double knock = 0, env = 0.35;
  const double knockStep = std::exp(-1.0 / (0.003 * kRate));
  for (size_t i = 0; i < std::min(count, Samples(0.03)); ++i) {
    knock += lp * (noise.Next() - knock);
    voice[i] += knock * env;
    env *= knockStep;
  }
  float* out = Region(track, start, count);
  const size_t attack = Samples(0.0015);
  std::vector<float> shaped(count);
  for (size_t i = 0; i < count; ++i) {
    const double rise = i < attack ? static_cast<double>(i) / attack : 1.0;
    shaped[i] = static_cast<float>(voice[i] * rise * velocity);
  }
  Damp(shaped.data(), count, hold, kRelease);
  for (size_t i = 0; i < count; ++i) out[i] += shaped[i];
}

// A Karplus-Strong string: one period of noise circulates in a delay line, losing a little on
// every trip.
void Instruments::Pluck(Track& track, double start, int midi, float velocity, double hold,
                        float bright, uint32_t seed) {
  constexpr double kRelease = 0.07;
  const double f = Frequency(midi);
  const double period = kRate / f;
  // The loop delays N samples, half a sample in the averaging filter and d in the all-pass.
  const size_t n = static_cast<size_t>(std::floor(period - 0.5 - 0.1));
  // The all-pass supplies the fraction that whole samples cannot. For a period of 100.3, n is 99
  // and d is 0.8. The 0.1 taken off above keeps d from nearing 0, where c would reach 1 and the
  // filter would stop settling.
  const double d = period - 0.5 - static_cast<double>(n);
  const double c = (1.0 - d) / (1.0 + d);
  const double t60 = std::clamp(4.5 * std::pow(220.0 / f, 0.7), 0.6, 9.0);
  // The wave makes f trips a second, so this loss per trip brings it to 0.001, or -60 dB, after
  // t60 seconds.
  const double rho = std::pow(0.001, 1.0 / (f * t60));
  std::vector<double> line(n);
  Noise noise(seed);
  const double lp = 0.15 + 0.8 * bright;
  double smooth = 0, mean = 0;
  for (double& s : line) {
    smooth += lp * (noise.Next() - smooth);
    s = smooth;
    mean += smooth / static_cast<double>(n);
  }
  // The loop damps a constant offset only by rho, so one left in the noise would linger under the
  // note.
  for (double& s : line) s -= mean;
  const size_t count = Samples(std::min(hold, t60) + kRelease * 7);
  std::vector<float> voice(count);
  double previous = 0, apIn = 0, apOut = 0;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const double sample = line[at];
    voice[i] = static_cast<float>(sample * velocity);
    const double averaged = rho * 0.5 * (sample + previous);
    previous = sample;
    const double tuned = c * averaged + apIn - c * apOut;
    apIn = averaged;
    apOut = tuned;
    // Written to the slot just read, so the value comes round again n samples later.
    line[at] = tuned;
    at = (at + 1 == n) ? 0 : at + 1;
  }
  Damp(voice.data(), count, hold, kRelease);
  float* out = Region(track, start, count);
  for (size_t i = 0; i < count; ++i) out[i] += voice[i];
}

void Instruments::Pad(Track& track, double start, int midi, float velocity, double hold) {
  constexpr double kAttack = 0.08, kRelease = 0.35;
  const double f = Frequency(midi);
  const size_t count = Samples(hold + kRelease * 6);
  float* out = Region(track, start, count);
  const double detune[3] = {1.0, 1.0041, 0.9959};
  // Spread starting phases keep the three saws from jumping together at the start.
  double phase[3] = {0.0, 0.33, 0.66};
  const double lp = LowPass(std::min(1400.0, f * 4.0));
  double low1 = 0, low2 = 0;
  const size_t attack = Samples(kAttack), holdEnd = Samples(hold);
  const double fall = std::exp(-1.0 / (kRelease * kRate));
  double env = 0;
  for (size_t i = 0; i < count; ++i) {
    double saw = 0;
    for (int v = 0; v < 3; ++v) {
      phase[v] += f * detune[v] / kRate;
      phase[v] -= std::floor(phase[v]);
      saw += 2.0 * phase[v] - 1.0;
    }
    low1 += lp * (saw / 3.0 - low1);
    low2 += lp * (low1 - low2);
    // The attack is tested first, so a hold shorter than 80 ms still rises fully before it fades.
    // Between attack and release env keeps its last value.
    if (i < attack) env = static_cast<double>(i) / attack;
    else if (i >= holdEnd) env *= fall;
    out[i] += static_cast<float>(low2 * env * velocity);
  }
}

void Instruments::Bass(Track& track, double start, int midi, float velocity, double hold) {
  constexpr double kRelease = 0.04;
  const double f = Frequency(midi);
  const size_t count = Samples(hold + kRelease * 6);
  float* out = Region(track, start, count);
  double phase = 0, sub = 0, low = 0;
  const size_t attack = Samples(0.003), holdEnd = Samples(hold);
  const double fall = std::exp(-1.0 / (kRelease * kRate));
  const double filterFall = std::exp(-1.0 / (0.08 * kRate));
  double cutoff = 1.0, env = 0;
  for (size_t i = 0; i < count; ++i) {
    phase += f / kRate;
    phase -= std::floor(phase);
    // The same pitch as the saw, not an octave below; the sine gives the note a firm fundamental.
    sub += kTwoPi * f / kRate;
    const double saw = 2.0 * phase - 1.0;
    // The filter opens at the attack and closes over 80 ms: the "pluck" of a synth bass.
    low += LowPass(220.0 + 1400.0 * cutoff) * (saw - low);
    cutoff *= filterFall;
    if (i < attack) env = static_cast<double>(i) / attack;
    else if (i >= holdEnd) env *= fall;
    out[i] += static_cast<float>((0.55 * low + 0.6 * std::sin(sub)) * env * velocity);
  }
}

void Instruments::Kick(Track& track, double start, float velocity) {
  const size_t count = Samples(0.45);
  float* out = Region(track, start, count);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The pitch drops from 166 Hz towards 46 Hz, reaching about 90 Hz after 28 ms. The phase is
    // accumulated because the frequency changes with every sample.
    phase += kTwoPi * (46.0 + 120.0 * std::exp(-t / 0.028)) / kRate;
    const double body = std::sin(phase) * std::exp(-t / 0.3);
    const double click = t < 0.002 ? (1.0 - t / 0.002) * 0.6 : 0.0;
    out[i] += static_cast<float>((body + click) * velocity);
  }
}

void Instruments::Clap(Track& track, double start, float velocity, uint32_t seed) {
  const size_t count = Samples(0.25);
  float* out = Region(track, start, count);
  Noise noise(seed);
  double band = 0, low = 0;
  const double lp1 = LowPass(900.0), lp2 = LowPass(5000.0);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Three quick slaps, then the room.
    const double slap = t < 0.033 ? std::exp(-std::fmod(t, 0.011) / 0.003) : 0.0;
    const double env = std::max(slap, t >= 0.022 ? std::exp(-(t - 0.022) / 0.07) : 0.0);
    const double n = noise.Next();
    low += lp2 * (n - low);
    band += lp1 * (low - band);
    // Subtracting the 900 Hz low-pass from the 5000 Hz one leaves roughly the band between them.
    out[i] += static_cast<float>((low - band) * env * velocity * 1.6);
  }
}

void Instruments::Hat(Track& track, double start, float velocity, uint32_t seed) {
  const size_t count = Samples(0.09);
  float* out = Region(track, start, count);
  Noise noise(seed);
  double previous = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = noise.Next();
    // The difference of neighbouring samples removes the lows and leaves the hiss; the 0.5 keeps
    // it within -1 to 1.
    out[i] += static_cast<float>((n - previous) * 0.5 * std::exp(-t / 0.022) * velocity);
    previous = n;
  }
}

}  // namespace tiles
