// CrashPoints: a change to the store run again and again in forked children, the k-th
// killed (SIGKILL) just before its k-th step of writing to disk (k = 1, 2, ...), until one
// runs to its end. Before each child the store file is put back as it was; after each, the
// file is opened as the next start would open it and handed to `check`.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"

namespace tiles::testing {

struct CrashRuns {
  int killed = 0;    // children killed at a crash point
  bool ended = false;  // a child ran the change to its end
};

// `change()` runs in each child (the store reopens there on its first use); `check(store,
// killed)` sees the store each child left.
template <class Change, class Check>
CrashRuns KillAtEachCrashPoint(Change change, Check check, int most = 40) {
  namespace fs = std::filesystem;
  const std::string path = Files::PathOf(KeyValueStore::kDefaultName);
  const std::string before = path + ".before";
  KeyValueStore::Default().Close();  // no connection is carried across fork
  fs::copy_file(path, before, fs::copy_options::overwrite_existing);
  CrashRuns runs;
  for (int k = 1; k <= most && !runs.ended; ++k) {
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix);
    fs::copy_file(before, path, fs::copy_options::overwrite_existing);
    const pid_t child = ::fork();
    if (child == 0) {
      KeyValueStore::SetCrashPoint(k);
      change();
      KeyValueStore::SetCrashPoint(0);
      KeyValueStore::Default().Close();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "crash point " << k;
    runs.killed += killed;
    runs.ended = !killed;
    KeyValueStore store;
    EXPECT_TRUE(store.Open(path)) << "crash point " << k;
    SCOPED_TRACE("crash point " + std::to_string(k));
    check(store, killed);
  }
  return runs;
}

}  // namespace tiles::testing
