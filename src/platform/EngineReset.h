// EngineReset: forgets the engine's global state between worlds.
//
// The ad SDK (its network thread and handed-over steps), running steps and delayed calls, tweens, trigger overlaps, queued input, UI presses and the
// clock (the event log's time with it) all live in engine-wide state. Tests and benchmarks that build a fresh world, and the
// game at the start of every run, call this first.
#pragma once

namespace tiles {

// Forgets the engine's state, then runs every reset registered with AddWorldReset.
void ResetEngineState();

// The game's own world-wide state outside its instance slots (a catalogue read at start-up,
// load flags) registers its reset here once, so ResetEngineState forgets a whole world.
// Registering the same function twice keeps one entry.
void AddWorldReset(void (*reset)());

}  // namespace tiles
