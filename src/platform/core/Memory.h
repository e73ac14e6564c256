// Memory: how the process's heap gives memory back, and how much of it the process holds.
//
// Pictures come and go in blocks of megabytes (a screen's background, a text's page, the bands
// of a picture being rasterised on worker threads). The C library's allocator by default raises
// the size it maps straight from the system to the largest block freed so far, so later pictures
// land in its heaps, which keep every page they once held: a run's resident memory grows with
// what it ever drew, not with what it holds.
#pragma once

namespace tiles {

class Memory {
 public:
  // Large blocks (a picture of about 180 x 180 pixels and up) are mapped from the system and
  // handed back to it when freed, whatever was freed before. Call once, at the start.
  static void ReturnLargeBlocks();
  // The process's peak resident memory so far in megabytes (0 where the system does not say).
  static double PeakResidentMegabytes();
};

}  // namespace tiles
