/*
 * Resolves which sound delay holds, the run's own ahead of the stored one, and passes it to the
 * song clock in seconds after each change.
 */
#include "audio/AudioOffset.h"

#include <algorithm>

#include "platform/audio/SongClock.h"
#include "platform/core/EventLog.h"
#include "platform/io/KeyValueStore.h"

namespace tiles {
namespace {

std::optional<int> forRun;

int Clamped(int ms) { return std::clamp(ms, -AudioOffset::kMost, AudioOffset::kMost); }

}  // namespace

void AudioOffset::SetForRun(std::optional<int> ms) {
  forRun = ms ? std::optional<int>(Clamped(*ms)) : std::nullopt;
  Apply();
}

int AudioOffset::Current() {
  if (forRun) return *forRun;
  // Clamped on reading as well as on writing, so a stored 900 still comes out as 300.
  return Clamped(KeyValueStore::Default().GetInt(KEY_AUDIO_OFFSET));
}

void AudioOffset::Store(int ms) {
  KeyValueStore::Default().SetInt(KEY_AUDIO_OFFSET, Clamped(ms));
  if (EventLog::IsOpen()) EventLog::Write("setting", {{"name", "audio_offset"}, {"value", Clamped(ms)}});
  Apply();
}

void AudioOffset::Apply() { SongClock::SetOffset(Current() / 1000.0); }

}  // namespace tiles
