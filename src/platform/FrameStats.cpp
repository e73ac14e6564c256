/*
 * Times frames on a steady clock and boils them down to percentiles, means and peaks. BeginFrame,
 * BeginDraw and EndFrame have to come in that order, in skipped frames too, since EndFrame splits
 * the frame's time at the draw mark. EndFrame fills the frame's record but leaves its length open,
 * and the next BeginFrame sets the length and files the frame. The last frame therefore counts in
 * the work means but has no frame time. The figures sit in one static state that takes no lock, so
 * the calls belong on one thread.
 */
#include "platform/FrameStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/EventLog.h"
#include "platform/core/Memory.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/TextRenderer.h"

namespace tiles {
namespace {

using Clock = std::chrono::steady_clock;

struct State {
  bool on = false;
  std::vector<float> frameMs;  // reserved once, so measuring allocates nothing for a long run
  Clock::time_point enabled, frameStart, drawStart;
  double startupMs = 0;  // 0 until the first frame is drawn
  // Set by the first BeginFrame after Enable(true). Until then there is no earlier frame to close.
  bool started = false;
  double updateMs = 0, drawMs = 0;
  int64_t drawn = 0, skipped = 0;
  FrameStats::Frame current;             // the frame under way, its time still running
  int64_t spritesBefore = 0, textsBefore = 0;  // the renderer's counts at its start
  std::vector<FrameStats::Frame> longest;  // longest first, kLongestKept at most
  RenderMemory mostHeld;
};

State& S() {
  static State state;
  return state;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value below which `q` of the sorted values lie (nearest rank).
double Quantile(const std::vector<float>& sorted, double q) {
  // The rank counts from 1: five values at 0.5 give ceil(2.5) = 3, so sorted[2], the middle one.
  // The clamp keeps q = 0 from indexing before the first value.
  if (sorted.empty()) return 0;
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

double Round2(double v) { return std::round(v * 100) / 100; }
// In units of 1024 * 1024 bytes: 1572864 bytes give 1.5.
double Megabytes(int64_t bytes) { return Round2(static_cast<double>(bytes) / (1024.0 * 1024.0)); }

// Each kind peaks on its own, so the maxima may come from different frames and their sum can
// exceed what was held at one time.
void KeepMost(RenderMemory& most, const RenderMemory& now) {
  most.frames = std::max(most.frames, now.frames);
  most.pictures = std::max(most.pictures, now.pictures);
  most.prepared = std::max(most.prepared, now.prepared);
  most.texts = std::max(most.texts, now.texts);
  most.masks = std::max(most.masks, now.masks);
  most.stretches = std::max(most.stretches, now.stretches);
}

// Keeps `f` among the longest frames when it is one of them.
void KeepIfLong(std::vector<FrameStats::Frame>& longest, const FrameStats::Frame& f) {
  // Finds the first kept frame shorter than `f`. With 40, 30, 20, 18, 17 kept, a 25 goes in before
  // the 20 and the 17 drops off. The comparison is strict, so a tie lands behind the earlier
  // frame, or is left out when the list is full.
  const auto at = std::find_if(longest.begin(), longest.end(), [&f](const FrameStats::Frame& k) { return f.ms > k.ms; });
  if (at == longest.end() && longest.size() >= FrameStats::kLongestKept) return;
  longest.insert(at, f);
  if (longest.size() > FrameStats::kLongestKept) longest.pop_back();
}

}  // namespace

void FrameStats::Enable(bool on) {
  State& s = S();
  // A fresh state drops the old figures and clears `started`, so the time between two measurements
  // is not taken for a frame.
  s = State{};
  s.on = on;
  s.enabled = Clock::now();
  if (!on) return;
  s.frameMs.reserve(60 * 60 * 30);  // half an hour at 60 fps
  // One more than is kept, because KeepIfLong inserts before it drops the shortest.
  s.longest.reserve(kLongestKept + 1);
}

bool FrameStats::IsEnabled() { return S().on; }

void FrameStats::BeginFrame() {
  State& s = S();
  if (!s.on) return;
  const Clock::time_point now = Clock::now();
  // `current` still holds the previous frame as EndFrame left it. It has to be filed here, before
  // frameStart moves on.
  if (s.started) {
    s.current.ms = Ms(now - s.frameStart);
    s.frameMs.push_back(static_cast<float>(s.current.ms));
    KeepIfLong(s.longest, s.current);
  }
  s.frameStart = now;
  s.started = true;
  // The renderer's counts run on across frames, so their values now are what EndFrame subtracts to
  // get this frame's share.
  s.spritesBefore = SpriteTextures::rasterCount();
  s.textsBefore = TextRenderer::renderCount();
}

void FrameStats::BeginDraw() {
  if (S().on) S().drawStart = Clock::now();
}

void FrameStats::EndFrame(bool drawn) {
  State& s = S();
  if (!s.on) return;
  const Clock::time_point now = Clock::now();
  // The leading 0 is `ms`, which is not known until the next frame starts.
  s.current = {0,
               Time::frameCount(),
               Time::time(),
               Ms(s.drawStart - s.frameStart),
               Ms(now - s.drawStart),
               static_cast<int>(SpriteTextures::rasterCount() - s.spritesBefore),
               static_cast<int>(TextRenderer::renderCount() - s.textsBefore)};
  s.updateMs += s.current.updateMs;
  s.drawMs += s.current.drawMs;
  ++(drawn ? s.drawn : s.skipped);
  KeepMost(s.mostHeld, Renderer::memory());
  // `drawn` has just been counted up, so it equals 1 in a drawn frame just once, at the first.
  // Skipped frames before it add to the start-up time.
  if (drawn && s.drawn == 1) s.startupMs = Ms(now - s.enabled);
}

FrameStats::Summary FrameStats::Summarise(double periodSeconds) {
  const State& s = S();
  Summary out;
  out.periodMs = periodSeconds * 1000;
  out.drawn = s.drawn;
  out.skipped = s.skipped;
  out.startupMs = s.startupMs;
  out.longest = s.longest;
  out.peakResidentMB = Memory::PeakResidentMegabytes();
  out.mostHeld = s.mostHeld;
  // The work sums grow in EndFrame for drawn and skipped frames alike, so the means divide by
  // both. This is not `out.frames`, which counts closed frame times.
  const int64_t frames = s.drawn + s.skipped;
  if (frames > 0) {
    out.updateMs = s.updateMs / static_cast<double>(frames);
    out.drawMs = s.drawMs / static_cast<double>(frames);
  }
  // Sorts a copy, so a summary can be taken in mid-run without disturbing the measurement.
  std::vector<float> sorted = s.frameMs;
  std::sort(sorted.begin(), sorted.end());
  out.frames = static_cast<int64_t>(sorted.size());
  out.p50Ms = Quantile(sorted, 0.50);
  out.p99Ms = Quantile(sorted, 0.99);
  out.maxMs = sorted.empty() ? 0 : sorted.back();
  // upper_bound finds the first time above the limit, so a frame of exactly two periods is not
  // counted. With a period of 0.02 s the limit is 40 ms, and of 39, 40 and 41 only the last
  // counts.
  out.overTwoPeriods = sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), 2 * out.periodMs);
  return out;
}

void FrameStats::Report(double periodSeconds) {
  const Summary m = Summarise(periodSeconds);
  std::fprintf(stderr,
               "tiles: stats: %lld frame times, p50 %.2f ms, p99 %.2f ms, max %.2f ms, %lld over two periods "
               "(%.1f ms); a frame's work: update %.3f ms, draw %.3f ms (%lld frames drawn, %lld skipped); "
               "start-up to the first frame drawn %.1f ms\n",
               static_cast<long long>(m.frames), m.p50Ms, m.p99Ms, m.maxMs, static_cast<long long>(m.overTwoPeriods),
               2 * m.periodMs, m.updateMs, m.drawMs, static_cast<long long>(m.drawn),
               static_cast<long long>(m.skipped), m.startupMs);
  const RenderMemory& h = m.mostHeld;
  std::fprintf(stderr,
               "tiles: stats: memory: peak resident %.1f MB; the most the renderer held: pictures %.1f MB (kept "
               "for the loaded screens %.1f), texts %.1f, glow masks %.1f, stretched copies %.1f, frames %.1f\n",
               m.peakResidentMB, Megabytes(h.pictures), Megabytes(h.prepared), Megabytes(h.texts), Megabytes(h.masks),
               Megabytes(h.stretches), Megabytes(h.frames));
  nlohmann::json longest = nlohmann::json::array();
  if (!m.longest.empty()) std::fprintf(stderr, "tiles: stats: the longest frames:");
  for (const Frame& f : m.longest) {
    // Comparing addresses tells the last frame of the list, which ends the line, from one with
    // equal figures.
    std::fprintf(stderr, " %.2f ms at %.3f s (frame %lld: update %.2f ms, draw %.2f ms, %d sprites, %d texts made)%s",
                 f.ms, f.gameTime, static_cast<long long>(f.frame), f.updateMs, f.drawMs, f.sprites, f.texts,
                 &f == &m.longest.back() ? "\n" : ";");
    longest.push_back({{"ms", Round2(f.ms)},
                       {"time", std::round(f.gameTime * 1000) / 1000},
                       {"frame", f.frame},
                       {"update_ms", Round2(f.updateMs)},
                       {"draw_ms", Round2(f.drawMs)},
                       {"sprites", f.sprites},
                       {"texts", f.texts}});
  }
  // `longest` starts as an empty array, so the event has that key even when no frame was closed.
  EventLog::Write("stats", {{"frames", m.frames},
                            {"p50_ms", Round2(m.p50Ms)},
                            {"p99_ms", Round2(m.p99Ms)},
                            {"max_ms", Round2(m.maxMs)},
                            {"over_two_periods", m.overTwoPeriods},
                            {"period_ms", Round2(m.periodMs)},
                            {"update_ms", Round2(m.updateMs)},
                            {"draw_ms", Round2(m.drawMs)},
                            {"drawn", m.drawn},
                            {"skipped", m.skipped},
                            {"startup_ms", Round2(m.startupMs)},
                            {"longest", longest},
                            {"peak_resident_mb", Round2(m.peakResidentMB)},
                            {"pictures_mb", Megabytes(h.pictures)},
                            {"prepared_mb", Megabytes(h.prepared)},
                            {"texts_mb", Megabytes(h.texts)},
                            {"masks_mb", Megabytes(h.masks)},
                            {"stretches_mb", Megabytes(h.stretches)},
                            {"frames_mb", Megabytes(h.frames)}});
}

}  // namespace tiles
