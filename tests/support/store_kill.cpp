// A writer killed inside its write, for the process tests: loaded into a
// program with LD_PRELOAD, it puts itself between SQLite and the files as
// SQLite's default file layer, and counts the calls that change the
// settings store's files on disk (a write, a truncation, a sync, a file
// deleted and the sync of its folder after it: of the file named by
// GALECREST_REGISTRY and of the journal and log SQLite keeps beside it).
//   GALECREST_TEST_STORE_KILL_AT=n     the process kills itself (SIGKILL)
//                                      just before its n-th such call
//   GALECREST_TEST_STORE_CALLS=<file>  the number of calls made so far is
//                                      written into the file after each call
// Without the first it only counts.  The program itself is not changed.
#include <sqlite3.h>

#include "kill_count.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set up by the library's constructor, which may run before the dynamic
// initialisation of this file: plain data only.
sqlite3_vfs* gBase = nullptr;
sqlite3_vfs gVfs;
char gStore[4096];  // the store's path; its side files begin with it
KillCount gCount;

bool OfTheStore(const char* name) { return name && *gStore && std::strncmp(name, gStore, std::strlen(gStore)) == 0; }

// One call that changes the store on disk is about to be made.
void Call() { gCount.Call(); }

// A file of SQLite's, opened through the default layer, whose own object follows this one.
struct File {
  sqlite3_file base;
  bool counted;  // one of the store's
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int Close(sqlite3_file* f) { return Of(f)->Real()->pMethods->xClose(Of(f)->Real()); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Of(f)->Real()->pMethods->xRead(Of(f)->Real(), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  if (Of(f)->counted) Call();
  return Of(f)->Real()->pMethods->xWrite(Of(f)->Real(), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Of(f)->counted) Call();
  return Of(f)->Real()->pMethods->xTruncate(Of(f)->Real(), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Of(f)->counted) Call();
  return Of(f)->Real()->pMethods->xSync(Of(f)->Real(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->Real()->pMethods->xFileSize(Of(f)->Real(), size); }
int Lock(sqlite3_file* f, int level) { return Of(f)->Real()->pMethods->xLock(Of(f)->Real(), level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->Real()->pMethods->xUnlock(Of(f)->Real(), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Of(f)->Real()->pMethods->xCheckReservedLock(Of(f)->Real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->Real()->pMethods->xFileControl(Of(f)->Real(), op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->Real()->pMethods->xSectorSize(Of(f)->Real()); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Of(f)->Real()->pMethods->xDeviceCharacteristics(Of(f)->Real());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Of(f)->Real()->pMethods->xShmMap(Of(f)->Real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->Real()->pMethods->xShmLock(Of(f)->Real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->Real()->pMethods->xShmBarrier(Of(f)->Real()); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Of(f)->Real()->pMethods->xShmUnmap(Of(f)->Real(), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Of(f)->Real()->pMethods->xFetch(Of(f)->Real(), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return Of(f)->Real()->pMethods->xUnfetch(Of(f)->Real(), offset, p);
}

// The methods of the files opened here: those of version 3 (memory-mapped
// reads), without the shared-memory ones where the real file has none.
sqlite3_io_methods gMethods = {3,         Close,     Read,    Write,   Truncate, Sync,  FileSize,
                               Lock,      Unlock,    CheckReservedLock, FileControl, SectorSize,
                               DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = Of(f);
  file->base.pMethods = nullptr;
  const int rc = gBase->xOpen(gBase, name, file->Real(), flags, outFlags);
  if (rc != SQLITE_OK || !file->Real()->pMethods) return rc;
  file->counted = OfTheStore(name);
  file->base.pMethods = &gMethods;
  return rc;
}

// The folder of a file just deleted synced, so that the deletion is on the
// disk, as the default layer does it when asked to.
int SyncFolderOf(const char* name) {
  char folder[4096];
  std::snprintf(folder, sizeof folder, "%s", name);
  char* slash = std::strrchr(folder, '/');
  if (!slash) return SQLITE_OK;
  *(slash == folder ? slash + 1 : slash) = '\0';
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SQLITE_OK;  // as the default layer: a folder that cannot be opened is not synced
  const int synced = ::fsync(fd);
  ::close(fd);
  return synced == 0 ? SQLITE_OK : SQLITE_IOERR_DIR_FSYNC;
}

// A file of the store's deleted is a call; the sync of its folder that
// SQLite asks after it (a journal deleted at the end of a write) is a call
// of its own.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (!OfTheStore(name)) return gBase->xDelete(gBase, name, syncDir);
  Call();
  const int rc = gBase->xDelete(gBase, name, 0);
  if (rc != SQLITE_OK || (syncDir & 1) == 0) return rc;
  Call();
  return SyncFolderOf(name);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return gBase->xAccess(gBase, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return gBase->xFullPathname(gBase, name, n, out); }

__attribute__((constructor)) void Install() {
  const char* store = std::getenv("GALECREST_REGISTRY");
  if (!store || !*store) return;
  if (!::realpath(store, gStore)) std::snprintf(gStore, sizeof gStore, "%s", store);
  if (const char* at = std::getenv("GALECREST_TEST_STORE_KILL_AT")) gCount.killAt = std::atol(at);
  if (const char* calls = std::getenv("GALECREST_TEST_STORE_CALLS"))
    std::snprintf(gCount.callsFile, sizeof gCount.callsFile, "%s", calls);
  gBase = sqlite3_vfs_find(nullptr);
  if (!gBase) return;
  gVfs = *gBase;
  gVfs.zName = "galecrest-store-kill";
  gVfs.szOsFile = int(sizeof(File)) + gBase->szOsFile;
  gVfs.xOpen = Open;
  gVfs.xDelete = Delete;
  gVfs.xAccess = Access;
  gVfs.xFullPathname = FullPathname;
  gVfs.pAppData = nullptr;
  sqlite3_vfs_register(&gVfs, 1);
}

}  // namespace
