// sfxgen: synthesises the game's fifteen sound effects into a folder, as 16-bit WAV files.
//
//   sfxgen OUTPUT_DIR
//
// Every effect is built from a few plucked or bell-like tones, sweeps and noise bursts, each
// with a soft attack and an exponential decay, so they are short, clean and easy to tell
// apart. The build runs it to fill the data dir's sounds/ folder; the file names are the
// clip names the screen layout uses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioWriter.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// One effect being drawn: a mono buffer that voices are mixed into.
class Sketch {
 public:
  explicit Sketch(double seconds) : samples_(static_cast<size_t>(seconds * kRate), 0.0f) {}

  // A tone with harmonics (amplitudes relative to the fundamental), a 4 ms attack and an
  // exponential decay of `decay` per second.
  void Tone(double at, double length, double freq, double amp, double decay,
            std::vector<double> harmonics = {1.0}) {
    Voice(at, length, amp, decay, [&](double t) {
      double v = 0;
      for (size_t h = 0; h < harmonics.size(); ++h) v += harmonics[h] * std::sin(2 * kPi * freq * (h + 1) * t);
      return v;
    });
  }

  // A sine gliding from `from` to `to` Hz (exponentially) over its length.
  void Sweep(double at, double length, double from, double to, double amp, double decay) {
    double phase = 0;
    Voice(at, length, amp, decay, [&, length](double t) {
      const double f = from * std::pow(to / from, t / length);
      phase += 2 * kPi * f / kRate;
      return std::sin(phase) + 0.25 * std::sin(2 * phase);
    });
  }

  // A burst of noise through a one-pole band of roughly `centre` Hz: claps and ticks.
  void Noise(double at, double length, double centre, double amp, double decay) {
    double low = 0, band = 0;
    const double k = std::min(0.99, 2 * kPi * centre / kRate);
    Voice(at, length, amp, decay, [&](double) {
      seed_ = seed_ * 1664525u + 1013904223u;
      const double white = static_cast<double>(seed_ >> 8) / (1u << 24) * 2.0 - 1.0;
      low += k * (white - low);
      band += k * (low - band);
      return (low - band) * 3.0;
    });
  }

  // Peak to `peak`, with a short fade at the very end.
  std::vector<float> Finish(double peak = 0.7) {
    float top = 0;
    for (float s : samples_) top = std::max(top, std::fabs(s));
    const float gain = top > 0 ? static_cast<float>(peak) / top : 0.0f;
    const size_t tail = std::min<size_t>(samples_.size(), kRate / 100);
    for (size_t i = 0; i < samples_.size(); ++i) {
      samples_[i] *= gain;
      const size_t fromEnd = samples_.size() - i;
      if (fromEnd < tail) samples_[i] *= static_cast<float>(fromEnd) / tail;
    }
    return samples_;
  }

 private:
  void Voice(double at, double length, double amp, double decay, const std::function<double(double)>& wave) {
    const size_t start = static_cast<size_t>(at * kRate);
    const size_t count = static_cast<size_t>(length * kRate);
    const double attack = 0.004;
    for (size_t i = 0; i < count && start + i < samples_.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (length - t) / 0.01);
      samples_[start + i] += static_cast<float>(amp * envelope * wave(t));
    }
  }

  std::vector<float> samples_;
  uint32_t seed_ = 12345;
};

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

const std::vector<double> kBell = {1.0, 0.0, 0.35, 0.0, 0.12};
const std::vector<double> kPluck = {1.0, 0.5, 0.25, 0.12};

struct Effect {
  const char* name;
  std::function<std::vector<float>()> make;
};

