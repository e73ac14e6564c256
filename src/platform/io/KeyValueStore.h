// KeyValueStore: int32 values under text keys, kept in one SQLite file.
//
// Keys are bound as statement parameters, never pasted into SQL. An absent key reads 0.
// Every write is its own committed transaction (WAL journal), so a value is on disk when
// SetInt returns and a killed process loses nothing that was written.
//
// A file SQLite finds is not a database, or is corrupt, is moved aside
// ("<file>.damaged-<time>") with a log line and a fresh store is started in its place. A
// file that cannot be read (a disk error, a lock held too long) is left untouched. If no
// store can be opened, reads answer 0 and writes are dropped, with one line saying why:
// the game runs anyway.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tiles {

class KeyValueStore {
 public:
  KeyValueStore() = default;
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens (or creates) the store at `path`; closes any store open before. False only when
  // no store could be opened even after moving a damaged file aside.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  std::int32_t GetInt(const std::string& key);  // 0 when absent
  void SetInt(const std::string& key, std::int32_t value);
  bool HasKey(const std::string& key);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // The game's store: the file "progress.sqlite" in the private data dir (Files), opened on
  // the first call after start or after Close().
  static KeyValueStore& Default();
  static constexpr const char* kDefaultName = "progress.sqlite";

 private:
  bool OpenFile(const std::string& path, bool& damaged, std::string& why);
  void CloseDb();
  bool Prepare();
  void Finalize();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* eraseAll_ = nullptr;
  std::string path_;
  bool warnedClosed_ = false;
  bool failed_ = false;  // the last Open found no usable store
};

}  // namespace tiles
