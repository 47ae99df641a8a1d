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

// The C library's functions passed on to.
enum Function { kStat, kStat64, kLstat, kLstat64, kFstatat, kFstatat64, kStatx };
constexpr const char* kNames[] = {"stat", "stat64", "lstat", "lstat64", "fstatat", "fstatat64", "statx"};

// A look at path counted (a name of the store's form) and passed on to the
// C library's function.
template <Function kFunction, typename... Args>
int PassOn(const char* path, Args... args) {
  static const auto next = reinterpret_cast<int (*)(Args...)>(::dlsym(RTLD_NEXT, kNames[kFunction]));
  const size_t size = path ? std::strlen(path) : 0;
  if (size >= 4 && std::memcmp(path + size - 4, ".TXT", 4) == 0) ++gLooks;
  return next(args...);
}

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

}  // extern "C"

long testing_support::StoreNameLooks() { return gLooks.load(); }
