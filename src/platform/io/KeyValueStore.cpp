#include "platform/io/KeyValueStore.h"

#include <sqlite3.h>

#include <cstdio>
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

// "ok" from the quick integrity check: pages, indexes and the table are readable.
bool LooksSound(sqlite3* db) {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return false;
  bool sound = sqlite3_step(check) == SQLITE_ROW;
  if (sound) {
    const unsigned char* answer = sqlite3_column_text(check, 0);
    sound = answer && std::string(reinterpret_cast<const char*>(answer)) == "ok";
  }
  sqlite3_finalize(check);
  return sound;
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
  if (OpenFile(path, damaged)) return true;
  CloseDb();
  // Only a file that is plainly not a sound database is moved aside; a busy or unreadable
  // one is left alone, so a passing problem never costs the player their progress.
  if (damaged) {
    MoveAside(path);
    if (OpenFile(path, damaged)) return true;
    CloseDb();
  }
  Log::Line("store: cannot open %s; progress will not be kept", path.c_str());
  failed_ = true;
  return false;
}

bool KeyValueStore::OpenFile(const std::string& path, bool& damaged) {
  path_ = path;
  warnedClosed_ = false;
  damaged = false;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  if (!Exec(db_, kSetup)) {
    const int code = sqlite3_errcode(db_);
    damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    return false;
  }
  if (!LooksSound(db_) || !Prepare()) {
    damaged = true;
    return false;
  }
  return true;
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
    if (!warnedClosed_) Log::Line("store: no store is open; \"%s\" was not kept", key.c_str());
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
    if (!path.empty() && !(store.failed_ && store.path_ == path)) store.Open(path);
  }
  return store;
}

}  // namespace tiles
