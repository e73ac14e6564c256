// AudioWriter: writes sampled sound to a sound file (OGG Vorbis, WAV, FLAC or MP3) through libsndfile.
//
// The caller owns the samples: interleaved floats in -1..1, `channels` per frame. Samples outside
// that range are clipped. Writing goes to a temporary file beside the target, which is renamed
// over it when complete, so a failed or interrupted write never leaves a half file under the name.
// An Ogg file's stream serial is fixed, so the same samples always give the same bytes.
// Depends on: libsndfile (only in the .cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tiles {

class AudioWriter {
 public:
  enum class Format { OggVorbis, Wav, Flac, Mp3 };

  struct Options {
    int sampleRate = 44100;
    int channels = 1;
    Format format = Format::OggVorbis;
    double quality = 0.5;  // Vorbis quality, 0 (smallest) .. 1 (best); ignored by the others
  };

  // Writes `samples` (frames × channels values) to `path`. On failure returns false and sets
  // `error` to one line that names the path; nothing is left under `path`.
  static bool WriteFile(const std::string& path, const std::vector<float>& samples,
                        const Options& options, std::string& error);
};

}  // namespace tiles
