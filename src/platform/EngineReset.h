// EngineReset: forgets the engine's global state between worlds.
//
// Running steps and delayed calls, tweens, trigger overlaps, queued input, UI presses and the
// clock all live in engine-wide state. Tests and benchmarks that build a fresh world, and the
// game when it replaces one, call this first.
#pragma once

namespace tiles {

void ResetEngineState();

}  // namespace tiles
