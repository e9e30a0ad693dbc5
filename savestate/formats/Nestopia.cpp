// Nestopia's savestates (".nst"), also the state of its libretro core: a tree of chunks,
// each a 4-byte id, a 32-bit length and the body. The file is one "NST\x1a" chunk; the RAM
// is its "CPU" chunk's "RAM" chunk, whose body is a method byte and the RAM, stored as it
// is (0) or as a zlib stream (1). Bytes after the tree (some builds append some) are kept.

#include <array>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/Layers.h"

namespace savestate {
namespace {

constexpr std::string_view Magic{"NST\x1a", 4};
constexpr std::string_view PastEnd = "whose chunks run past the end of the file";
constexpr std::uint8_t StoredAsIs = 0;
constexpr std::uint8_t Zlib = 1;

bool Claims(ByteSpan first) { return StartsWith(first, Magic); }

// The body of the chunk named `id` among those that fill `bytes`.
ByteSpan FindChunk(ByteSpan bytes, std::string_view id) {
  for (Cursor chunks(bytes, 0, std::string(PastEnd)); !chunks.AtEnd();) {
    const ByteSpan name = chunks.Take(4);
    const ByteSpan body = chunks.Take(chunks.U32());
    if (StartsWith(name, id)) return body;
  }
  throw Unreadable("whose chunks hold no console RAM");
}

// Where a chunk's 32-bit length lies in the file: just before its body.
std::size_t LengthOffset(ByteSpan file, ByteSpan body) {
  return static_cast<std::size_t>(body.data() - file.data()) - 4;
}

RamPlace Locate(ByteSpan file) {
  // The tree is the file's first chunk: the search ends there, before any bytes after it.
  const ByteSpan tree = FindChunk(file, Magic);
  const ByteSpan cpu = FindChunk(tree, {"CPU\0", 4});
  const ByteSpan ram = FindChunk(cpu, {"RAM\0", 4});
  if (ram.empty()) throw Unreadable("whose chunks hold no console RAM");
  const std::size_t dataAt = LengthOffset(file, ram) + 4 + 1;
  const ByteSpan data = ram.subspan(1);
  if (ram[0] == StoredAsIs) {
    if (data.size() != RamSize) throw Unreadable("whose console RAM is not 2 KiB");
    return {dataAt, std::nullopt, {}};
  }
  if (ram[0] != Zlib) throw Unreadable("whose console RAM is stored in a way the editor does not know");
  // A new stream changes the length of the RAM chunk and of the two chunks around it.
  const std::array<std::size_t, 3> lengths{LengthOffset(file, tree), LengthOffset(file, cpu), LengthOffset(file, ram)};
  Encoder encode = [dataAt, oldSize = data.size(), lengths](ByteSpan given, ByteSpan newRam) {
    const Bytes stream = Deflate(newRam);
    Bytes bytes(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(dataAt));
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    bytes.insert(bytes.end(), given.begin() + static_cast<std::ptrdiff_t>(dataAt + oldSize), given.end());
    for (const std::size_t at : lengths)
      PutLittleEndian32(bytes, at,
                        static_cast<std::uint32_t>(LittleEndian32(given.subspan(at)) - oldSize + stream.size()));
    return bytes;
  };
  return InDecoded(Inflate(data, RamSize), {0, std::nullopt, {}}, std::move(encode));
}

}  // namespace

const Format NestopiaFormat{"a Nestopia savestate", "Nestopia savestates", "*.nst *.ns?", Claims, Locate};

}  // namespace savestate
