/*
 * Opens a sound file through libsndfile and hands out its frames as mono or stereo floats. Open
 * fixes the channel counts, rate and length that later calls rely on; Read and Seek share the
 * handle's one position, so a Read continues where the last Read or Seek left it.
 */
#include "platform/audio/AudioFileReader.h"

#include <sndfile.h>

#include <algorithm>

namespace tiles {

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const std::string& path, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    error = "no channels or no sample rate";
    return nullptr;
  }
  std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
  reader->file_ = file;
  reader->fileChannels_ = info.channels;
  reader->channels_ = std::min(info.channels, 2);
  reader->sampleRate_ = info.samplerate;
  reader->frames_ = info.frames;
  // Integer files read as floats in -1..1, not past them.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return reader;
}

AudioFileReader::~AudioFileReader() {
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

int64_t AudioFileReader::Read(float* out, int64_t count) {
  if (count <= 0) return 0;
  // Mono and stereo files decode straight into the caller's buffer; only wider ones take the
  // detour through block_.
  if (fileChannels_ == channels_) return sf_readf_float(static_cast<SNDFILE*>(file_), out, count);
  block_.resize(static_cast<size_t>(count) * fileChannels_);
  const int64_t got = sf_readf_float(static_cast<SNDFILE*>(file_), block_.data(), count);
  // Surround and other layouts: every further channel goes half to each side.
  for (int64_t i = 0; i < got; ++i) {
    const float* frame = block_.data() + i * fileChannels_;
    float extra = 0;
    for (int c = 2; c < fileChannels_; ++c) extra += frame[c];
    // Divides by the total weight so that the sum cannot exceed full scale. With 6 channels the
    // weight is 1 + 0.5 * 4 = 3, so six samples of 1.0 give 3 * 1/3 = 1.0 on each side.
    const float scale = 1.0f / (1.0f + 0.5f * static_cast<float>(fileChannels_ - 2));
    out[i * 2] = (frame[0] + 0.5f * extra) * scale;
    out[i * 2 + 1] = (frame[1] + 0.5f * extra) * scale;
  }
  return got;
}

bool AudioFileReader::Seek(int64_t frame) {
  // The upper bound is frames_ itself, one past the last frame, so seeking to the end is allowed.
  return sf_seek(static_cast<SNDFILE*>(file_), std::clamp<int64_t>(frame, 0, frames_), SEEK_SET) >= 0;
}

}  // namespace tiles
