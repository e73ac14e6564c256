/*
 * Builds the metronome loop from one loaded tick: Clip fetches the tick, Beats lays copies of it
 * on a silent track, and WavBytes wraps the samples as a WAV for the audio library to decode. The
 * tick's own channel count and sample rate are kept throughout, so nothing is resampled.
 */
#include "audio/ClickTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

constexpr const char* kTick = "Count";
constexpr const char* kName = "ClickTrack";

// Writes the low bytes first, as WAV numbers are little-endian: 0x1234 in 2 bytes gives 34 12.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xff));
}
void Put(std::vector<uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// 16-bit PCM samples as the bytes of a WAV file, which the clip decoder reads from memory.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int channels, int rate) {
  const auto data = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  const auto frameBytes = static_cast<uint32_t>(channels * sizeof(int16_t));
  std::vector<uint8_t> out;
  out.reserve(44 + data);
  Put(out, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36, plus the samples.
  Put(out, 36 + data, 4);
  Put(out, "WAVE");
  Put(out, "fmt ");
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, static_cast<uint32_t>(channels), 2);
  Put(out, static_cast<uint32_t>(rate), 4);
  Put(out, static_cast<uint32_t>(rate) * frameBytes, 4);
  Put(out, frameBytes, 2);
  Put(out, 16, 2);
  Put(out, "data");
  Put(out, data, 4);
  for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2);
  return out;
}

// The tick at the start of every beat, cut short of the next one.
std::vector<int16_t> Beats(const AudioClip& tick) {
  const auto channels = static_cast<size_t>(tick.channels());
  // At 44100 Hz a beat is 0.6 * 44100 = 26460 frames; with two channels the four beats take 211680
  // samples.
  const auto beatFrames = static_cast<size_t>(std::lround(ClickTrack::kBeat * tick.sampleRate()));
  std::vector<int16_t> samples(beatFrames * channels * ClickTrack::kBeats, 0);
  // A tick longer than a beat is cut here; otherwise the last copy would run past the end of the
  // track.
  const size_t tickSamples = std::min(tick.samples().size(), beatFrames * channels);
  for (int beat = 0; beat < ClickTrack::kBeats; ++beat) {
    std::copy_n(tick.samples().begin(), tickSamples, samples.begin() + static_cast<long>(beat * beatFrames * channels));
  }
  return samples;
}

}  // namespace

AudioClip* ClickTrack::Clip() {
  const AudioClip* tick = AudioLibrary::Get(kTick);
  if (!tick || tick->samples().empty()) {
    Log::Line("click track: no %s tick to make it from", kTick);
    return nullptr;
  }
  return AudioLibrary::LoadFromMemory(kName, WavBytes(Beats(*tick), tick->channels(), tick->sampleRate()));
}

}  // namespace tiles
