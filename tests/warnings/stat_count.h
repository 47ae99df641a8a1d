#pragma once
// How often this process has looked at a file of the warnings store by its
// name: the calls of stat, lstat, fstatat and statx (and their 64-bit
// names) for a name ending in ".TXT", whoever makes them (the program, Qt).
// The calls go through to the system as ever; they are only counted on the
// way (stat_count.cpp defines them in the test program, ahead of the C
// library's).

namespace testing_support {

long StoreNameLooks();
// The same for the opening of such a file by its name: open and openat
// (and their 64-bit names).
long StoreNameOpens();

}  // namespace testing_support
