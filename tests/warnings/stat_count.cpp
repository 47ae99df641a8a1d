// The looks at a file by its name, counted on their way to the C library:
// the test program's own definitions of the functions come before the
// library's, for the program's code and for Qt's alike.
#include "stat_count.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> gLooks{0};

void Count(const char* path) {
  if (!path) return;
  const size_t size = std::strlen(path);
  if (size >= 4 && std::memcmp(path + size - 4, ".TXT", 4) == 0) ++gLooks;
}

// The C library's function of the name.
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int stat(const char* __restrict path, struct stat* __restrict info) noexcept {
  static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
  Count(path);
  return next(path, info);
}

int stat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
  static const auto next = Next<int (*)(const char*, struct stat64*)>("stat64");
  Count(path);
  return next(path, info);
}

int lstat(const char* __restrict path, struct stat* __restrict info) noexcept {
  static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
  Count(path);
  return next(path, info);
}

int lstat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
  static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
  Count(path);
  return next(path, info);
}

int fstatat(int folder, const char* __restrict path, struct stat* __restrict info, int flags) noexcept {
  static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  Count(path);
  return next(folder, path, info, flags);
}

int fstatat64(int folder, const char* __restrict path, struct stat64* __restrict info, int flags) noexcept {
  static const auto next = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  Count(path);
  return next(folder, path, info, flags);
}

int statx(int folder, const char* __restrict path, int flags, unsigned int mask,
          struct statx* __restrict info) noexcept {
  static const auto next = Next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
  Count(path);
  return next(folder, path, flags, mask, info);
}

}  // extern "C"

long testing_support::StoreNameLooks() { return gLooks.load(); }
