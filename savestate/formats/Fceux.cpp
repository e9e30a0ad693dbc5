// FCEUX's savestates ("FCSX"): bytes 4-7 give the size of the sections, 12-15 the size of
// the zlib stream they are stored in, or 0xFFFFFFFF when they are stored as they are.
// FCEUX ignores any bytes after the stream; a save keeps them.

#include <string>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/FceSections.h"
#include "savestate/formats/Layers.h"

namespace savestate {
namespace {

constexpr std::size_t HeaderSize = 16;
constexpr std::uint32_t StoredAsIs = 0xFFFFFFFF;

bool Claims(ByteSpan first) { return StartsWith(first, "FCSX"); }

RamPlace LocateStoredAsIs(ByteSpan file, std::uint32_t size) {
  if (size > file.size() - HeaderSize) throw Unreadable("whose sections run past the end of the file");
  return {FindSectionRam(file, HeaderSize, HeaderSize + size), std::nullopt, {}};
}

RamPlace LocateCompressed(ByteSpan file, std::uint32_t size, std::uint32_t stored) {
  if (size > MaxDecodedSize)
    throw Unreadable("whose header gives a size of " + std::to_string(size) + " bytes, more than any savestate holds");
  if (stored > file.size() - HeaderSize) throw Unreadable("whose compressed data runs past the end of the file");
  Bytes sections = Inflate(file.subspan(HeaderSize, stored), size);
  const std::size_t ram = FindSectionRam(sections, 0, sections.size());
  // The header keeps its magic, size and version; only the stream's size changes.
  Encoder encode = [stored](ByteSpan given, ByteSpan newSections) {
    const Bytes stream = Deflate(newSections);
    Bytes bytes(given.begin(), given.begin() + HeaderSize);
    PutLittleEndian32(bytes, 12, static_cast<std::uint32_t>(stream.size()));
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    bytes.insert(bytes.end(), given.begin() + HeaderSize + stored, given.end());
    return bytes;
  };
  return InDecoded(std::move(sections), {ram, std::nullopt, {}}, std::move(encode));
}

RamPlace Locate(ByteSpan file) {
  if (file.size() < HeaderSize) throw Unreadable("whose header is cut short");
  const std::uint32_t size = LittleEndian32(file.subspan(4));
  const std::uint32_t stored = LittleEndian32(file.subspan(12));
  return stored == StoredAsIs ? LocateStoredAsIs(file, size) : LocateCompressed(file, size, stored);
}

}  // namespace

const Format FceuxFormat{"an FCEUX savestate", "FCE Ultra Savestates", "*.fc*", Claims, Locate};

}  // namespace savestate
