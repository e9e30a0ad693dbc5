// Nestopia savestates: one "NST\x1a" chunk whose body holds chunks, the CPU's holding the
// RAM chunk: a method byte (0 raw, 1 zlib) and the RAM.
#include <optional>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

void AppendChunk(Bytes& body, std::string_view id, ByteView data) {
  Append(body, id);
  body.resize(body.size() + 4 - id.size(), 0);
  Append32(body, static_cast<std::uint32_t>(data.size()));
  Append(body, data);
}

Bytes DecodedRam(ByteView body) {
  Cursor at(body);
  const std::uint8_t method = at.Byte("the RAM's method");
  const ByteView data = at.Take(at.Left(), "the RAM");
  Check(method <= 1, "the RAM's method is " + std::to_string(method));
  Bytes decoded{method};
  Append(decoded, method == 1 ? Bytes(Inflate(data)) : Bytes(data.begin(), data.end()));
  Check(decoded.size() == 1 + 0x800, "the RAM chunk holds " + std::to_string(decoded.size() - 1) + " bytes of RAM");
  return decoded;
}

// The chunks that fill `body` again, a packed RAM chunk (inside "CPU", inside "NST")
// replaced by its method byte and the RAM it holds and each length moved to match. `ram`
// gets the offset of that RAM, `base` being the offset of `body`'s copy in the result.
Bytes DecodedChunks(ByteView body, std::string_view parent, std::size_t base, std::optional<std::size_t>& ram) {
  Bytes out;
  for (Cursor at(body); at.Left() > 0;) {
    const ByteView id = at.Take(4, "a chunk's id");
    const std::string name(id.begin(), id.end());
    const ByteView data = at.Take(at.U32("chunk " + name + "'s length"), "chunk " + name);
    Append(out, id);
    const std::size_t dataAt = base + out.size() + 4;
    Bytes decoded(data.begin(), data.end());
    if (parent == "NST" && name == std::string("CPU\0", 4)) decoded = DecodedChunks(data, "CPU", dataAt, ram);
    if (parent == "CPU" && name == std::string("RAM\0", 4)) {
      Check(!ram, "two RAM chunks");
      decoded = DecodedRam(data);
      ram = dataAt + 1;
    }
    Append32(out, static_cast<std::uint32_t>(decoded.size()));
    Append(out, decoded);
  }
  return out;
}

}  // namespace

Bytes Nestopia(const Bytes& ram, bool packed) {
  Bytes ramChunk{packed ? std::uint8_t{1} : std::uint8_t{0}};
  Append(ramChunk, packed ? ZlibStream(ram, 9) : ram);
  Bytes cpu;
  AppendChunk(cpu, "REG", RandomBytes(7, 41));
  AppendChunk(cpu, "RAM", ramChunk);
  AppendChunk(cpu, "FRM", RandomBytes(1, 42));
  AppendChunk(cpu, "CLK", RandomBytes(8, 43));
  Bytes body;
  AppendChunk(body, "NFO", RandomBytes(8, 44));
  AppendChunk(body, "CPU", cpu);
  AppendChunk(body, "APU", RandomBytes(0x5D, 45));
  AppendChunk(body, "PPU", RandomBytes(0x1230, 46));
  Bytes file;
  AppendChunk(file, "NST\x1a", body);
  return file;
}

Decoded ReadNestopia(const Bytes& file) {
  Cursor at(file);
  at.Expect("NST\x1a", "the magic");
  const ByteView body = at.Take(at.U32("the state's length"), "the state");
  Check(at.Left() == 0, "bytes after the state");
  std::optional<std::size_t> ram;
  Decoded decoded{{}, 0};
  Append(decoded.bytes, "NST\x1a");
  const Bytes chunks = DecodedChunks(body, "NST", 8, ram);
  Append32(decoded.bytes, static_cast<std::uint32_t>(chunks.size()));
  Append(decoded.bytes, chunks);
  Check(ram.has_value(), "no RAM chunk in the CPU chunk");
  decoded.ramOffset = *ram;
  return decoded;
}

}  // namespace savestate::tests
