// RecordingSong: the song of a level made from a recording: a part of the recording at the
// shipped songs' loudness, encoded as OGG Vorbis in memory, slice by slice.
//
// The part runs from `from` to `to` seconds of the file; before the file's start or past its
// end it is silence (the lead-in before a first tile early in the recording), and where it cuts
// into the sound it fades in or out over 20 ms, so it starts and ends without a click. The
// sound is turned up or down by `gainDb` and its peaks bent down below full scale (Loudness).
// The game's import and the content tools (a level source's `recording:` line) both make
// their songs here, so the same part gives the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiles {

class AudioEncoder;
class AudioFileReader;

class RecordingSong {
 public:
  static constexpr double kFadeSeconds = 0.02;

  struct Part {
    double from = 0;    // seconds of the file
    double to = 0;
    double gainDb = 0;
  };

  RecordingSong();
  ~RecordingSong();
  RecordingSong(const RecordingSong&) = delete;
  RecordingSong& operator=(const RecordingSong&) = delete;

  // Opens `path` for the part; false, with one line in `error`, when it cannot be read or encoded.
  bool Open(const std::string& path, const Part& part, std::string& error);
  // Encodes the next slice; false once the song is whole (bytes() holds it) or has failed
  // (error() says why).
  bool Step();
  double progress() const;  // 0..1
  const std::string& error() const { return error_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // The whole song at once.
  static bool Make(const std::string& path, const Part& part, std::vector<uint8_t>& bytes, std::string& error);

  static double GainDb(double gain);  // to a hundredth of a dB, as a level source writes it

 private:
  bool Fail(const std::string& why);

  std::unique_ptr<AudioFileReader> reader_;
  std::unique_ptr<AudioEncoder> encoder_;
  float gain_ = 1;
  int64_t first_ = 0;     // the file's frame at the song's start (below 0: silence first)
  int64_t frames_ = 0;    // the song's length
  int64_t done_ = 0;      // frames encoded
  std::vector<float> read_;
  std::vector<float> stereo_;
  std::vector<uint8_t> bytes_;
  std::string error_;
  bool finished_ = false;
};

}  // namespace tiles
