#include "content/RecordingImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "content/RecordingImportChart.h"
#include "content/RecordingSong.h"
#include "platform/audio/AudioAnalyser.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/Loudness.h"

namespace tiles {

namespace {

constexpr int64_t kSliceFrames = 32768;    // frames read (and analysed or encoded) in one step
constexpr double kSilentDb = -60;          // a recording never louder than this is silent
constexpr double kQuietBelowLoud = 35;     // dB under the recording's loud parts: an end's silence
constexpr float kPitchedConfidence = 0.6;  // aubio's confidence that a frame's sound has a pitch
constexpr double kPitchedShare = 0.25;     // of a second's frames: under it, the second is noise
constexpr double kTailSeconds = 1.0;       // the song runs on this long past the music's end
constexpr double kSongLeadsScroll = 0.1;   // the song starts this long before the scroll
constexpr double kMinLeadRows = 2;         // rows before the first tile, as the shipped levels
constexpr int kChartMinTiles = 8;          // the play field deals eight tiles at once
constexpr double kAnalysisShare = 0.6;     // of the progress bar; the encoding takes the rest

// Chart numbers are kept to 1/10000 of a node height, then held as the game reads them (float).
float ChartNumber(double value) { return static_cast<float>(std::round(value * 10000.0) / 10000.0); }

// The shortest decimal that reads back as the same float, as the content tools write numbers.
std::string FloatText(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// "my_song-01.flac" -> "My song 01".
std::string TitleFromPath(const std::string& path) {
  std::string title = std::filesystem::path(path).stem().string();
  for (char& c : title) {
    if (c == '_' || c == '-' || c == '.') c = ' ';
  }
  title.erase(std::unique(title.begin(), title.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
              title.end());
  while (!title.empty() && title.front() == ' ') title.erase(title.begin());
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty()) return "My recording";
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// Song bounds are kept to a microsecond, as a level source writes them.
double Microseconds(double seconds) { return std::round(seconds * 1e6) / 1e6; }

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f s", seconds);
  return text;
}

}  // namespace

struct RecordingImport::Work {
  enum class Phase { Open, Listen, Plan, Encode, Done };

  std::string path;
  Options options;
  Phase phase = Phase::Open;
  double progress = 0;
  std::string refusal;
  Result result;

  std::unique_ptr<AudioFileReader> reader;
  std::unique_ptr<AudioAnalyser> heard;
  int64_t first = 0;           // the file's frame the level may start at (`from`)
  int64_t last = 0;            // and end at (`to`, or the file's end)
  int64_t position = 0;        // the next frame to read
  std::vector<float> block;    // frames as read
  std::vector<float> mono;
  std::vector<double> energy;  // the mean square of every analyser frame, over both channels
  double frameEnergy = 0;
  int frameFill = 0;

  RecordingSong song;

  bool Refuse(const std::string& why) {
    refusal = path + ": " + why;
    phase = Phase::Done;
    return false;
  }

  bool Open();
  bool Listen();
  bool Plan();
  bool Encode();
  void Finish();

