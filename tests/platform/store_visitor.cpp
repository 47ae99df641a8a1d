// Another program on the settings store, as the sqlite3 shell or a backup
// tool uses it: opens the file read-write, runs one query, prints each row's
// first column on a line of its own and closes the file again.
//   store_visitor <database> <query>
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  sqlite3_busy_timeout(db, 15000);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, argv[2], -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      std::printf("%s\n", text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) std::fprintf(stderr, "query failed: %s\n", sqlite3_errmsg(db));
  sqlite3_finalize(st);
  if (sqlite3_close(db) != SQLITE_OK) return 1;
  return rc == SQLITE_OK ? 0 : 1;
}
