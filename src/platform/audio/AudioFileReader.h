// AudioFileReader: reads a sound file of any format libsndfile knows (OGG Vorbis, FLAC, WAV, MP3
// ...) as float frames at the file's own rate, block by block.
//
// A file of more than two channels is mixed down to stereo (the first two carry the rest);
// samples are in -1..1. The reader owns its libsndfile handle; reads never throw, a decoding
// fault ends the file early (Read returns 0).
// Depends on: libsndfile (only in the .cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiles {

class AudioFileReader {
 public:
  // nullptr, with libsndfile's one-line reason in `error`, when the file cannot be read as sound.
  static std::unique_ptr<AudioFileReader> Open(const std::string& path, std::string& error);
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  int channels() const { return channels_; }  // 1 or 2
  int sampleRate() const { return sampleRate_; }
  int64_t frames() const { return frames_; }  // as the file's header says
  double seconds() const { return sampleRate_ > 0 ? static_cast<double>(frames_) / sampleRate_ : 0; }

  // Reads up to `count` frames into `out` (count × channels() samples); returns the frames read.
  int64_t Read(float* out, int64_t count);
  // Moves to `frame` (clamped to the file); false if the file cannot seek.
  bool Seek(int64_t frame);

 private:
  AudioFileReader() = default;

  void* file_ = nullptr;  // SNDFILE*
  int fileChannels_ = 0;
  int channels_ = 0;
  int sampleRate_ = 0;
  int64_t frames_ = 0;
  std::vector<float> block_;  // frames as the file has them, before the mix-down
};

}  // namespace tiles
