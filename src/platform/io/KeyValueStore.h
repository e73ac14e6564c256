// KeyValueStore: int32 values under text keys, kept in one SQLite file.
//
// Keys are bound as statement parameters, never pasted into SQL. An absent key reads 0.
// Every write is committed before SetInt returns (WAL journal), so a killed process loses
// nothing that was written. Writes between Begin() and the matching Commit() land in one
// transaction: a run killed among them keeps all of them or none.
//
// A value is never dropped. A write the disk refuses (full, gone, read-only) stays in memory
// as the truth for the run: reads answer it, and it is written again with the next write and
// at Close(). The first refusal says its cause in one line, and IsSaving() turns false until
// every value is on disk again.
//
// Opening: a file SQLite finds is not a database, or is corrupt, is moved aside
// ("<file>.damaged-<time>") with a log line and a fresh store is started in its place. A
// file the disk cannot read is left untouched. A store that cannot be opened as usual (a
// full disk leaves no room for the journal's shared memory; a read-only dir has none) is
// opened without the shared memory, else read from a copy in the temporary dir, else read as
// it stands: its values show, and this run keeps its writes in memory only. If no store can
// be opened, reads answer only what this run wrote, with one line saying why.
//
// Contents: opening | values | transactions | state | test crash point
#pragma once

#include <cstdint>
#include <map>
#include <optional>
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

  // --- opening
  // Opens (or creates) the store at `path`; closes any store open before. False only when
  // no store could be opened or read in any way.
  bool Open(const std::string& path);
  // Writes what is still pending (the last try; one line when it fails), then closes and
  // forgets the values of this run.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  // --- values
  std::int32_t GetInt(const std::string& key);  // 0 when absent
  void SetInt(const std::string& key, std::int32_t value);
  bool HasKey(const std::string& key);
  void DeleteAll();

  // --- transactions
  // Writes until the matching Commit() go to disk together when it runs. They nest: only
  // the outermost Commit() writes.
  void Begin();
  void Commit();
  bool IsInTransaction() const { return depth_ > 0; }
  // Begin() for its lifetime.
  class Transaction {
   public:
    explicit Transaction(KeyValueStore& store) : store_(store) { store_.Begin(); }
    ~Transaction() { store_.Commit(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    KeyValueStore& store_;
  };

  // --- state
  // Every value written is on disk (false while writes wait in memory, or when the store is
  // read only or could not be opened).
  bool IsSaving() const { return db_ && !readOnly_ && pending_.empty() && !pendingWipe_; }
  // The store was opened to be read only: nothing of this run reaches its file.
  bool IsReadOnly() const { return readOnly_; }

  // The game's store: the file "progress.sqlite" in the private data dir (Files), opened on
  // the first call after start or after Close().
  static KeyValueStore& Default();
  static constexpr const char* kDefaultName = "progress.sqlite";

  // --- test crash point (tests only)
  // The process kills itself (SIGKILL) just before its `n`-th step of writing to disk from
  // now on (each value written, each commit, counted from 1); 0 turns it off.
  static void SetCrashPoint(int n);

 private:
  enum class Way { Shared, Exclusive, Copy, AsItStands };
  enum class Outcome { Opened, Damaged, Unreadable, Refused };
  Outcome OpenFile(const std::string& path, Way way, std::string& why);
  bool OpenFallback(const std::string& path, std::string& why);
  bool NoteReadOnly(const std::string& path);
  void CloseDb();
  bool Prepare();
  void Finalize();
  // Writes the pending values in one transaction; true when they are all on disk.
  bool Flush();
  bool WritePending(std::string& why);
  std::optional<std::int32_t> ReadDisk(const std::string& key);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* eraseAll_ = nullptr;
  std::string path_;
  std::string copy_;      // the temporary copy read in place of a read-only store, if any
  bool readOnly_ = false;
  bool failed_ = false;   // the last Open found no usable store
  bool refused_ = false;  // the disk refused the last flush (said once until one succeeds)
  int depth_ = 0;         // open Begin()s
  // Values not yet on disk, and a wipe of everything not yet on disk.
  std::map<std::string, std::int32_t> pending_;
  bool pendingWipe_ = false;
};

}  // namespace tiles
