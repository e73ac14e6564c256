#include "platform/io/KeyValueStore.h"

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/io/DiskSync.h"
#include "platform/io/Files.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

namespace fs = std::filesystem;

// WAL with synchronous=NORMAL: each committed write is in the journal file before the call
// returns, so killing the process loses nothing; a checkpoint moves it into the main file
// later. busy_timeout covers a second process opening the same file.
constexpr const char* kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA busy_timeout=2000;"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)"
    " WITHOUT ROWID;";
// Exclusive locking keeps the journal's index in the process's own memory, so a disk with no
// room for the shared-memory file still opens the store (and only this process uses it).
constexpr const char* kExclusive = "PRAGMA locking_mode=EXCLUSIVE;";

constexpr const char* kWithoutSaving = "its progress is read, and the game is playing without saving";

int crashCountdown = 0;  // the test crash point: steps of writing left before the kill

// The test crash point: one step of writing to disk is about to be taken.
void WriteStep() {
  if (crashCountdown > 0 && --crashCountdown == 0) ::raise(SIGKILL);
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether SQLite's answer says the file itself is bad (not a database, or corrupt), as
// opposed to a disk, memory or lock problem that says nothing about the file.
bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Whether the disk would not give the file's bytes up (as opposed to refusing to write).
bool IsReadError(int code) { return code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ; }

enum class Check { Sound, Damaged, Unreadable, Refused };

Check CheckOfCode(int code) {
  if (IsDamage(code)) return Check::Damaged;
  return IsReadError(code) ? Check::Unreadable : Check::Refused;
}

// A problem the integrity check lists that is a page it could not read ("unable to get the
// page. error code=N", "failed to get page N"): a disk error, unless the code is damage.
bool IsReadFailure(const std::string& problem) {
  const size_t code = problem.find("error code=");
  if (code != std::string::npos) return !IsDamage(std::atoi(problem.c_str() + code + 11));
  return problem.find("failed to get page") != std::string::npos;
}

// The quick integrity check: "ok" when pages, indexes and the table are readable; a list of
// problems when the file is damaged; pages it could not get when the disk would not give the
// file up; an error of another kind (locks, shared memory) when the disk refused something.
Check QuickCheck(sqlite3* db, std::string& why) {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db);
    return CheckOfCode(sqlite3_extended_errcode(db));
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
    result = CheckOfCode(sqlite3_extended_errcode(db));
  }
  sqlite3_finalize(check);
  return result;
}

// Moves a damaged store and its journal files aside, keeping them for a look later.
void MoveAside(const std::string& path) {
  const std::string aside = path + ".damaged-" + std::to_string(std::time(nullptr));
  std::error_code ec;
  fs::rename(path, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    fs::rename(path + suffix, aside + suffix, ignored);
  }
  Log::Line("store: %s is not a sound database; moved it to %s and started a new store",
            path.c_str(), ec ? "(could not move it)" : aside.c_str());
  if (ec) fs::remove(path, ec);
}

// The store and its journal copied into a new temporary dir, to be read there; "" when the
// store is missing or no copy could be made.
std::string CopyToTemp(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return "";
  std::string dir = (fs::temp_directory_path(ec) / "tiles-store-XXXXXX").string();
  if (ec || !::mkdtemp(dir.data())) return "";
  const std::string copy = dir + "/" + fs::path(path).filename().string();
  bool copied = fs::copy_file(path, copy, ec);
  if (copied && fs::exists(path + "-wal", ec)) copied = fs::copy_file(path + "-wal", copy + "-wal", ec);
  if (copied) return copy;
  fs::remove_all(dir, ec);
  return "";
}

void RemoveCopy(std::string& copy) {
  if (copy.empty()) return;
  std::error_code ec;
  fs::remove_all(fs::path(copy).parent_path(), ec);
  copy.clear();
}

// "file:" URI of a path, with the characters a URI gives a meaning escaped.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri;
}

}  // namespace

