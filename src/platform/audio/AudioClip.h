// AudioClip: a decoded sound (OGG Vorbis, WAV or FLAC) from a file or from bytes in memory.
// A level bundle's song arrives as bytes; libsndfile decodes both.
//
// Short clips (effects) are decoded whole into 16-bit samples when loaded. Long clips (songs)
// are streamed: the clip keeps only its source (the file's path, or the encoded bytes, which
// a song from memory moves to an unlinked temporary file) and each playing voice opens its
// own decoder, so memory does not grow with the length of a song.
// Loading checks that the clip decodes: a broken or unsupported file gives one clear error
// line and no clip.
//
// Ownership: whoever loads a clip owns it (AudioLibrary owns the named ones). A clip must
// outlive the sources playing it; its destructor stops any voice still playing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiles {

class AudioDecoder;
class EncodedBytes;

class AudioClip {
 public:
  // Clips longer than this are streamed instead of decoded whole.
  static constexpr double kStreamAboveSeconds = 8.0;

  // nullptr, with a one-line reason in `error`, when the clip cannot be read.
  static std::unique_ptr<AudioClip> LoadFile(const std::string& path, std::string name, std::string& error);
  static std::unique_ptr<AudioClip> LoadMemory(std::string name, std::vector<uint8_t> bytes, std::string& error);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  double length() const;  // seconds
  int64_t frames() const { return frames_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  bool IsStreamed() const { return streamed_; }
  // The encoded bytes of a streamed memory clip wait in a temporary file, not in memory.
  bool IsSpilled() const;

  // The whole clip as interleaved 16-bit samples; empty for streamed clips.
  const std::vector<int16_t>& samples() const { return samples_; }
  // A fresh decoder at frame 0 (nullptr, with a log line, if the source can no longer be read).
  std::unique_ptr<AudioDecoder> OpenDecoder() const;

 private:
  AudioClip() = default;
  static std::unique_ptr<AudioClip> Load(std::unique_ptr<AudioClip> clip, std::string& error);

  std::string name_;
  std::string path_;                                 // file clips
  std::shared_ptr<EncodedBytes> bytes_;  // memory clips (shared with decoders)
  int64_t frames_ = 0;
  int channels_ = 0;
  int sampleRate_ = 0;
  bool streamed_ = false;
  std::vector<int16_t> samples_;
};

}  // namespace tiles
