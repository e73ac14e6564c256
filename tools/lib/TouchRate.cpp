/*
 * Slides a window over the touches in one pass, adding each at its end and dropping old ones from
 * its start; a chart is first flattened into such a list.
 */
#include "TouchRate.h"

#include <algorithm>

#include "LevelChart.h"

namespace tiles {

TouchRate TouchRate::Of(const std::vector<Touch>& touches) {
  TouchRate rate;
  if (touches.empty()) return rate;
  int total = 0, inWindow = 0;
  size_t first = 0;
  for (size_t last = 0; last < touches.size(); ++last) {
    total += touches[last].count;
    inWindow += touches[last].count;
    while (Apart(touches[first].time, touches[last].time)) inWindow -= touches[first++].count;
    // Ten touches still in the window give 2 a second.
    rate.peak = std::max(rate.peak, inWindow / kWindow);
  }
  // A song shorter than the window asks its touches within that window.
  const double span = std::max(kWindow, touches.back().time - touches.front().time);
  // The span is at least kWindow, so a lone tile gives 0.2.
  rate.mean = total / span;
  return rate;
}

TouchRate TouchRate::Of(const LevelChart& chart) {
  std::vector<Touch> touches;
  for (size_t k = 0; k < chart.entries.size(); ++k) {
    touches.push_back({chart.EntrySongTime(k, chart.timesong), chart.entries[k].typenode == LevelChart::kDouble ? 2 : 1});
  }
  return Of(touches);
}

}  // namespace tiles