KeyValueStore::~KeyValueStore() { Close(); }

// --- opening

bool KeyValueStore::Open(const std::string& path) {
  Close();
  path_ = path;
  std::string why;
  Outcome outcome = OpenFile(path, Way::Shared, why);
  // Only a file SQLite calls not a database, or corrupt, is moved aside; a busy or unreadable
  // one is left as it is, so a passing disk problem never costs the player their progress.
  if (outcome == Outcome::Damaged) {
    MoveAside(path);
    outcome = OpenFile(path, Way::Shared, why);
  }
  if (outcome == Outcome::Opened) return NoteReadOnly(path);
  if (outcome != Outcome::Unreadable && OpenFallback(path, why)) return true;
  Log::Line("store: cannot use %s (%s); it is left as it is and progress will not be kept this run",
            path.c_str(), why.c_str());
  failed_ = true;
  return false;
}

// SQLite falls back to reading a file it may not write (where its journal files were there
// already): the store is then read only, and says so. True: the store is open.
bool KeyValueStore::NoteReadOnly(const std::string& path) {
  if (sqlite3_db_readonly(db_, "main") != 1) return true;
  readOnly_ = true;
  Log::Line("store: %s cannot be written (read only); %s", path.c_str(), kWithoutSaving);
  return true;
}

// A disk that refuses the usual open (full, or read only) still gives the player's progress.
bool KeyValueStore::OpenFallback(const std::string& path, std::string& why) {
  const std::string refused = why;
  if (OpenFile(path, Way::Exclusive, why) == Outcome::Opened) {
    Log::Debug("store: %s opened without the journal's shared memory (%s)", path.c_str(), refused.c_str());
    return NoteReadOnly(path);
  }
  for (const Way way : {Way::Copy, Way::AsItStands}) {
    if (OpenFile(path, way, why) != Outcome::Opened) continue;
    readOnly_ = true;
    Log::Line("store: %s cannot be written (%s); %s", path.c_str(), refused.c_str(), kWithoutSaving);
    return true;
  }
  why = refused;
  return false;
}

KeyValueStore::Outcome KeyValueStore::OpenFile(const std::string& path, Way way, std::string& why) {
  CloseDb();
  std::string file = path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (way == Way::Copy) {
    copy_ = CopyToTemp(path);
    if (copy_.empty()) {
      why = "no copy of it could be made";
      return Outcome::Refused;
    }
    file = copy_;
  } else if (way == Way::AsItStands) {
    // Immutable: no lock, no journal; the file as it stands (what was last checkpointed).
    file = FileUri(path) + "?immutable=1";
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  }
  Check check = Check::Sound;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK ||
      (way == Way::Exclusive && !Exec(db_, kExclusive)) || (way != Way::AsItStands && !Exec(db_, kSetup))) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(SQLITE_CANTOPEN);
    check = db_ ? CheckOfCode(sqlite3_extended_errcode(db_)) : Check::Refused;
  } else if ((check = QuickCheck(db_, why)) == Check::Sound && !Prepare()) {
    why = sqlite3_errmsg(db_);
    check = CheckOfCode(sqlite3_extended_errcode(db_));
  }
  if (check == Check::Sound) return Outcome::Opened;
  CloseDb();
  if (check == Check::Damaged) return Outcome::Damaged;
  return check == Check::Unreadable ? Outcome::Unreadable : Outcome::Refused;
}

bool KeyValueStore::Prepare() {
  return sqlite3_prepare_v3(db_, "SELECT value FROM kv WHERE key = ?1", -1,
                            SQLITE_PREPARE_PERSISTENT, &get_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_,
                            "INSERT INTO kv (key, value) VALUES (?1, ?2)"
                            " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_, "DELETE FROM kv", -1, SQLITE_PREPARE_PERSISTENT, &eraseAll_,
                            nullptr) == SQLITE_OK;
}

