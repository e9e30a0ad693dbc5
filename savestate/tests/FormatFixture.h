#pragma once
// Synthetic savestates of every NES emulator the editor knows, each written around a
// chosen 0x800-byte console RAM image, and a reader per kind that checks every container
// field, size and checksum of a file and tells where its RAM lies. The readers take any
// file of their kind, including one a real emulator wrote.

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "FceLayoutFixture.h"
#include "FixtureBytes.h"

namespace savestate::tests {

// RetroArch: RZIP, chunked zlib (each chunk deflated at `level`), around RASTATE blocks
// around a core's own data.
inline constexpr std::uint32_t RzipChunkSize = 131072;
Bytes Rzip(ByteView data, std::uint32_t chunkSize = RzipChunkSize, int level = 6);
// RASTATE v1: two blocks the editor does not know (one needs padding, one does not), `MEM `
// holding `core`, then `END `.
Bytes Rastate(ByteView core);
// The cores' data inside `MEM `: the classic "FCS" layout of version 9813 with the data
// bank register.
Bytes FceummCore(const Bytes& ram);
// The QuickNES core's state: synthetic, or the one the core wrote of the test ROM of the
// emulator round trips, with `ram` in its "LRAM" block.
Bytes QuickNesCore(const Bytes& ram);
Bytes RealQuickNesCore(const Bytes& ram);
std::size_t RamInQuickNesCore(ByteView core);
// A QuickNES state alone, as the file RetroArch writes without RASTATE.
Decoded ReadQuickNes(const Bytes& file);
// Any RetroArch state, RZIP or not, RASTATE or the core's data alone, of the Nestopia,
// FCEUmm, QuickNES or Mesen core. Bytes after RZIP's last chunk decode to themselves, after
// the data.
Decoded ReadRetroArch(const Bytes& file);

// Mesen 0.9: the "MST" layout of format 13 as its libretro core writes it, zero-padded
// after its blocks, also with a ROM name that begins like a zlib header; as the emulator
// itself writes it, with a screenshot.
Bytes MesenCore(const Bytes& ram);
Bytes MesenCoreNamedLikeZlib(const Bytes& ram);
Bytes Mesen(const Bytes& ram);
std::size_t RamInMesen(ByteView state);
Decoded ReadMesen(const Bytes& file);

// Nestopia: the "NST\x1a" chunk tree, its RAM chunk raw or zlib-packed.
Bytes Nestopia(const Bytes& ram, bool packed);
// A packed RAM chunk decodes to its method byte and the RAM, the lengths around it moved.
Decoded ReadNestopia(const Bytes& file);

// Mednafen: "MDFNSVST" with a preview and named sections, gzipped whole or not.
Bytes Mednafen(const Bytes& ram, bool gzipped);
// The state gzipped as other tools than Mednafen leave it: `header` on the first member, cut
// into `members` members (the first of 5 bytes, shorter than the magic), then `after`.
Bytes MednafenMembers(const Bytes& ram, ByteView header, int members, ByteView after);
// Gzipped files are read as Mednafen reads them, through zlib's gzread.
Decoded ReadMednafen(const Bytes& file);

// Mesen 2: "MSS" with a preview and the ROM's name, then key/value records, deflated or not.
Bytes Mesen2(const Bytes& ram, bool compressed);
// Compressed records decode to the header, the raw size and the records.
Decoded ReadMesen2(const Bytes& file);

// A zip archive as Mesen 2 writes one, each file deflated (at level 9, as Mesen 2 does) or stored.
struct ZipFile {
  std::string name;
  Bytes content;
  int level = 9;  // 0: stored
};
Bytes Zip(const std::vector<ZipFile>& files, std::string_view comment = {});
// Mesen 2's resume file: a screenshot, `state` as "Savestate.mss" and the ROM's details.
Bytes Mesen2Resume(const Bytes& state, bool deflated = true, std::string_view comment = {});
// Checks every header, size and CRC-32; see Mesen2ResumeFixture.cpp for what it decodes to.
Decoded ReadMesen2Resume(const Bytes& file);

// puNES: the version, the ROM's CRC-32, the data size, raw fields, the RAM the first
// memory record, a PNG screenshot after the data.
Bytes Punes(const Bytes& ram, std::uint32_t version);
Decoded ReadPunes(const Bytes& file);

// ares: "BST1" and fields without names or sizes.
Bytes Ares(const Bytes& ram);

// One way an emulator writes its savestates.
struct Variant {
  const char* name;
  const char* fileName;  // as the emulator names such a file
  const char* format;    // the description of the format that claims it
  bool compressed;       // a save replaces the file whole; otherwise it edits it in place
  Bytes (*write)(const Bytes& ram);
  Decoded (*read)(const Bytes& file);
  RamContent ram = RamContent::Random;  // what the RAM it is written around holds
};
std::span<const Variant> Variants();
inline void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// A file the editor recognises but refuses to edit: a savestate it cannot edit safely, or a
// file of another kind (a picture, an archive, the game's image...).
struct RefusedKind {
  const char* name;
  const char* fileName;
  const char* says;  // what the refusal calls it
  Bytes (*write)(const Bytes& ram);
};
std::span<const RefusedKind> RefusedKinds();

}  // namespace savestate::tests
