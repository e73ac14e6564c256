#include "platform/io/KeyValueStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/io/Files.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

// WAL with synchronous=NORMAL: each autocommitted write is in the journal file before the
// call returns, so killing the process loses nothing; a checkpoint moves it into the main
// file later. busy_timeout covers a second process opening the same file.
constexpr const char* kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA busy_timeout=2000;"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)"
    " WITHOUT ROWID;";

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether SQLite's answer says the file itself is bad (not a database, or corrupt), as
// opposed to a disk, memory or lock problem that says nothing about the file.
bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

enum class Check { Sound, Damaged, Unreadable };

// A problem the integrity check lists that is a page it could not read ("unable to get the
// page. error code=N", "failed to get page N"): a disk error, unless the code is damage.
bool IsReadFailure(const std::string& problem) {
  const size_t code = problem.find("error code=");
  if (code != std::string::npos) return !IsDamage(std::atoi(problem.c_str() + code + 11));
  return problem.find("failed to get page") != std::string::npos;
}

// The quick integrity check: "ok" when pages, indexes and the table are readable; a list of
// problems when the file is damaged; an error, or pages it could not get, when the disk
// would not give the file up.
Check QuickCheck(sqlite3* db, std::string& why) {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
    return IsDamage(sqlite3_extended_errcode(db)) ? Check::Damaged : Check::Unreadable;
  }
  Check result = Check::Sound;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(check)) == SQLITE_ROW) {
    const unsigned char* answer = sqlite3_column_text(check, 0);
    const std::string problem = answer ? reinterpret_cast<const char*>(answer) : "";
    if (problem == "ok") continue;
    why = problem;
    if (IsReadFailure(problem)) {
      result = Check::Unreadable;
      break;
    }
    result = Check::Damaged;
  }
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    why = sqlite3_errmsg(db);
    result = IsDamage(sqlite3_extended_errcode(db)) ? Check::Damaged : Check::Unreadable;
  }
  sqlite3_finalize(check);
  return result;
}

// Moves a damaged store and its journal files aside, keeping them for a look later.
void MoveAside(const std::string& path) {
  const std::string aside = path + ".damaged-" + std::to_string(std::time(nullptr));
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::rename(path + suffix, aside + suffix, ignored);
  }
  Log::Line("store: %s is not a sound database; moved it to %s and started a new store",
            path.c_str(), ec ? "(could not move it)" : aside.c_str());
  if (ec) std::filesystem::remove(path, ec);
}

}  // namespace

KeyValueStore::~KeyValueStore() { CloseDb(); }

bool KeyValueStore::Open(const std::string& path) {
  CloseDb();
  failed_ = false;
  bool damaged = false;
  std::string why;
  if (OpenFile(path, damaged, why)) return true;
  CloseDb();
  // Only a file SQLite calls not a database, or corrupt, is moved aside; a busy or unreadable
  // one is left as it is, so a passing disk problem never costs the player their progress.
  if (damaged) {
    MoveAside(path);
    if (OpenFile(path, damaged, why)) return true;
    CloseDb();
  }
  Log::Line("store: cannot use %s (%s); it is left as it is and progress will not be kept this run",
            path.c_str(), why.c_str());
  failed_ = true;
  return false;
}

bool KeyValueStore::OpenFile(const std::string& path, bool& damaged, std::string& why) {
  path_ = path;
  warnedClosed_ = false;
  damaged = false;
  const auto fail = [&] {
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    damaged = IsDamage(code);
    return false;
  };
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    return fail();
  }
  if (!Exec(db_, kSetup)) return fail();
  switch (QuickCheck(db_, why)) {
    case Check::Sound: break;
    case Check::Damaged: damaged = true; return false;
    case Check::Unreadable: return false;
  }
  return Prepare() || fail();
}

bool KeyValueStore::Prepare() {
  return sqlite3_prepare_v3(db_, "SELECT value FROM kv WHERE key = ?1", -1,
                            SQLITE_PREPARE_PERSISTENT, &get_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_,
                            "INSERT INTO kv (key, value) VALUES (?1, ?2)"
                            " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_, "DELETE FROM kv WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                            &erase_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_, "DELETE FROM kv", -1, SQLITE_PREPARE_PERSISTENT, &eraseAll_,
                            nullptr) == SQLITE_OK;
}

void KeyValueStore::Finalize() {
  for (sqlite3_stmt** s : {&get_, &set_, &erase_, &eraseAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

void KeyValueStore::CloseDb() {
  Finalize();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void KeyValueStore::Close() {
  CloseDb();
  failed_ = false;
}

namespace {

// Runs a prepared write to its end; one line in the log when it fails.
void RunWrite(sqlite3* db, sqlite3_stmt* statement, const char* what) {
  if (sqlite3_step(statement) != SQLITE_DONE) {
    Log::Line("store: %s failed: %s", what, sqlite3_errmsg(db));
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

void BindKey(sqlite3_stmt* statement, const std::string& key) {
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::int32_t KeyValueStore::GetInt(const std::string& key) {
  if (!db_) return 0;
  BindKey(get_, key);
  std::int32_t value = 0;
  if (sqlite3_step(get_) == SQLITE_ROW && sqlite3_column_type(get_, 0) == SQLITE_INTEGER) {
    const sqlite3_int64 stored = sqlite3_column_int64(get_, 0);
    // Only this class writes the file; anything outside int32 is not ours and reads 0.
    if (stored >= INT32_MIN && stored <= INT32_MAX) value = static_cast<std::int32_t>(stored);
  }
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  return value;
}

bool KeyValueStore::HasKey(const std::string& key) {
  if (!db_) return false;
  BindKey(get_, key);
  const bool found = sqlite3_step(get_) == SQLITE_ROW;
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  return found;
}

void KeyValueStore::SetInt(const std::string& key, std::int32_t value) {
  if (!db_) {
    // A store that failed to open has said already that nothing is kept.
    if (!warnedClosed_ && !failed_) Log::Line("store: no store is open; \"%s\" was not kept", key.c_str());
    warnedClosed_ = true;
    return;
  }
  BindKey(set_, key);
  sqlite3_bind_int64(set_, 2, value);
  RunWrite(db_, set_, "a write");
}

void KeyValueStore::DeleteKey(const std::string& key) {
  if (!db_) return;
  BindKey(erase_, key);
  RunWrite(db_, erase_, "a delete");
}

void KeyValueStore::DeleteAll() {
  if (db_) RunWrite(db_, eraseAll_, "erasing the store");
}

KeyValueStore& KeyValueStore::Default() {
  static KeyValueStore store;
  if (!store.IsOpen()) {
    // A store that failed to open is not tried again at the same place on every read.
    const std::string path = Files::PathOf(kDefaultName);
    if (path.empty()) {
      store.failed_ = true;  // no private dir: Files said once that nothing is kept
      store.path_.clear();
    } else if (!(store.failed_ && store.path_ == path)) {
      store.Open(path);
    }
  }
  return store;
}

}  // namespace tiles
