// Mednafen's savestates (".mc0"-".mc9"): by default one gzip stream around the whole state.
// Inflated: a magic, the save time, the version, the total length and a preview image's
// size, the preview, then sections up to the total length: a 32-byte name, a 32-bit size,
// and variables, each a 1-byte name length, the name, a 32-bit size and the data. The RAM
// is the variable "RAM" of section "CPU".

#include <string>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/Layers.h"

namespace savestate {
namespace {

constexpr std::string_view GzipMagic{"\x1f\x8b", 2};
constexpr std::string_view Magic = "MDFNSVST";
constexpr std::string_view OldMagic = "MEDNAFENSVESTATE";
constexpr std::size_t HeaderSize = 32;
constexpr std::uint32_t BigEndianFlag = 0x80000000;
constexpr std::string_view NoRam = "whose sections hold no console RAM";

bool IsState(ByteSpan bytes) { return StartsWith(bytes, Magic) || StartsWith(bytes, OldMagic); }

bool Claims(ByteSpan first) { return StartsWith(first, GzipMagic) || IsState(first); }

// The section's name up to its NUL padding.
std::string_view Name(ByteSpan padded) {
  const std::string_view name(reinterpret_cast<const char*>(padded.data()), padded.size());
  return name.substr(0, name.find('\0'));
}

std::size_t FindRamInCpuSection(ByteSpan section) {
  for (Cursor variables(section, 0, std::string(NoRam)); !variables.AtEnd();) {
    const ByteSpan name = variables.Take(variables.U8());
    const std::uint32_t size = variables.U32();
    const std::size_t at = variables.at();
    variables.Skip(size);
    if (Name(name) == "RAM" && size == RamSize) return at;
  }
  throw Unreadable(std::string(NoRam));
}

RamPlace LocateState(ByteSpan state) {
  Cursor header(state, 20, "whose header is cut short");
  const std::uint32_t total = header.U32() & ~BigEndianFlag;
  const std::uint64_t width = header.U32();
  const std::uint64_t height = header.U32();
  const std::uint64_t pixels = width * height;  // below 2^64
  if (total != state.size()) throw Unreadable("whose header gives another length than its data's");
  Cursor sections(state.first(total), HeaderSize, std::string(NoRam));
  if (pixels > total) throw Unreadable(std::string(NoRam));
  sections.Skip(pixels * 3);  // the preview, RGB
  while (!sections.AtEnd()) {
    const ByteSpan name = sections.Take(32);
    const std::size_t at = sections.at() + 4;
    const ByteSpan body = sections.Take(sections.U32());
    if (Name(name) == "CPU") return {at + FindRamInCpuSection(body), std::nullopt, {}};
  }
  throw Unreadable(std::string(NoRam));
}

// Read as Mednafen reads it, through zlib's gzread: the members one after another, what
// follows the last one left alone. A save writes one member, with the first one's header,
// and keeps the bytes after the last one.
// Damaged data is called a Mednafen savestate only when it begins like one.
RamPlace LocateCompressed(ByteSpan file) {
  GzipFile gzip;
  try {
    gzip = ReadGzip(file, MaxDecodedSize);
  } catch (const Unreadable& damage) {
    if (IsState(GzipStart(file, OldMagic.size()))) throw;
    throw Unreadable("gzip-compressed data", damage.what());
  }
  if (!IsState(gzip.data)) throw Unreadable("gzip-compressed data", "that holds no savestate the editor knows");
  RamPlace inState = LocateState(gzip.data);
  return InDecoded(
      std::move(gzip.data), std::move(inState),
      [frame = std::move(gzip.frame)](ByteSpan, ByteSpan newState) { return WriteGzip(*frame, newState); });
}

RamPlace Locate(ByteSpan file) { return StartsWith(file, GzipMagic) ? LocateCompressed(file) : LocateState(file); }

}  // namespace

const Format MednafenFormat{"a Mednafen savestate", "Mednafen savestates", "*.mc?", Claims, Locate};

}  // namespace savestate
