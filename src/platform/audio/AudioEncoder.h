// AudioEncoder: encodes sampled sound as OGG Vorbis into bytes in memory, block by block.
//
// The caller owns the samples: interleaved floats in -1..1, `channels` per frame; samples
// outside that range are clipped. The stream's serial number is fixed, so the same samples
// always give the same bytes. Nothing touches the disk.
// Depends on: libsndfile (only in the .cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiles {

class AudioEncoder {
 public:
  struct Options {
    int sampleRate = 44100;
    int channels = 2;
    double quality = 0.3;  // Vorbis quality, 0 (smallest) .. 1 (best)
  };

  // nullptr, with a one-line reason in `error`, when libsndfile cannot encode with `options`.
  static std::unique_ptr<AudioEncoder> Open(const Options& options, std::string& error);
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // Encodes `count` frames (count × channels samples); false, with a reason, on a fault.
  bool Write(const float* frames, int64_t count, std::string& error);
  // Ends the stream and hands over its bytes; the encoder takes no more frames.
  bool Finish(std::vector<uint8_t>& bytes, std::string& error);

  // Gives every page of an Ogg stream one fixed serial number and its CRC made again
  // (libsndfile draws the serial at random). False when the bytes are not whole Ogg pages.
  static bool FixOggSerial(std::vector<uint8_t>& bytes);

  struct Memory;  // the bytes written so far (opaque)

 private:
  AudioEncoder() = default;

  std::unique_ptr<Memory> memory_;
  void* file_ = nullptr;  // SNDFILE*
  int channels_ = 0;
  std::vector<float> block_;
};

}  // namespace tiles
