// compose: turns a level source into its chart and its song.
//
//   compose SOURCE --chart FILE [--song FILE.ogg --soundfont FILE.sf2]
//   compose --from-midi FILE.mid --level OUT.level [--melody N] [--title T] [--singer S]
//           [--difficulty easy|normal|hard] [--max-seconds S | --from BEAT --to BEAT]
//   compose --from-audio FILE --level OUT.level [--difficulty easy|normal|hard] [--title T]
//           [--singer S] [--from S --to S]
//
// The chart is the {"ListNote":[...]} text the play field reads; the song is played through the
// General MIDI SoundFont with every tile's note at the moment the tile reaches the tap line, and
// written as OGG Vorbis. From a MIDI file it writes a level source instead (the melody track's
// notes the tiles, the other tracks the accompaniment), and lists the file's tracks. From a
// recording (OGG, FLAC, WAV, MP3) it writes a level source whose song is the recording itself and
// whose tiles are where its melody's notes are heard; such a source's song is then the
// recording's part, re-encoded, instead of one played from the notes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "content/RecordingImport.h"
#include "content/RecordingSong.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/MidiFile.h"
#include "lib/MidiImport.h"
#include "lib/RecordingSource.h"
#include "lib/SongFile.h"
#include "lib/SongSynth.h"
#include "lib/ToolFiles.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: compose SOURCE --chart FILE [--song FILE.ogg --soundfont FILE.sf2]\n"
               "       compose --from-midi FILE.mid --level OUT.level [--melody N] [--title T] [--singer S]\n"
               "               [--difficulty easy|normal|hard] [--max-seconds S] [--from BEAT] [--to BEAT]\n"
               "       compose --from-audio FILE --level OUT.level [--difficulty easy|normal|hard] [--title T]\n"
               "               [--singer S] [--from S] [--to S]\n");
  return 2;
}

int Fail(const std::string& error) {
  std::fprintf(stderr, "compose: %s\n", error.c_str());
  return 1;
}

// A finite number above 0 (or 0 too, when `zero` allows it), the whole text of it.
bool Positive(const std::string& text, double& out, bool zero = false) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(value) || value < 0 || (value == 0 && !zero)) return false;
  out = value;
  return true;
}

// A level source from a MIDI file; the file's tracks go to the standard output, so the maker
// can pick another melody with --melody.
int FromMidi(int argc, char** argv) {
  std::string midiPath, levelPath;
  tiles::MidiImport::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--from-midi" && value) midiPath = argv[++i];
    else if (arg == "--level" && value) levelPath = argv[++i];
    else if (arg == "--title" && value) options.title = argv[++i];
    else if (arg == "--singer" && value) options.singer = argv[++i];
    else if (arg == "--melody" && value) {
      options.melody = std::atoi(argv[++i]);
      if (options.melody < 1) return Usage();
    } else if (arg == "--difficulty" && value) {
      if (!tiles::ChartDensity::Parse(argv[++i], options.difficulty)) return Usage();
    } else if (arg == "--max-seconds" && value) {
      if (!Positive(argv[++i], options.maxSeconds)) return Usage();
    } else if (arg == "--from" && value) {
      if (!Positive(argv[++i], options.fromBeat, true)) return Usage();
    } else if (arg == "--to" && value) {
      if (!Positive(argv[++i], options.toBeat)) return Usage();
    } else return Usage();
  }
  if (midiPath.empty() || levelPath.empty()) return Usage();
  if (options.toBeat >= 0 && options.toBeat <= std::max(0.0, options.fromBeat)) return Fail("--to must come after --from");
  std::string error, level;
  tiles::MidiFile midi;
  if (!tiles::MidiFile::Load(midiPath, midi, error)) return Fail(error);
  std::fputs(tiles::MidiImport::Tracks(midi).c_str(), stdout);
  if (!tiles::MidiImport::ToLevel(midi, midiPath, options, level, error)) return Fail(error);
  if (!tiles::ToolFiles::Write(levelPath, level, error)) return Fail(error);
  return 0;
}

// The recording as the level source names it: relative to the source's dir when it lies in or
// under it (the two move together), else its whole path.
std::string RecordingName(const std::string& audioPath, const std::string& levelPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path audio = fs::absolute(audioPath, ec).lexically_normal();
  const fs::path relative = audio.lexically_relative(fs::absolute(levelPath, ec).parent_path().lexically_normal());
  const bool under = !relative.empty() && *relative.begin() != "..";
  return under && !ec ? relative.string() : audio.string();
}

