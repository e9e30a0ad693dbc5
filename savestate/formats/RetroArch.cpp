// RetroArch's savestates (".state", ".state1"...): by default RZIP, a chunked zlib
// compression, around RASTATE, a list of blocks of which "MEM " holds the core's own state;
// either layer may be missing. The core's state is Nestopia's chunk tree, the classic FCE
// layout (FCEUmm), QuickNES's blocks or Mesen's. RetroArch hands "MEM " to the core without checking its size,
// and the core's own size never changes.

#include <algorithm>
#include <string>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/Layers.h"

namespace savestate {
namespace {

constexpr std::string_view RzipMagic{"#RZIPv\x01#", 8};
constexpr std::size_t RzipHeaderSize = 20;
constexpr std::string_view RastateMagic = "RASTATE";
constexpr std::uint8_t RastateVersion = 1;

bool Claims(ByteSpan first) {
  return StartsWith(first, RzipMagic) || StartsWith(first, RastateMagic) || StartsWith(first, "MST");
}

RamPlace LocateCoreState(ByteSpan core) {
  if (NestopiaFormat.claims(core)) return NestopiaFormat.locate(core);
  if (QuickNesFormat.claims(core)) return QuickNesFormat.locate(core);
  if (StartsWith(core, "FCS")) return LocateFceState(core);
  if (StartsWith(core, "MST")) return LocateMesenCoreState(core);
  throw Unreadable("of a core whose state the editor does not know");
}

// Blocks: a 4-byte id, a 32-bit size, the data padded with zeros to a multiple of 8.
RamPlace LocateRastate(ByteSpan data) {
  Cursor blocks(data, RastateMagic.size(), "whose blocks run past the end of its data");
  if (blocks.U8() != RastateVersion) throw Unreadable("of a version the editor does not know");
  while (true) {
    const ByteSpan id = blocks.Take(4);
    const std::uint32_t size = blocks.U32();
    if (StartsWith(id, "END ")) throw Unreadable("that holds no core state");
    const std::size_t at = blocks.at();
    const ByteSpan block = blocks.Take(size);
    blocks.Skip((8 - size % 8) % 8);
    if (!StartsWith(id, "MEM ")) continue;
    Rebuild rebuild = [data = Bytes(data.begin(), data.end()), at, size](ByteSpan newCore) {
      if (newCore.size() != size) throw Unreadable("whose core state would change its size");
      Bytes bytes = data;
      std::copy(newCore.begin(), newCore.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      return bytes;
    };
    return InPart(at, LocateCoreState(block), std::move(rebuild));
  }
}

RamPlace LocateUncompressed(ByteSpan data) {
  return StartsWith(data, RastateMagic) ? LocateRastate(data) : LocateCoreState(data);
}

// RZIP: the magic, a 32-bit chunk size, a 64-bit total size, then per chunk a 32-bit size
// and one zlib stream of up to a chunk of the total. Bytes after the last chunk are kept.
RamPlace LocateRzip(ByteSpan file) {
  Cursor rzip(file, RzipMagic.size(), "whose compressed data runs past the end of the file");
  const std::uint32_t chunkSize = rzip.U32();
  const std::uint64_t total = rzip.U64();
  if (total > MaxDecodedSize)
    throw Unreadable("whose header gives a size of " + std::to_string(total) + " bytes, more than any savestate holds");
  if (chunkSize == 0) throw Unreadable("whose header gives a chunk size of 0");
  Bytes data;
  while (data.size() < total) {
    const ByteSpan stream = rzip.Take(rzip.U32());
    const Bytes chunk =
        Inflate(stream, std::min<std::size_t>(chunkSize, static_cast<std::size_t>(total) - data.size()));
    data.insert(data.end(), chunk.begin(), chunk.end());
  }
  Encoder encode = [chunkSize, trailing = Bytes(file.begin() + static_cast<std::ptrdiff_t>(rzip.at()), file.end())](
                       ByteSpan newData) {
    Bytes bytes(RzipMagic.begin(), RzipMagic.end());
    bytes.resize(RzipHeaderSize);
    PutLittleEndian32(bytes, 8, chunkSize);
    PutLittleEndian32(bytes, 12, static_cast<std::uint32_t>(newData.size()));
    PutLittleEndian32(bytes, 16, static_cast<std::uint32_t>(std::uint64_t{newData.size()} >> 32));
    for (std::size_t at = 0; at < newData.size(); at += chunkSize) {
      const Bytes stream = Deflate(newData.subspan(at, std::min<std::size_t>(chunkSize, newData.size() - at)));
      bytes.resize(bytes.size() + 4);
      PutLittleEndian32(bytes, bytes.size() - 4, static_cast<std::uint32_t>(stream.size()));
      bytes.insert(bytes.end(), stream.begin(), stream.end());
    }
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());
    return bytes;
  };
  RamPlace inData = LocateUncompressed(data);
  return InDecoded(std::move(data), std::move(inData), std::move(encode));
}

RamPlace Locate(ByteSpan file) { return StartsWith(file, RzipMagic) ? LocateRzip(file) : LocateUncompressed(file); }

}  // namespace

const Format RetroArchFormat{"a RetroArch savestate", "RetroArch savestates", "*.state *.state? *.state.auto", Claims,
                             Locate};

}  // namespace savestate