std::vector<Effect> Effects() {
  return {
      {"Click", [] {  // a soft, short tick
         Sketch s(0.07);
         s.Tone(0, 0.07, 1760, 0.8, 60, {1.0, 0.2});
         s.Noise(0, 0.015, 4000, 0.3, 200);
         return s.Finish(0.55);
       }},
      {"ClickStatus", [] {  // two quick ticks rising: a tab turning over
         Sketch s(0.12);
         s.Tone(0, 0.05, 1175, 0.7, 70, {1.0, 0.2});
         s.Tone(0.045, 0.07, 1568, 0.7, 60, {1.0, 0.2});
         return s.Finish(0.55);
       }},
      {"Play", [] {  // a bright rising arpeggio, C E G C
         Sketch s(0.55);
         const int notes[] = {3, 7, 10, 15};
         for (int i = 0; i < 4; ++i) s.Tone(i * 0.07, 0.55 - i * 0.07, Note(notes[i]), 0.6, 7, kPluck);
         return s.Finish();
       }},
      {"GoldUp", [] {  // a coin: two high bell strikes a fourth apart
         Sketch s(0.3);
         s.Tone(0, 0.08, Note(26), 0.6, 25, kBell);
         s.Tone(0.06, 0.24, Note(31), 0.7, 14, kBell);
         return s.Finish(0.6);
       }},
      {"GoldNot", [] {  // "uh-uh": two low falling blips
         Sketch s(0.36);
         s.Sweep(0, 0.14, 330, 250, 0.7, 8);
         s.Sweep(0.18, 0.18, 280, 190, 0.7, 8);
         return s.Finish(0.6);
       }},
      {"GoldShow", [] {  // a shimmer of high notes falling into place
         Sketch s(0.8);
         const int notes[] = {22, 27, 31, 34, 39};
         for (int i = 0; i < 5; ++i) s.Tone(i * 0.06, 0.8 - i * 0.06, Note(notes[i]), 0.45, 6, kBell);
         s.Noise(0, 0.5, 9000, 0.08, 6);
         return s.Finish();
       }},
      {"WinClap", [] {  // three claps over a major chord
         Sketch s(1.0);
         for (int i = 0; i < 3; ++i) s.Noise(i * 0.16, 0.12, 1800, 0.9, 35);
         for (int n : {3, 7, 10, 15}) s.Tone(0.32, 0.68, Note(n), 0.3, 3.5, kPluck);
         return s.Finish();
       }},
      {"BoxReward", [] {  // a rising glide that opens into a chord
         Sketch s(0.9);
         s.Sweep(0, 0.3, 400, 1200, 0.5, 2);
         for (int n : {10, 14, 17, 22}) s.Tone(0.28, 0.62, Note(n), 0.35, 4, kBell);
         return s.Finish();
       }},
      {"Count", [] {  // a wood-block tick
         Sketch s(0.15);
         s.Tone(0, 0.15, 880, 0.8, 30, {1.0, 0.0, 0.3});
         s.Noise(0, 0.02, 2500, 0.4, 150);
         return s.Finish(0.6);
       }},
      {"StarEnd", [] {  // one clear bell
         Sketch s(0.6);
         s.Tone(0, 0.6, Note(19), 0.7, 5, kBell);
         s.Tone(0, 0.6, Note(31), 0.2, 8, kBell);
         return s.Finish();
       }},
      {"ScoreUp", [] {  // a quick upward blip
         Sketch s(0.13);
         s.Sweep(0, 0.13, 620, 1240, 0.7, 10);
         return s.Finish(0.55);
       }},
      {"StarLine", [] {  // a sparkle: E G# B up high
         Sketch s(0.4);
         const int notes[] = {31, 35, 38};
         for (int i = 0; i < 3; ++i) s.Tone(i * 0.05, 0.4 - i * 0.05, Note(notes[i]), 0.5, 10, kBell);
         return s.Finish(0.6);
       }},
      {"Fail", [] {  // a falling tone with a wobble
         Sketch s(0.6);
         s.Sweep(0, 0.6, 440, 196, 0.8, 3);
         s.Sweep(0, 0.6, 446, 199, 0.4, 3);
         return s.Finish();
       }},
      {"EndGame", [] {  // a soft cadence, G major to C major
         Sketch s(1.3);
         for (int n : {-2, 2, 5}) s.Tone(0, 0.5, Note(n), 0.3, 2.5, kPluck);
         for (int n : {3, 7, 10, 15}) s.Tone(0.45, 0.85, Note(n), 0.3, 2.5, kPluck);
         return s.Finish();
       }},
      {"ModeOn", [] {  // a switch clicking on: two notes up a fifth
         Sketch s(0.22);
         s.Tone(0, 0.09, Note(7), 0.6, 20, kPluck);
         s.Tone(0.08, 0.14, Note(14), 0.6, 14, kPluck);
         return s.Finish(0.6);
       }},
  };
}

}  // namespace

// sfxgen OUTPUT_DIR [WAV_NAME...]: every effect as Ogg Vorbis, except those named, kept as
// WAV (the ones a touch plays at once). The other format's file of an effect is removed.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sfxgen OUTPUT_DIR [WAV_NAME...]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::vector<std::string> wav(argv + 2, argv + argc);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const Effect& e : Effects()) {
    tiles::AudioWriter::Options options;
    options.sampleRate = kRate;
    options.channels = 1;
    const bool asWav = std::find(wav.begin(), wav.end(), e.name) != wav.end();
    options.format = asWav ? tiles::AudioWriter::Format::Wav : tiles::AudioWriter::Format::OggVorbis;
    const std::string name = e.name;
    std::filesystem::remove(dir / (name + (asWav ? ".ogg" : ".wav")), ec);
    std::string error;
    if (!tiles::AudioWriter::WriteFile((dir / (name + (asWav ? ".wav" : ".ogg"))).string(), e.make(), options, error)) {
      std::fprintf(stderr, "sfxgen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