// A level source from a recording, with a line saying what it heard.
int FromAudio(int argc, char** argv) {
  std::string audioPath, levelPath;
  tiles::RecordingImport::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--from-audio" && value) audioPath = argv[++i];
    else if (arg == "--level" && value) levelPath = argv[++i];
    else if (arg == "--title" && value) options.title = argv[++i];
    else if (arg == "--singer" && value) options.singer = argv[++i];
    else if (arg == "--difficulty" && value) {
      if (!tiles::ChartDensity::Parse(argv[++i], options.difficulty)) return Usage();
    } else if (arg == "--from" && value) {
      if (!Positive(argv[++i], options.from, true)) return Usage();
    } else if (arg == "--to" && value) {
      if (!Positive(argv[++i], options.to, true)) return Usage();
    } else return Usage();
  }
  if (audioPath.empty() || levelPath.empty()) return Usage();
  tiles::RecordingImport import(audioPath, options);
  import.Run();
  if (import.IsRefused()) return Fail(import.refusal());
  const tiles::RecordingImport::Result& level = import.result();
  std::printf("%s: %zu tiles over %.1f s, %.2f beats a minute\n", audioPath.c_str(), level.tiles.size(),
              level.songSeconds, level.tempo);
  const std::string text = tiles::RecordingSource::ToLevel(level, RecordingName(audioPath, levelPath));
  // The source is checked as the build will read it.
  std::string error;
  tiles::LevelSource check;
  if (!tiles::LevelSource::Parse(levelPath, text, check, error)) return Fail(error);
  if (!tiles::ToolFiles::Write(levelPath, text, error)) return Fail(error);
  return 0;
}

// The song of a source made from a recording: the recording's part, re-encoded.
bool RecordingSong(const tiles::LevelSource& source, const std::string& songPath, std::string& error) {
  namespace fs = std::filesystem;
  fs::path recording = source.recording;
  if (recording.is_relative()) recording = fs::path(source.path).parent_path() / recording;
  tiles::RecordingSong::Part part;
  part.from = source.recordingFrom;
  part.to = source.recordingTo;
  part.gainDb = source.recordingGainDb;
  std::vector<uint8_t> bytes;
  if (!tiles::RecordingSong::Make(recording.string(), part, bytes, error)) return false;
  return tiles::ToolFiles::Write(songPath, std::string(bytes.begin(), bytes.end()), error);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--from-midi") return FromMidi(argc, argv);
    if (std::string(argv[i]) == "--from-audio") return FromAudio(argc, argv);
  }
  std::string sourcePath, chartPath, songPath, soundFont;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--chart" && i + 1 < argc) chartPath = argv[++i];
    else if (arg == "--song" && i + 1 < argc) songPath = argv[++i];
    else if (arg == "--soundfont" && i + 1 < argc) soundFont = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && sourcePath.empty()) sourcePath = arg;
    else return Usage();
  }
  if (sourcePath.empty() || chartPath.empty() || (songPath.empty() && !soundFont.empty())) return Usage();

  std::string error;
  tiles::LevelSource source;
  if (!tiles::LevelSource::Load(sourcePath, source, error)) return Fail(error);
  // A song played from the notes needs the SoundFont; a recording's song is the recording.
  if (!songPath.empty() && soundFont.empty() && source.recording.empty()) return Usage();
  const tiles::LevelChart chart = tiles::LevelChart::FromSource(source);
  // The chart is checked as the pack tool and the game will read it.
  tiles::LevelChart reread;
  const std::string text = chart.ToJson();
  if (!tiles::LevelChart::Parse(chartPath, text, reread, error)) return Fail(error);
  if (!tiles::ToolFiles::Write(chartPath, text, error)) return Fail(error);

  if (!songPath.empty() && !source.recording.empty()) {
    if (!RecordingSong(source, songPath, error)) return Fail(error);
  } else if (!songPath.empty()) {
    std::vector<float> song;
    if (!tiles::SongSynth::Render(source, chart, soundFont, song, error)) return Fail(error);
    if (!tiles::SongFile::Write(songPath, std::move(song), error)) return Fail(error);
  }
  return 0;
}
