// AudioDecoder: reads a sound file or encoded bytes as 16-bit frames (libsndfile).
//
// One decoder per playing stream; it owns its libsndfile handle and shares the encoded
// bytes of a memory clip. Reads never throw: a decoding fault ends the stream early (Read returns 0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiles {

class EncodedBytes;

class AudioDecoder {
 public:
  // nullptr, with a one-line reason in `error`, when the source cannot be opened.
  static std::unique_ptr<AudioDecoder> OpenFile(const std::string& path, std::string& error);
  static std::unique_ptr<AudioDecoder> OpenMemory(std::shared_ptr<const EncodedBytes> bytes, std::string& error);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  int64_t frames() const { return frames_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }

  // Reads up to `count` frames into `out` (count × channels samples); returns frames read.
  int64_t Read(int16_t* out, int64_t count);
  // Moves to `frame` (clamped to the clip); false if the source cannot seek.
  bool Seek(int64_t frame);
  int64_t position() const { return position_; }
  // The file's data chunk is shorter than its header says (libsndfile reads what is
  // there and notes the difference in its log).
  bool IsDataCutShort() const;

  struct Memory;  // the reading position in a memory clip's encoded bytes (opaque)

 private:
  AudioDecoder() = default;
  bool Open(std::string& error);

  std::string path_;
  std::unique_ptr<Memory> memory_;
  void* file_ = nullptr;  // SNDFILE*
  int64_t frames_ = 0;
  int channels_ = 0;
  int sampleRate_ = 0;
  int64_t position_ = 0;
  std::vector<float> floats_;  // one block of decoded frames
};

}  // namespace tiles
