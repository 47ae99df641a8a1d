// The looks at a file by its name and its openings, counted on their way to the C library:
// the test program's own definitions of the functions come before the
// library's, for the program's code and for Qt's alike.
#include "stat_count.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace {

std::atomic<long> gLooks{0};
std::atomic<long> gOpens{0};

// The C library's functions passed on to.
enum Function { kStat, kStat64, kLstat, kLstat64, kFstatat, kFstatat64, kStatx, kOpen, kOpen64, kOpenat, kOpenat64 };
constexpr const char* kNames[] = {"stat",  "stat64", "lstat",  "lstat64", "fstatat", "fstatat64",
                                  "statx", "open",   "open64", "openat",  "openat64"};

bool StoreName(const char* path) {
  const size_t size = path ? std::strlen(path) : 0;
  return size >= 4 && std::memcmp(path + size - 4, ".TXT", 4) == 0;
}

// A look at path counted (a name of the store's form) and passed on to the
// C library's function.
template <Function kFunction, typename... Args>
int PassOn(const char* path, Args... args) {
  static const auto next = reinterpret_cast<int (*)(Args...)>(::dlsym(RTLD_NEXT, kNames[kFunction]));
  if (StoreName(path)) ++gLooks;
  return next(args...);
}

// The same for an opening (the functions take a mode after their flags).
template <Function kFunction>
int PassOnOpen(const char* path, int flags, mode_t mode) {
  static const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, kNames[kFunction]));
  if (StoreName(path)) ++gOpens;
  return next(path, flags, mode);
}
template <Function kFunction>
int PassOnOpenat(int folder, const char* path, int flags, mode_t mode) {
  static const auto next = reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, kNames[kFunction]));
  if (StoreName(path)) ++gOpens;
  return next(folder, path, flags, mode);
}

// The mode of an open that creates its file (the third argument, or the fourth of openat).
mode_t ModeOf(int flags, va_list& rest) { return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(rest, int)) : 0; }

}  // namespace

extern "C" {

int stat(const char* __restrict path, struct stat* __restrict info) noexcept { return PassOn<kStat>(path, path, info); }
int stat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
  return PassOn<kStat64>(path, path, info);
}
int lstat(const char* __restrict path, struct stat* __restrict info) noexcept {
  return PassOn<kLstat>(path, path, info);
}
int lstat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
  return PassOn<kLstat64>(path, path, info);
}
int fstatat(int folder, const char* __restrict path, struct stat* __restrict info, int flags) noexcept {
  return PassOn<kFstatat>(path, folder, path, info, flags);
}
int fstatat64(int folder, const char* __restrict path, struct stat64* __restrict info, int flags) noexcept {
  return PassOn<kFstatat64>(path, folder, path, info, flags);
}
int statx(int folder, const char* __restrict path, int flags, unsigned int mask,
          struct statx* __restrict info) noexcept {
  return PassOn<kStatx>(path, folder, path, flags, mask, info);
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return PassOnOpen<kOpen>(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return PassOnOpen<kOpen64>(path, flags, mode);
}
int openat(int folder, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return PassOnOpenat<kOpenat>(folder, path, flags, mode);
}
int openat64(int folder, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return PassOnOpenat<kOpenat64>(folder, path, flags, mode);
}

}  // extern "C"

long testing_support::StoreNameLooks() { return gLooks.load(); }
long testing_support::StoreNameOpens() { return gOpens.load(); }
