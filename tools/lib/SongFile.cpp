#include "SongFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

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

AudioWriter::Options SongOptions() {
  AudioWriter::Options options;
  options.sampleRate = SongSynth::kSampleRate;
  options.channels = SongSynth::kChannels;
  options.quality = SongFile::kQuality;
  return options;
}

// A scratch file of its own for every song heard, made with a name no other process has (the
// temporary dir may be shared by several machines' worth of builds): "" when none can be made.
std::string ScratchPath() {
  std::error_code ignored;
  std::string name = (std::filesystem::temp_directory_path(ignored) / "tiles-heard-XXXXXX.ogg").string();
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return "";
  close(fd);
  return name;
}

}  // namespace

bool SongFile::Hear(const std::vector<float>& song, std::vector<float>& mono, std::string& error) {
  const std::string path = ScratchPath();
  if (path.empty()) {
    error = "no scratch file in the temporary dir to hear the song through";
    return false;
  }
  bool heard = Write(path, song, error);
  if (heard) {
    auto decoder = AudioDecoder::OpenFile(path, error);
    heard = decoder != nullptr;
    mono.clear();
    const int channels = heard ? decoder->channels() : 1;
    std::vector<int16_t> block(4096 * static_cast<size_t>(channels));
    for (int64_t got; heard && (got = decoder->Read(block.data(), 4096)) > 0;) {
      for (int64_t i = 0; i < got; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += block[i * channels + c];
        mono.push_back(sum / (32768.0f * channels));
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return heard;
}

bool SongFile::Write(const std::string& path, std::vector<float> song, std::string& error) {
  const AudioWriter::Options options = SongOptions();
  for (int attempt = 0; attempt < kTries; ++attempt) {
    bool clips = false;
    if (!AudioWriter::WriteFile(path, song, options, error) || !Clips(path, clips, error)) return false;
    if (!clips) return true;
    for (float& s : song) s *= kTurnDown;
  }
  return true;  // four turns down (-3 dB) leave only a vanishing peak, as quiet as the mix allows
}

}  // namespace tiles
