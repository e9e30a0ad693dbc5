#pragma once
// What a load and a save cost at the least: the same system calls, made directly, with
// no checks and no conversions. The benchmarks compare Process::LoadSavestate and
// Process::SaveSavestate with these.

#include "BenchFiles.h"

namespace bench {

// The checks a safe load cannot skip and its reads: a statx of the name, open, a statx of
// the descriptor, a pread of the 16-byte header and one of the party table, close.
void RawLoad(const char* path, Table& table);

// The save's shape of calls: an open, a lock and a pread of the header; a posix_fallocate
// of the table and a one-byte pwrite for each person and level byte (18); then for each of
// the 27 words an open, one two-byte pwrite and a close; the first open's close; then the
// reload of RawLoad. Writes the bytes `table` holds.
void RawSave(const char* path, const Table& table);

// A compressed savestate's load at the least: open, a statx of its size, one pread of the
// whole file, close, and zlib's uncompress of the stored stream.
void RawLoadCompressed(const char* path, Table& table);

// Its save at the least: the reads and the uncompress of RawLoadCompressed, the table put
// into the payload, compress2, a temporary file beside it written with one pwrite, fsync,
// close and rename over the file; then the reload of RawLoadCompressed.
void RawSaveCompressed(const char* path, const Table& table);

}  // namespace bench
