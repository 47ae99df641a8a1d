// A program killed at each change it makes to its stored files, for the
// process tests: loaded into it with LD_PRELOAD, it counts the calls that
// put a file in place or take one away in the folders warnings/ and
// Incoming/ of its program folder (GALECREST_HOME): rename, renameat,
// renameat2, unlink and unlinkat, whatever their names (those of a folder
// opened once, given by its descriptor, included).
//   GALECREST_TEST_FOLDER_KILL_AT=n     the process kills itself (SIGKILL)
//                                       just before its n-th such call
//   GALECREST_TEST_FOLDER_CALLS=<file>  the number of calls made so far is
//                                       written into the file after each call
// Without the first it only counts.  The program itself is not changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kill_count.h"

namespace {

// Set up by the library's constructor: plain data only.
char gFolders[2][PATH_MAX + 16];  // the program folder's warnings/ and Incoming/, each ending in "/"
KillCount gCount;

// The full path of name as seen from the folder of descriptor at.
constexpr size_t kFullSize = 2 * PATH_MAX + 2;
bool FullPath(int at, const char* name, char (&full)[kFullSize]) {
  if (!name) return false;
  if (name[0] == '/') {
    snprintf(full, sizeof full, "%s", name);
    return true;
  }
  char folder[PATH_MAX];
  if (at == AT_FDCWD) {
    if (!::getcwd(folder, sizeof folder)) return false;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", at);
    const ssize_t size = ::readlink(link, folder, sizeof folder - 1);
    if (size < 0) return false;
    folder[size] = '\0';
  }
  snprintf(full, sizeof full, "%s/%s", folder, name);
  return true;
}

bool InTheFolders(int at, const char* name) {
  char full[kFullSize];
  if (!FullPath(at, name, full)) return false;
  for (const char* folder : gFolders)
    if (*folder && strncmp(full, folder, strlen(folder)) == 0) return true;
  return false;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void Install() {
  const char* home = getenv("GALECREST_HOME");
  if (!home || !*home) return;
  char real[PATH_MAX];
  if (!::realpath(home, real)) snprintf(real, sizeof real, "%s", home);
  snprintf(gFolders[0], sizeof gFolders[0], "%s/warnings/", real);
  snprintf(gFolders[1], sizeof gFolders[1], "%s/Incoming/", real);
  if (const char* at = getenv("GALECREST_TEST_FOLDER_KILL_AT")) gCount.killAt = atol(at);
  if (const char* calls = getenv("GALECREST_TEST_FOLDER_CALLS"))
    snprintf(gCount.callsFile, sizeof gCount.callsFile, "%s", calls);
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  if (InTheFolders(AT_FDCWD, from) || InTheFolders(AT_FDCWD, to)) gCount.Call();
  return next(from, to);
}
int renameat(int fromAt, const char* from, int toAt, const char* to) noexcept {
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (InTheFolders(fromAt, from) || InTheFolders(toAt, to)) gCount.Call();
  return next(fromAt, from, toAt, to);
}
int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned int flags) noexcept {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (InTheFolders(fromAt, from) || InTheFolders(toAt, to)) gCount.Call();
  return next(fromAt, from, toAt, to, flags);
}
int unlink(const char* name) noexcept {
  static const auto next = Next<int (*)(const char*)>("unlink");
  if (InTheFolders(AT_FDCWD, name)) gCount.Call();
  return next(name);
}
int unlinkat(int at, const char* name, int flags) noexcept {
  static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  if (InTheFolders(at, name)) gCount.Call();
  return next(at, name, flags);
}

}  // extern "C"