void KeyValueStore::Finalize() {
  for (sqlite3_stmt** s : {&get_, &set_, &eraseAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

void KeyValueStore::CloseDb() {
  Finalize();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  RemoveCopy(copy_);
}

void KeyValueStore::Close() {
  depth_ = 0;
  // A store that is read only, or never opened, has said already that nothing is kept.
  if (!Flush() && db_ && !readOnly_) {
    Log::Line("store: the disk still refused the run's last values at its end (%zu left unsaved)", pending_.size());
  }
  CloseDb();
  pending_.clear();
  pendingWipe_ = false;
  readOnly_ = false;
  failed_ = false;
  refused_ = false;
}

// --- values

namespace {

void BindKey(sqlite3_stmt* statement, const std::string& key) {
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

bool RunStep(sqlite3_stmt* statement) {
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return done;
}

}  // namespace

std::optional<std::int32_t> KeyValueStore::ReadDisk(const std::string& key) {
  if (!db_) return std::nullopt;
  BindKey(get_, key);
  std::optional<std::int32_t> value;
  if (sqlite3_step(get_) == SQLITE_ROW) {
    value = 0;
    const sqlite3_int64 stored = sqlite3_column_int64(get_, 0);
    // Only this class writes the file; anything outside int32 is not ours and reads 0.
    if (sqlite3_column_type(get_, 0) == SQLITE_INTEGER && stored >= INT32_MIN && stored <= INT32_MAX) {
      value = static_cast<std::int32_t>(stored);
    }
  }
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  return value;
}

std::int32_t KeyValueStore::GetInt(const std::string& key) {
  if (const auto it = pending_.find(key); it != pending_.end()) return it->second;
  return pendingWipe_ ? 0 : ReadDisk(key).value_or(0);
}

bool KeyValueStore::HasKey(const std::string& key) {
  if (pending_.count(key)) return true;
  return !pendingWipe_ && ReadDisk(key).has_value();
}

void KeyValueStore::SetInt(const std::string& key, std::int32_t value) {
  pending_[key] = value;
  if (depth_ == 0) Flush();
}

void KeyValueStore::DeleteAll() {
  pending_.clear();
  pendingWipe_ = true;
  if (depth_ == 0) Flush();
}

// --- transactions

void KeyValueStore::Begin() { ++depth_; }

void KeyValueStore::Commit() {
  if (depth_ > 0 && --depth_ == 0) Flush();
}

bool KeyValueStore::Flush() {
  if (pending_.empty() && !pendingWipe_) return true;
  if (!db_ || readOnly_) return false;
  std::string why;
  if (!WritePending(why)) {
    if (!refused_) {
      Log::Line("store: progress cannot be saved (%s); it is kept for this run and saved when the disk takes it",
                why.c_str());
    }
    refused_ = true;
    return false;
  }
  DiskSync::Changed();
  pending_.clear();
  pendingWipe_ = false;
  if (refused_) Log::Line("store: the progress kept in memory is saved now");
  refused_ = false;
  return true;
}

// One transaction: all the pending values reach the file, or none.
bool KeyValueStore::WritePending(std::string& why) {
  if (!Exec(db_, "BEGIN IMMEDIATE")) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  bool written = true;
  if (pendingWipe_) {
    WriteStep();
    written = RunStep(eraseAll_);
  }
  for (auto it = pending_.begin(); written && it != pending_.end(); ++it) {
    WriteStep();
    BindKey(set_, it->first);
    sqlite3_bind_int64(set_, 2, it->second);
    written = RunStep(set_);
  }
  if (written) {
    WriteStep();
    written = Exec(db_, "COMMIT");
  }
  if (written) return true;
  why = sqlite3_errmsg(db_);
  Exec(db_, "ROLLBACK");
  return false;
}

// --- the game's store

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

void KeyValueStore::SetCrashPoint(int n) { crashCountdown = n; }

}  // namespace tiles
