// FaultyDisk: a disk whose reads of one file fail, or that fills up, for the store tests.
//
// While an instance lives, every SQLite connection opened in the process goes through a
// thin layer over the real file system; reads of the named file at or past `fromOffset`
// answer an I/O error, as a flaky disk would, and while the disk is full every write to any
// file answers that the disk is full. Everything else passes through unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace tiles::testing {

class FaultyDisk {
 public:
  FaultyDisk(const std::string& path, int64_t fromOffset);
  ~FaultyDisk();
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  int failedReads() const;
  void SetFull(bool full);
  int refusedWrites() const;
};

}  // namespace tiles::testing
