/*
 * Puts a layer between SQLite and its default VFS that passes calls on to the real one, except
 * reads and writes told to fail. Creating a FaultyDisk registers the layer as the default, so
 * connections opened afterwards without naming a VFS go through it. Each open file is a small
 * header followed by the real VFS's own file object, and the hooks step from one to the other.
 * Settings, counters and method tables sit in one global, so one FaultyDisk may exist at a time,
 * and connections made through it must close before it goes.
 */
#include "support/FaultyDisk.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>

namespace tiles::testing {
namespace {

struct Fault {
  std::string path;
  int64_t fromOffset = 0;
  int failedReads = 0;
  bool full = false;
  int refusedWrites = 0;
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods{};
};
// The hooks are plain C functions with no room for a context of ours, so they find their state
// here. It is set only while a FaultyDisk lives.
Fault* gFault = nullptr;

// Our file: the real one follows it in the same allocation.
struct File {
  // Must stay the first member: SQLite sees only this base, and the hooks cast its pointer back to
  // File.
  sqlite3_file base;
  bool faulty;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(f) + 1); }

// Fails a read that ends past the offset, even if it starts before it. With fromOffset 8192, 4096
// bytes at 4096 end exactly at 8192 and pass; the same read at 8192 fails. Journal and WAL files
// are never marked faulty, so their reads go through.
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  if (reinterpret_cast<File*>(f)->faulty && at + n > gFault->fromOffset) {
    ++gFault->failedReads;
    return SQLITE_IOERR_READ;
  }
  return Real(f)->pMethods->xRead(Real(f), out, n, at);
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  // Unlike the read fault, this holds for every file opened through the layer, journals included.
  // Nothing is written in part, and truncating and syncing still work.
  if (gFault->full) {
    ++gFault->refusedWrites;
    return SQLITE_FULL;
  }
  return Real(f)->pMethods->xWrite(Real(f), in, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  // Left null until the real open succeeds, since SQLite calls xClose on a file whose methods are
  // set, even after a failed open.
  file->base.pMethods = nullptr;
  const int rc = gFault->real->xOpen(gFault->real, name, Real(f), flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  std::error_code ec;
  // Asked after the real open, when a database just created already exists on disk. `equivalent`
  // compares the files themselves, so another spelling of the path matches too, and with `ec` an
  // error gives false instead of throwing. The name can be null for a temporary file.
  file->faulty = name && (flags & SQLITE_OPEN_MAIN_DB) &&
                 std::filesystem::equivalent(name, gFault->path, ec);
  file->base.pMethods = &gFault->methods;
  return SQLITE_OK;
}

// This and the calls below hand over the real VFS, not the one they were given, because its
// functions expect their own object.
int Delete(sqlite3_vfs*, const char* name, int sync) { return gFault->real->xDelete(gFault->real, name, sync); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return gFault->real->xAccess(gFault->real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return gFault->real->xFullPathname(gFault->real, name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) { return gFault->real->xRandomness(gFault->real, n, out); }
int Sleep(sqlite3_vfs*, int micros) { return gFault->real->xSleep(gFault->real, micros); }
int CurrentTime(sqlite3_vfs*, double* out) { return gFault->real->xCurrentTime(gFault->real, out); }
int LastError(sqlite3_vfs*, int n, char* out) { return gFault->real->xGetLastError(gFault->real, n, out); }

}  // namespace

FaultyDisk::FaultyDisk(const std::string& path, int64_t fromOffset) {
  gFault = new Fault{path, fromOffset};
  // Looked up before the layer is registered; afterwards the default would be the layer itself,
  // and each call would go round in circles.
  gFault->real = sqlite3_vfs_find(nullptr);
  sqlite3_io_methods& m = gFault->methods;
  m.iVersion = 2;  // no memory-mapped reads: every read comes through Read
  m.xClose = Close, m.xRead = Read, m.xWrite = Write, m.xTruncate = Truncate, m.xSync = Sync;
  m.xFileSize = FileSize, m.xLock = Lock, m.xUnlock = Unlock, m.xCheckReservedLock = CheckReservedLock;
  m.xFileControl = FileControl, m.xSectorSize = SectorSize, m.xDeviceCharacteristics = DeviceCharacteristics;
  m.xShmMap = ShmMap, m.xShmLock = ShmLock, m.xShmBarrier = ShmBarrier, m.xShmUnmap = ShmUnmap;
  sqlite3_vfs& v = gFault->vfs;
  v.iVersion = 1;
  // SQLite allocates this many bytes per file, so both objects must fit. If File takes 16 bytes
  // and the real one 120, it is 136, with the real file starting at byte 16.
  v.szOsFile = static_cast<int>(sizeof(File)) + gFault->real->szOsFile;
  v.mxPathname = gFault->real->mxPathname;
  v.zName = "faulty-disk";
  v.xOpen = Open, v.xDelete = Delete, v.xAccess = Access, v.xFullPathname = FullPathname;
  v.xRandomness = Randomness, v.xSleep = Sleep, v.xCurrentTime = CurrentTime, v.xGetLastError = LastError;
  sqlite3_vfs_register(&v, 1);
}

FaultyDisk::~FaultyDisk() {
  // Unregistered before the delete, as SQLite's list points into the struct being freed.
  sqlite3_vfs_unregister(&gFault->vfs);
  delete gFault;
  gFault = nullptr;
}

int FaultyDisk::failedReads() const { return gFault->failedReads; }

// Can be switched back and forth on open connections; the count of refused writes carries on and
// is not reset.
void FaultyDisk::SetFull(bool full) { gFault->full = full; }

int FaultyDisk::refusedWrites() const { return gFault->refusedWrites; }

}  // namespace tiles::testing
