#pragma once
// What a load and a save cost at the least: the same system calls, made directly, with
// no checks and no conversions. The benchmarks compare Process::LoadSavestate and
// Process::SaveSavestate with these.

#include "BenchFiles.h"

namespace bench {

// open, one pread of the party table, close.
void RawLoad(const char* path, Table& table);

// The save's shape of calls: one open with a one-byte pwrite for each person and level
// byte (18) and a close; then for each of the 27 words an open, one two-byte pwrite and a
// close; then the reload of RawLoad. Writes the bytes `table` holds.
void RawSave(const char* path, const Table& table);

}  // namespace bench
