#pragma once
// What a load and a save cost at the least: the same system calls, made directly, with
// no checks and no conversions. The benchmarks compare Process::LoadSavestate and
// Process::SaveSavestate with these.

#include "BenchFiles.h"

namespace bench {

// The checks a safe load cannot skip and its reads: a statx of the name, open, a statx of
// the descriptor, a pread of the 16-byte header and one of the party table, close.
void RawLoad(const char* path, Table& table);

// The save's shape of calls, with the checks a save that never writes into another file
// cannot skip: the safe open of RawLoad, a lock, a statx of the version (device, inode, size,
// change time), a pread of the header and one of the table (kept for a roll-back); a statx
// of the name's version before the first write, as another program may have written the
// file meanwhile; a posix_fallocate of the table and a one-byte pwrite for each person and
// level byte (18); then for each of the 27 words an open, a statx of the inode (the name may
// hold another file by now), one two-byte pwrite and a close; the first open's close; then
// the reload of RawLoad. Writes the bytes `table` holds.
void RawSave(const char* path, const Table& table);

// How a savestate's data is decoded and encoded at the least: zlib called directly, at
// places the codec knows in advance, with no checks.
struct RawCodec {
  Bytes (*decode)(const Bytes& file);
  Bytes (*encode)(const Bytes& file, const Bytes& decoded);  // the new file
  const RawCodec* inner = nullptr;                           // the layer inside the decoded data, if any
};
extern const RawCodec RawFceux;         // "FCSX": one zlib stream after a 16-byte header
extern const RawCodec RawRzip;          // RetroArch: RZIP chunks of zlib streams
extern const RawCodec RawGzip;          // Mednafen: the whole file one gzip stream
extern const RawCodec RawMesen2;        // Mesen 2: one zlib stream after the header and preview
extern const RawCodec RawMesen2Resume;  // Mesen 2's zip: its second entry deflated, a Mesen 2 state

// The data inside every layer of `file`.
Bytes DecodeAll(const RawCodec& codec, const Bytes& file);

// A decoded savestate's load at the least: open, a statx of its size, one pread of the
// whole file, close, the decode, and the table copied from `tableOffset` of the data.
void RawLoadDecoded(const BenchFile& file, Table& table);

// Its save at the least, as a correct replacement of the file makes it: an open and a lock of
// the file, a statx of its size, owner and mode, one pread of the whole file; the decode of
// each layer, the table put into the data, the encode of each layer; a temporary file beside
// it given the mode (the owner is the user's already) and the extended attributes
// (flistxattr finds none), its space reserved, written with one pwrite, flushed and closed;
// the rename over the file, the folder flushed, the lock's close; then the reload of
// RawLoadDecoded.
void RawSaveDecoded(const BenchFile& file, const Table& table);

}  // namespace bench
