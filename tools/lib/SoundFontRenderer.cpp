#include "SoundFontRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "OnsetDetector.h"

namespace tiles {

namespace {

constexpr int kChannels = 64;  // the synthesiser's MIDI channels: 32 plain, 32 ducked
constexpr int kChunk = 64 * SoundFontRenderer::kBlock;  // frames rendered at most between two events

// FluidSynth's informational messages would fill the build log; its warnings and errors stay.
void QuietLog() {
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

int Controller(double value) { return std::clamp(static_cast<int>(std::lround(value * 127.0)), 0, 127); }

// One note-on or note-off, on the block it is moved to.
struct Event {
  int64_t block;
  bool on;
  int channel, key, velocity;
};

// How long each (channel, key, velocity) of an on-time note takes to speak, in samples.
using Latencies = std::map<std::tuple<int, int, int>, int64_t>;

std::vector<Event> Events(const std::vector<SoundFontRenderer::Note>& notes, const std::vector<int>& channelOf,
                          const Latencies& latencies) {
  std::vector<Event> events;
  const auto block = [](int64_t sample) {
    return static_cast<int64_t>(std::llround(static_cast<double>(sample) / SoundFontRenderer::kBlock));
  };
  for (const auto& n : notes) {
    const int channel = channelOf[static_cast<size_t>(n.channel)];
    const int velocity = std::clamp(n.velocity, 1, 127);
    const int64_t early = n.onTime ? latencies.at({channel, n.key, velocity}) : 0;
    const int64_t on = std::max<int64_t>(0, block(n.on - early));
    events.push_back({on, true, channel, n.key, velocity});
    events.push_back({std::max(block(n.off), on + 1), false, channel, n.key, 0});
  }
  // A note let go on the block where the same key strikes again is let go first.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.block != b.block ? a.block < b.block : (!a.on && b.on);
  });
  return events;
}

// A synthesiser with one SoundFont loaded, freed when it goes.
class Synth {
 public:
  explicit Synth(const std::string& soundFont) {
    QuietLog();
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", SoundFontRenderer::kSampleRate);
    fluid_settings_setint(settings_, "synth.midi-channels", kChannels);
    fluid_settings_setint(settings_, "synth.audio-channels", 2);
    fluid_settings_setint(settings_, "synth.audio-groups", 2);
    fluid_settings_setint(settings_, "synth.polyphony", 512);
    // Full scale: the mix is mastered to its loudness afterwards, in floating point.
    fluid_settings_setnum(settings_, "synth.gain", 1.0);
    // Only the samples of the presets the song selects are decoded.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    if (synth_ != nullptr) font_ = fluid_synth_sfload(synth_, soundFont.c_str(), 0);
    if (!loaded()) return;
    fluid_synth_chorus_on(synth_, -1, 0);
    // A small room: short, fairly damped, wide.
    fluid_synth_set_reverb_group_roomsize(synth_, -1, 0.45);
    fluid_synth_set_reverb_group_damp(synth_, -1, 0.5);
    fluid_synth_set_reverb_group_width(synth_, -1, 0.9);
    fluid_synth_set_reverb_group_level(synth_, -1, 0.6);
  }
  ~Synth() {
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  bool loaded() const { return synth_ != nullptr && font_ != FLUID_FAILED; }
  fluid_synth_t* get() const { return synth_; }
  int font() const { return font_; }

 private:
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int font_ = FLUID_FAILED;
};

// Plays every on-time note's key alone, after a little silence, and finds where the onset
// detector hears it start: the time it takes to speak. Then lets the room fall silent, so
// nothing of it reaches the song.
bool MeasureLatencies(fluid_synth_t* synth, const std::vector<SoundFontRenderer::Note>& notes,
                      const std::vector<int>& channelOf, Latencies& latencies) {
  constexpr int kSilence = 16 * OnsetDetector::kHop;       // 23 ms before the note
  constexpr int kProbe = 110 * SoundFontRenderer::kBlock;  // 160 ms of it
  for (const auto& n : notes) {
    if (n.onTime) latencies[{channelOf[static_cast<size_t>(n.channel)], n.key, std::clamp(n.velocity, 1, 127)}] = 0;
  }
  std::vector<float> buffers[4];
  for (auto& b : buffers) b.assign(kProbe, 0.0f);
  float* dry[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
  std::vector<float> mono(kSilence + kProbe, 0.0f);
  for (auto& [probe, latency] : latencies) {
    const auto [channel, key, velocity] = probe;
    for (auto& b : buffers) std::fill(b.begin(), b.end(), 0.0f);
    fluid_synth_noteon(synth, channel, key, velocity);
    if (fluid_synth_process(synth, kProbe, 0, nullptr, 4, dry) != FLUID_OK) return false;
    fluid_synth_all_sounds_off(synth, channel);
    for (int i = 0; i < kProbe; ++i) {
      mono[kSilence + i] = 0.5f * (buffers[0][i] + buffers[1][i] + buffers[2][i] + buffers[3][i]);
    }
    const std::vector<int64_t> onsets = OnsetDetector::Find(mono, SoundFontRenderer::kSampleRate);
    latency = onsets.empty() ? 0 : onsets.front() - kSilence;
  }
  if (latencies.empty()) return true;
  std::vector<float> silence(kChunk * 2);
  float* out[2] = {silence.data(), silence.data() + kChunk};
  for (int64_t done = 0; done < 3 * SoundFontRenderer::kSampleRate; done += kChunk) {
    if (fluid_synth_write_float(synth, kChunk, out[0], 0, 1, out[1], 0, 1) != FLUID_OK) return false;
  }
  return true;
}

}  // namespace

bool SoundFontRenderer::Render(const std::string& soundFont, const std::vector<Channel>& channels,
                               const std::vector<Note>& notes, int64_t length, Stems& out,
                               std::string& error) {
  Synth loaded(soundFont);
  if (!loaded.loaded()) {
    error = soundFont + ": cannot load the SoundFont";
    return false;
  }
  fluid_synth_t* synth = loaded.get();
  // Audio group = channel % 2: plain channels on the even ones, ducked on the odd ones.
  std::vector<int> channelOf;
  int plain = 0, ducked = 1;
  for (const Channel& c : channels) {
    int& next = c.ducked ? ducked : plain;
    if (next >= kChannels) {
      error = "more than " + std::to_string(kChannels / 2) + " instruments in one stem";
      return false;
    }
    channelOf.push_back(next);
    fluid_synth_set_channel_type(synth, next, c.program.drums() ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    if (fluid_synth_program_select(synth, next, loaded.font(), c.program.bank, c.program.number) != FLUID_OK) {
      error = soundFont + ": no preset for " + GeneralMidi::Name(c.program) + " (bank " +
              std::to_string(c.program.bank) + ", program " + std::to_string(c.program.number) + ")";
      return false;
    }
    fluid_synth_cc(synth, next, 7, Controller(c.volume));
    fluid_synth_cc(synth, next, 10, Controller((std::clamp(c.pan, -1.0, 1.0) + 1) / 2));
    fluid_synth_cc(synth, next, 91, Controller(c.reverb));
    fluid_synth_cc(synth, next, 93, 0);
    next += 2;
  }
  for (const Note& n : notes) {
    if (n.channel < 0 || static_cast<size_t>(n.channel) >= channels.size()) {
      error = "a note on channel " + std::to_string(n.channel) + ", which has no instrument";
      return false;
    }
  }

  Latencies latencies;
  if (!MeasureLatencies(synth, notes, channelOf, latencies)) {
    error = "the synthesiser failed to render";
    return false;
  }
  const std::vector<Event> events = Events(notes, channelOf, latencies);
  const int64_t blocks = (length + kBlock - 1) / kBlock;
  std::vector<float> buffers[6];
  for (auto& b : buffers) b.assign(kChunk, 0.0f);
  out.plain.assign(static_cast<size_t>(blocks * kBlock * 2), 0.0f);
  out.ducked.assign(out.plain.size(), 0.0f);
  size_t next = 0;
  for (int64_t block = 0; block < blocks;) {
    for (; next < events.size() && events[next].block <= block; ++next) {
      const Event& e = events[next];
      if (e.on) fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
      else fluid_synth_noteoff(synth, e.channel, e.key);
    }
    int64_t until = std::min(blocks, block + kChunk / kBlock);
    if (next < events.size()) until = std::min(until, std::max(events[next].block, block + 1));
    const int frames = static_cast<int>((until - block) * kBlock);
    for (auto& b : buffers) std::fill(b.begin(), b.begin() + frames, 0.0f);
    // Dry: group 0 left/right, group 1 left/right; effects: reverb left/right, chorus left/right
    // (the chorus is off, so it shares the reverb's buffers).
    float* dry[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    float* fx[4] = {buffers[4].data(), buffers[5].data(), buffers[4].data(), buffers[5].data()};
    if (fluid_synth_process(synth, frames, 4, fx, 4, dry) != FLUID_OK) {
      error = "the synthesiser failed to render";
      return false;
    }
    const size_t at = static_cast<size_t>(block * kBlock) * 2;
    for (int i = 0; i < frames; ++i) {
      out.plain[at + 2 * i] = buffers[0][i] + buffers[4][i];
      out.plain[at + 2 * i + 1] = buffers[1][i] + buffers[5][i];
      out.ducked[at + 2 * i] = buffers[2][i];
      out.ducked[at + 2 * i + 1] = buffers[3][i];
    }
    block = until;
  }
  out.plain.resize(static_cast<size_t>(length) * 2);
  out.ducked.resize(static_cast<size_t>(length) * 2);
  return true;
}

}  // namespace tiles
