#pragma once
// What the preloaded killers (store_kill.cpp, folder_kill.cpp) share: the
// count of the calls they watch, the kill before the chosen one, and the
// count written into a file for the test after each call.  Plain data and
// system calls only: they run inside the program, before and beside its
// own initialisation.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

struct KillCount {
  long killAt = 0;            // 0: never
  char callsFile[4096] = {};  // where the count goes (none: empty)
  std::atomic<long> calls{0};

  // One watched call is about to be made.
  void Call() {
    const long n = ++calls;
    if (killAt > 0 && n >= killAt) ::kill(::getpid(), SIGKILL);
    if (!*callsFile) return;
    const int fd = ::open(callsFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld\n", n);
    [[maybe_unused]] ssize_t written = ::write(fd, text, size_t(length));
    ::close(fd);
  }
};
