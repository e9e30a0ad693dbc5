// RetroArch's savestates (".state", ".state1"...): by default RZIP, a chunked zlib
// compression, around RASTATE, a list of blocks of which "MEM " holds the core's own state;
// either layer may be missing. The core's state is Nestopia's chunk tree, the classic FCE
// layout (FCEUmm), QuickNES's blocks or Mesen's; with neither layer, the file is claimed by
// that core's own format. RetroArch hands "MEM " to the core without checking its size,
// and the core's own size never changes.

#include <algorithm>
#include <memory>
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
  return StartsWith(first, RzipMagic) || StartsWith(first, RastateMagic);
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
    Rebuild rebuild = [at, size](ByteSpan given, ByteSpan newCore) {
      if (newCore.size() != size) throw Unreadable("whose core state would change its size");
      Bytes bytes(given.begin(), given.end());
      std::copy(newCore.begin(), newCore.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      return bytes;
    };
    return InPart(at, size, LocateCoreState(block), std::move(rebuild));
  }
}

RamPlace LocateUncompressed(ByteSpan data) {
  return StartsWith(data, RastateMagic) ? LocateRastate(data) : LocateCoreState(data);
}

// What a save keeps of an RZIP file's data as it was read, so that a chunk whose data did
// not change is written again as it was stored in the file: a save then deflates only the
// chunks the party lies in, however many tiny chunks the file has.
struct RzipAsRead {
  Bytes data;
  std::uint32_t chunkSize;
  std::size_t end;  // of the last chunk
};

// The chunks of `newData`, and the bytes after the last chunk of `file` as they were.
Bytes EncodeRzip(const RzipAsRead& read, ByteSpan file, ByteSpan newData) {
  const std::uint32_t chunkSize = read.chunkSize;
  Bytes bytes;
  bytes.reserve(file.size());
  bytes.assign(file.begin(), file.begin() + RzipHeaderSize);
  PutLittleEndian32(bytes, 12, static_cast<std::uint32_t>(newData.size()));
  PutLittleEndian32(bytes, 16, static_cast<std::uint32_t>(std::uint64_t{newData.size()} >> 32));
  Cursor stored(file, RzipHeaderSize, "whose chunks changed");  // walked whole by the load
  Deflater deflater(chunkSize);
  for (std::size_t at = 0; at < newData.size(); at += chunkSize) {
    const ByteSpan chunk = newData.subspan(at, std::min<std::size_t>(chunkSize, newData.size() - at));
    if (at < read.data.size()) {
      const std::size_t storedAt = stored.at();
      stored.Skip(stored.U32());
      const ByteSpan old = ByteSpan(read.data).subspan(at, std::min<std::size_t>(chunkSize, read.data.size() - at));
      if (std::ranges::equal(chunk, old)) {
        bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(storedAt),
                     file.begin() + static_cast<std::ptrdiff_t>(stored.at()));
        continue;
      }
    }
    const std::size_t sizeAt = bytes.size();
    bytes.resize(sizeAt + 4);
    deflater.Append(chunk, bytes);
    PutLittleEndian32(bytes, sizeAt, static_cast<std::uint32_t>(bytes.size() - sizeAt - 4));
  }
  bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(read.end), file.end());
  return bytes;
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
  if (total / MostPacked > file.size()) throw Unreadable("whose compressed data is damaged");
  // One zlib state serves every chunk: a file may hold millions of one-byte chunks.
  Bytes data(static_cast<std::size_t>(total));
  Inflater inflater;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t size = std::min<std::size_t>(chunkSize, data.size() - at);
    inflater.Into(rzip.Take(rzip.U32()), std::span(data).subspan(at, size));
    at += size;
  }
  RamPlace inData = LocateUncompressed(data);
  auto read = std::make_shared<const RzipAsRead>(RzipAsRead{data, chunkSize, rzip.at()});
  return InDecoded(std::move(data), std::move(inData), [read = std::move(read)](ByteSpan given, ByteSpan newData) {
    return EncodeRzip(*read, given, newData);
  });
}

RamPlace Locate(ByteSpan file) { return StartsWith(file, RzipMagic) ? LocateRzip(file) : LocateUncompressed(file); }

}  // namespace

const Format RetroArchFormat{"a RetroArch savestate", "RetroArch savestates", "*.state *.state? *.state.auto", Claims,
                             Locate};

}  // namespace savestate
