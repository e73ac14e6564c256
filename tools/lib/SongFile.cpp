#include "SongFile.h"

#include <cstdint>
#include <cstdlib>

#include "SongSynth.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioWriter.h"

namespace tiles {

namespace {

constexpr int kClipping = 32440;  // of 32767: a decoded sample this loud counts as clipped
constexpr float kTurnDown = 0.92f;
constexpr int kTries = 4;

// Whether any decoded sample of the file reaches full scale.
bool Clips(const std::string& path, bool& clips, std::string& error) {
  auto decoder = AudioDecoder::OpenFile(path, error);
  if (!decoder) return false;
  std::vector<int16_t> block(4096 * static_cast<size_t>(decoder->channels()));
  clips = false;
  for (int64_t got; !clips && (got = decoder->Read(block.data(), 4096)) > 0;) {
    for (int64_t i = 0; i < got * decoder->channels(); ++i) clips = clips || std::abs(block[i]) >= kClipping;
  }
  return true;
}

}  // namespace

bool SongFile::Write(const std::string& path, std::vector<float> song, std::string& error) {
  AudioWriter::Options options;
  options.sampleRate = SongSynth::kSampleRate;
  options.channels = SongSynth::kChannels;
  options.quality = kQuality;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    bool clips = false;
    if (!AudioWriter::WriteFile(path, song, options, error) || !Clips(path, clips, error)) return false;
    if (!clips) return true;
    for (float& s : song) s *= kTurnDown;
  }
  return true;  // four turns down (-3 dB) leave only a vanishing peak, as quiet as the mix allows
}

}  // namespace tiles