  void MusicBounds(double& begin, double& end) const;
  void TrimUnpitched(size_t& a, size_t& b) const;
  double MusicRms(double begin, double end) const;
  void Chart(const RecordingImportChart::Plan& plan, double songFrom);
};

bool RecordingImport::Work::Open() {
  std::string error;
  std::error_code missing;
  if (!std::filesystem::is_regular_file(path, missing)) return Refuse("no such file");
  reader = AudioFileReader::Open(path, error);
  if (!reader) return Refuse("not a sound file this game can read (OGG, FLAC, WAV or MP3)");
  const double length = reader->seconds();
  const double to = options.to > 0 ? std::min(options.to, length) : length;
  if (options.from < 0 || options.from >= length || (options.to > 0 && options.to <= options.from)) {
    return Refuse("the part asked for (" + Seconds(options.from) + " to " + Seconds(options.to) +
                  ") is not within the recording's " + Seconds(length));
  }
  if (to - options.from > kMaxSeconds) {
    const bool cut = options.from > 0 || options.to > 0;
    return Refuse((cut ? "the part asked for is " : "") + Seconds(to - options.from) +
                  " long; a level is at most 10 minutes: choose a part of it (--from S --to S)");
  }
  if (to - options.from < kMinSeconds) {
    return Refuse(Seconds(to - options.from) + " of sound; a level needs at least 20 s of music");
  }
  heard = std::make_unique<AudioAnalyser>(reader->sampleRate());
  if (!heard->IsReady()) return Refuse("its sample rate of " + std::to_string(reader->sampleRate()) + " Hz cannot be analysed");
  first = static_cast<int64_t>(std::llround(options.from * reader->sampleRate()));
  last = static_cast<int64_t>(std::llround(to * reader->sampleRate()));
  if (first > 0 && !reader->Seek(first)) return Refuse("the recording cannot be read from " + Seconds(options.from));
  position = first;
  phase = Phase::Listen;
  return true;
}

// Reads a slice, mixed to mono for the analyser, and keeps the loudness of both channels.
bool RecordingImport::Work::Listen() {
  const int channels = reader->channels();
  const int64_t want = std::min(kSliceFrames, last - position);
  block.resize(static_cast<size_t>(std::max<int64_t>(want, 0) * channels));
  const int64_t got = want > 0 ? reader->Read(block.data(), want) : 0;
  mono.resize(static_cast<size_t>(got));
  for (int64_t i = 0; i < got; ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const float s = block[static_cast<size_t>(i * channels + c)];
      sum += s;
      frameEnergy += static_cast<double>(s) * s / channels;
    }
    mono[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
    if (++frameFill == AudioAnalyser::kFrameHop) {
      energy.push_back(frameEnergy / AudioAnalyser::kFrameHop);
      frameEnergy = 0;
      frameFill = 0;
    }
  }
  heard->Feed(mono.data(), got);
  position += got;
  progress = kAnalysisShare * static_cast<double>(position - first) / static_cast<double>(std::max<int64_t>(last - first, 1));
  if (got < want || position >= last) {
    // A file shorter than its header says ends here.
    last = position;
    heard->Finish();
    phase = Phase::Plan;
  }
  return true;
}

// Where the music lies in what was heard: from the first to the last frame not far under its
// loud parts, without the applause (or any sound without a pitch) at either end. Seconds from
// `first`.
void RecordingImport::Work::MusicBounds(double& begin, double& end) const {
  const auto& frames = heard->frames();
  std::vector<float> loudness;
  for (const auto& f : frames) loudness.push_back(f.loudness);
  std::sort(loudness.begin(), loudness.end());
  const double loud = loudness.empty() ? -120 : loudness[loudness.size() * 95 / 100];
  const double quiet = std::max(kSilentDb, loud - kQuietBelowLoud);
  begin = end = 0;
  const auto sounding = [&](const AudioAnalyser::Frame& f) { return f.loudness > quiet; };
  const auto from = std::find_if(frames.begin(), frames.end(), sounding);
  const auto to = std::find_if(frames.rbegin(), frames.rend(), sounding);
  if (from == frames.end()) return;
  size_t a = static_cast<size_t>(from - frames.begin()), b = static_cast<size_t>(frames.rend() - to);
  TrimUnpitched(a, b);
  const double half = AudioAnalyser::kFrameHop / 2.0 / heard->sampleRate();
  begin = std::max(0.0, frames[a].time - half);
  end = frames[b - 1].time + half;
}

// Whole seconds at either end of frames [a, b) in which under a quarter of the frames have a
// pitch (applause, a crowd, noise) are left out, then the ends move in to a pitched frame.
void RecordingImport::Work::TrimUnpitched(size_t& a, size_t& b) const {
  const auto& frames = heard->frames();
  const auto second = static_cast<size_t>(heard->sampleRate() / AudioAnalyser::kFrameHop);
  const auto pitched = [&](size_t k) { return frames[k].confidence >= kPitchedConfidence; };
  const auto share = [&](size_t from, size_t to) {
    size_t count = 0;
    for (size_t k = from; k < to; ++k) count += pitched(k);
    return static_cast<double>(count) / static_cast<double>(to - from);
  };
  const size_t a0 = a, b0 = b;
  while (b > a + 2 * second && share(b - second, b) < kPitchedShare) b -= second;
  while (a + 2 * second < b && share(a, a + second) < kPitchedShare) a += second;
  if (b != b0) {
    while (b > a + 1 && !pitched(b - 1)) --b;
  }
  if (a != a0) {
    while (a + 1 < b && !pitched(a)) ++a;
  }
}

// The RMS of both channels between `begin` and `end` (seconds from `first`).
double RecordingImport::Work::MusicRms(double begin, double end) const {
  const double hop = static_cast<double>(AudioAnalyser::kFrameHop) / heard->sampleRate();
  const auto a = static_cast<size_t>(std::clamp(begin / hop, 0.0, static_cast<double>(energy.size())));
  const auto b = static_cast<size_t>(std::clamp(end / hop, 0.0, static_cast<double>(energy.size())));
  double sum = 0;
  for (size_t k = a; k < b; ++k) sum += energy[k];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

bool RecordingImport::Work::Plan() {
  const auto& frames = heard->frames();
  const bool silent = std::none_of(frames.begin(), frames.end(),
                                   [](const AudioAnalyser::Frame& f) { return f.loudness > kSilentDb; });
  if (silent) return Refuse("silent: no sound above -60 dB");
  double begin = 0, end = 0;
  MusicBounds(begin, end);
  if (end - begin < kMinSeconds) {
    return Refuse(Seconds(end - begin) + " of music once the silence at its ends is left out; a level needs at least 20 s");
  }
  const RecordingImportChart::Plan plan = RecordingImportChart::Make(*heard, begin, end, options.difficulty);
  const double musicSeconds = end - begin;
  if (plan.tiles.size() < kChartMinTiles || static_cast<double>(plan.tiles.size()) < musicSeconds / 10) {
    return Refuse("no rhythm found to put tiles on (" + std::to_string(plan.tiles.size()) + " notes heard in " +
                  Seconds(musicSeconds) + ")");
  }
  // The song starts with the music, and early enough for the first tile to come down from
  // above the screen as the shipped levels' first tiles do; it ends a little after the music.
  const double leadRows = std::max(kMinLeadRows, std::ceil((plan.tiles.front().time - begin - kSongLeadsScroll) / plan.row));
  const double heardSeconds = static_cast<double>(last - first) / reader->sampleRate();
  RecordingSong::Part part;
  part.from = Microseconds(options.from + plan.tiles.front().time - kSongLeadsScroll - leadRows * plan.row);
  part.to = Microseconds(options.from + std::min(end + kTailSeconds, heardSeconds));
  part.gainDb = RecordingSong::GainDb(Loudness::GainFor(MusicRms(begin, end)));
  Chart(plan, part.from - options.from);
  result.tempo = plan.tempo;
  result.row = plan.row;
  result.start = part.from;
  result.end = part.to;
  result.songSeconds = part.to - part.from;
  result.gainDb = part.gainDb;
  reader.reset();
  std::string error;
  if (!song.Open(path, part, error)) return Refuse(error);
  phase = Phase::Encode;
  return true;
}

// The chart text and the tiles in song time; the tiles' times in `plan` are seconds from `first`,
// the song starts `songFrom` seconds after it.
void RecordingImport::Work::Chart(const RecordingImportChart::Plan& plan, double songFrom) {
  std::string text = "{\"ListNote\":[\n";
  for (size_t k = 0; k < plan.tiles.size(); ++k) {
    Tile tile = plan.tiles[k];
    tile.time -= songFrom;
    const float startpos = ChartNumber((tile.time - kSongLeadsScroll) / plan.row);
    const float longnode = tile.length > 0 ? ChartNumber(tile.length / plan.row) : 0.0f;
    text += "{\"typenode\":" + std::to_string(tile.isDouble ? 1 : 0) + ",\"startpos\":" + FloatText(startpos) +
            ",\"longnode\":" + FloatText(longnode) + "}" + (k + 1 < plan.tiles.size() ? ",\n" : "\n");
    if (k + 1 == plan.tiles.size()) result.timesong = static_cast<float>(startpos * plan.row);
    result.tiles.push_back(tile);
  }
  result.chart = text + "]}\n";
}

bool RecordingImport::Work::Encode() {
  const bool more = song.Step();
  progress = kAnalysisShare + (1 - kAnalysisShare) * song.progress();
  if (!song.error().empty()) return Refuse(song.error());
  if (!more) Finish();
  return true;
}

void RecordingImport::Work::Finish() {
  result.song = std::move(song.bytes());
  result.title = options.title.empty() ? TitleFromPath(path) : options.title;
  result.singer = options.singer.empty() ? "Unknown" : options.singer;
  heard.reset();
  progress = 1;
  phase = Phase::Done;
}

RecordingImport::RecordingImport(std::string path, Options options) : work_(std::make_unique<Work>()) {
  work_->path = std::move(path);
  work_->options = std::move(options);
}

RecordingImport::~RecordingImport() = default;
RecordingImport::RecordingImport(RecordingImport&&) noexcept = default;
RecordingImport& RecordingImport::operator=(RecordingImport&&) noexcept = default;

bool RecordingImport::Step() {
  Work& w = *work_;
  switch (w.phase) {
    case Work::Phase::Open: w.Open(); break;
    case Work::Phase::Listen: w.Listen(); break;
    case Work::Phase::Plan: w.Plan(); break;
    case Work::Phase::Encode: w.Encode(); break;
    case Work::Phase::Done: break;
  }
  return w.phase != Work::Phase::Done;
}

void RecordingImport::Run(const std::function<void(double)>& progress, const std::atomic<bool>* cancel) {
  while (Step()) {
    if (progress) progress(work_->progress);
    if (cancel != nullptr && cancel->load()) {
      work_->Refuse("cancelled");
      return;
    }
  }
  if (progress) progress(work_->progress);
}

double RecordingImport::progress() const { return work_->progress; }
bool RecordingImport::IsDone() const { return work_->phase == Work::Phase::Done; }
bool RecordingImport::IsRefused() const { return !work_->refusal.empty(); }
const std::string& RecordingImport::refusal() const { return work_->refusal; }
const RecordingImport::Result& RecordingImport::result() const { return work_->result; }

}  // namespace tiles
