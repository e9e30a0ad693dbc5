/*
 * Builds savestate files section by section and reads them back to find where the console RAM
 * lies. A section is a type byte, a 32-bit size and a body. Section 1's body is a run of
 * sub-chunks, each a NUL-padded 4-byte name, a 32-bit size and the data, with every number
 * little-endian. Sections lays out the CPU, PPU and optional screen sections, and ClassicState or
 * FcsxState puts a 16-byte header before them; FcsxState compresses them when given a level.
 * ReadFcsx and ReadFceux undo the header and compression, and ReadFceux then walks section 1 to
 * its RAM sub-chunk.
 */
#include "FceLayoutFixture.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace savestate::tests {
namespace {

// A sub-chunk: a 4-byte name, NUL-padded, its size, its bytes.
void AppendChunk(Bytes& body, std::string_view name, const Bytes& data) {
  Append(body, name);
  // The name must be at most 4 bytes, as the padding is 4 - name.size(). "PC", for example,
  // becomes 'P', 'C', 0, 0, then its size 2 and two data bytes, 10 bytes in all.
  body.resize(body.size() + 4 - name.size(), 0);
  Append32(body, static_cast<std::uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
}

// Each section costs 5 bytes over its body: the type byte and the body's length.
void AppendSection(Bytes& sections, std::uint8_t type, const Bytes& body) {
  sections.push_back(type);
  Append32(sections, static_cast<std::uint32_t>(body.size()));
  sections.insert(sections.end(), body.begin(), body.end());
}

// Every register comes from one 8-byte draw at fixed indices (PC 0-1, A 2, P 3, X 4, Y 5, S 6, DB
// 7), so both layouts hold the same values in a different order. With a 0x800-byte RAM the classic
// body is 10 + 5 × 9 + 2056 = 2111 bytes, and the DB chunk adds 9 more.
Bytes CpuSection(const Bytes& ram, CpuLayout layout, unsigned seed) {
  const Bytes registers = RandomBytes(8, seed);
  const auto reg = [&](std::size_t i, std::size_t size) {
    return Bytes(registers.begin() + static_cast<std::ptrdiff_t>(i),
                 registers.begin() + static_cast<std::ptrdiff_t>(i + size));
  };
  Bytes body;
  AppendChunk(body, "PC", reg(0, 2));
  AppendChunk(body, "A", reg(2, 1));
  if (layout == CpuLayout::Classic) AppendChunk(body, "P", reg(3, 1));
  AppendChunk(body, "X", reg(4, 1));
  AppendChunk(body, "Y", reg(5, 1));
  AppendChunk(body, "S", reg(6, 1));
  if (layout == CpuLayout::WithDataBank) {
    AppendChunk(body, "P", reg(3, 1));
    AppendChunk(body, "DB", reg(7, 1));
  }
  AppendChunk(body, "RAM", ram);
  return body;
}

Bytes PpuSection(unsigned seed) {
  Bytes body;
  AppendChunk(body, "NTAR", RandomBytes(0x800, seed));
  AppendChunk(body, "PRAM", RandomBytes(32, seed + 1));
  AppendChunk(body, "SPRA", RandomBytes(0x100, seed + 2));
  return body;
}

// A screen buffer: mostly runs of one colour, as a game's picture is, so it compresses;
// or noise, which does not.
Bytes ScreenSection(Screen kind, unsigned seed) {
  if (kind == Screen::Noise) return RandomBytes(65544, seed + 3);
  // Each 64-byte run takes one colour masked to 0..63. That needs 65544 / 64 + 1 = 1025 colours,
  // since the last run holds 8 bytes and has index 65543 / 64 = 1024.
  Bytes screen(65544);
  const Bytes colours = RandomBytes(screen.size() / 64 + 1, seed);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = colours[i / 64] & 0x3F;
  return screen;
}

Bytes Header(std::string_view magic, std::uint32_t size, std::uint32_t version, std::uint32_t stored) {
  Bytes header(16, 0);
  std::copy(magic.begin(), magic.end(), header.begin());
  Put32(header, 4, size);
  Put32(header, 8, version);
  Put32(header, 12, stored);
  return header;
}

// `head` followed by `tail`.
Bytes Joined(Bytes head, std::span<const std::uint8_t> tail) {
  const std::size_t at = head.size();
  head.resize(at + tail.size());
  std::copy(tail.begin(), tail.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
  return head;
}

// The offset in `sections` of the data of the one 0x800-byte "RAM" sub-chunk of section 1,
// every section and every sub-chunk of section 1 checked to fill its space exactly.
std::size_t RamInSections(ByteView sections) {
  // Offsets are counted from the start of sections. begin is where the section's body starts, and
  // chunk.At(), once a sub-chunk's name and size are read, is where its data starts within that
  // body. Take throws BadFile on any overrun, and the loops stop only at zero bytes left, so every
  // size must fill its space exactly. A RAM sub-chunk of another length, a second one, or none at
  // all also throws.
  std::optional<std::size_t> ram;
  for (Cursor at(sections); at.Left() > 0;) {
    const std::uint8_t type = at.Byte("a section's type");
    const std::uint32_t size = at.U32("a section's size");
    const std::size_t begin = at.At();
    const ByteView body = at.Take(size, "section " + std::to_string(type));
    if (type != 1) continue;
    for (Cursor chunk(body); chunk.Left() > 0;) {
      const std::string name = chunk.Text(4, "a sub-chunk's name");
      const std::uint32_t length = chunk.U32("sub-chunk " + name + "'s size");
      const std::size_t data = begin + chunk.At();
      chunk.Take(length, "sub-chunk " + name);
      if (name != "RAM") continue;
      Check(length == 0x800, "the RAM sub-chunk holds " + std::to_string(length) + " bytes");
      Check(!ram, "section 1 holds two RAM sub-chunks");
      ram = data;
    }
  }
  Check(ram.has_value(), "no RAM sub-chunk in section 1");
  return *ram;
}

}  // namespace

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// With cpuSectionFirst false the PPU section (type 3) comes before the CPU section (type 1); the
// screen section (type 8), when present, is always last.
Bytes Sections(const Bytes& ram, const StateShape& shape, unsigned seed) {
  Bytes sections;
  if (!shape.cpuSectionFirst) AppendSection(sections, 3, PpuSection(seed));
  AppendSection(sections, 1, CpuSection(ram, shape.cpu, seed));
  if (shape.cpuSectionFirst) AppendSection(sections, 3, PpuSection(seed));
  if (shape.screen != Screen::None) AppendSection(sections, 8, ScreenSection(shape.screen, seed));
  return sections;
}

std::size_t RamOffset(const Bytes& sections) {
  // The pattern is the padded name "RAM" followed by the size 0x800 as Append32 writes it. The
  // offset returned therefore lies just past the first such sub-chunk header, at its data.
  constexpr std::string_view ram{"RAM\0\x00\x08\0\0", 8};
  const auto at = std::search(sections.begin(), sections.end(), ram.begin(), ram.end());
  if (at == sections.end()) throw std::runtime_error("no RAM in the sections");
  return static_cast<std::size_t>(at - sections.begin()) + ram.size();
}

Bytes ClassicState(const Bytes& sections, std::uint32_t version) {
  // Version byte 0xFF: the version number follows at bytes 8-11.
  return Joined(Header("FCS\xFF", static_cast<std::uint32_t>(sections.size()), version, 0), sections);
}

// Without a level the stored size is 0xFFFFFFFF and the sections follow unchanged. With one,
// compress2's output, trimmed to its reported length, follows the header, and that length becomes
// the stored size; the payload size stays the uncompressed one.
Bytes FcsxState(const Bytes& sections, std::optional<int> level) {
  const auto size = static_cast<std::uint32_t>(sections.size());
  if (!level) return Joined(Header("FCSX", size, FcsxVersion, 0xFFFFFFFF), sections);
  Bytes stream(::compressBound(size));
  uLongf length = stream.size();
  if (::compress2(stream.data(), &length, sections.data(), size, *level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  stream.resize(length);
  return Joined(Header("FCSX", size, FcsxVersion, static_cast<std::uint32_t>(length)), stream);
}

FcsxParts ReadFcsx(const Bytes& file) {
  FcsxParts parts{std::string(file.begin(), file.begin() + 4), Read32(file, 4), Read32(file, 8), Read32(file, 12), {}};
  // 0xFFFFFFFF marks a stored payload, which is the rest of the file. Otherwise uncompress2 reads
  // at most storedSize bytes and must yield exactly payloadSize.
  if (parts.storedSize == 0xFFFFFFFF) {
    parts.payload.assign(file.begin() + 16, file.end());
    return parts;
  }
  parts.payload.resize(parts.payloadSize);
  uLongf length = parts.payloadSize;
  uLong stored = parts.storedSize;
  if (::uncompress2(parts.payload.data(), &length, file.data() + 16, &stored) != Z_OK || length != parts.payloadSize)
    throw std::runtime_error("the stored payload does not inflate");
  return parts;
}

Decoded ReadFceux(const Bytes& file) {
  Cursor header(file);
  const std::string magic = header.Text(4, "the header");
  const std::uint32_t payloadSize = header.U32("the payload size");
  header.U32("the version");
  // Any magic beginning "FCS" other than "FCSX" counts as classic, and Text cuts at a NUL, so
  // "FCS" followed by a NUL counts too. The version is read only to move past it.
  if (magic.starts_with("FCS") && magic != "FCSX") {
    Check(payloadSize == file.size() - 16, "the payload size is not the file's size less the header");
    return {file, 16 + RamInSections(ByteView(file).subspan(16))};
  }
  Check(magic == "FCSX", "the magic is neither FCS nor FCSX");
  const std::uint32_t storedSize = header.U32("the stored size");
  if (storedSize == 0xFFFFFFFF) {
    Check(payloadSize == file.size() - 16, "the payload size is not the file's size less the header");
    return {file, 16 + RamInSections(ByteView(file).subspan(16))};
  }
  // Inflate requires the stream to end exactly at storedSize, and bytes after it are ignored. The
  // result keeps header bytes 0-11 and drops the stored size, so the RAM offset is 12 plus its
  // offset in the payload.
  const Bytes payload = Inflate(header.Take(storedSize, "the stored stream"));
  Check(payload.size() == payloadSize, "the stream does not inflate to the payload size");
  Decoded decoded{Bytes(file.begin(), file.begin() + 12), 0};
  decoded.ramOffset = decoded.bytes.size() + RamInSections(payload);
  Append(decoded.bytes, payload);
  return decoded;
}

Bytes RamWithParty(const Record (&records)[SlotCount], unsigned seed, RamContent content) {
  // The party is written after the filler, so its records replace filler bytes from base 0x300.
  Bytes ram = RandomBytes(0x800, seed);
  if (content == RamContent::Compressible)
    for (std::uint8_t& byte : ram) byte = byte < 16 ? byte : 0;  // one byte in 16 is not 0
  for (int slot = 0; slot < SlotCount; ++slot) PutRecord(ram, slot, records[slot], 0x300);
  return ram;
}

}  // namespace savestate::tests
