// SongFile: writes a level's song as the game ships it, OGG Vorbis at 44.1 kHz stereo.
//
// The encoder smears a sharp peak a little above the level it was mastered to, so the written
// file is decoded again; while a decoded sample reaches full scale, the song is turned down by
// 0.7 dB and written again, so no song clips in the game.
#pragma once

#include <string>
#include <vector>

namespace tiles {

class SongFile {
 public:
  static constexpr double kQuality = 0.3;  // Vorbis quality: small bundles, clean enough for songs

  // `song`: interleaved stereo in -1..1 at SongSynth::kSampleRate. False, with a line naming the
  // path, when the file cannot be written or read back.
  static bool Write(const std::string& path, std::vector<float> song, std::string& error);

  // `song` as a player hears it: written as Write writes it (the encoder smears a sharp attack a
  // little, and a turn-down moves the quietest onsets), decoded again and mixed to mono, into `mono`. False, with a line, when the
  // scratch file in the temporary dir cannot be written or read.
  static bool Hear(const std::vector<float>& song, std::vector<float>& mono, std::string& error);
};

}  // namespace tiles
