// Mednafen savestates: "MDFNSVST", a preview picture, then sections of named variables,
// the whole file gzipped or not.
#include <optional>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

// One named variable of a section, written by AppendSection as a one-byte name length, the name, a
// 32-bit data length and the data.
struct Variable {
  std::string_view name;
  Bytes data;
};

// Builds the body first so its length is known, then writes the section's name padded to 32 bytes,
// that length and the body.
void AppendSection(Bytes& state, std::string_view name, const std::vector<Variable>& variables) {
  Bytes body;
  for (const Variable& variable : variables) {
    body.push_back(static_cast<std::uint8_t>(variable.name.size()));
    Append(body, variable.name);
    Append32(body, static_cast<std::uint32_t>(variable.data.size()));
    Append(body, variable.data);
  }
  Append(state, name);
  // Pads the name with zeros to 32 bytes, so "CPU" takes 3 bytes and 29 zeros; the name must be at
  // most 32 bytes.
  state.resize(state.size() + 32 - name.size(), 0);
  Append32(state, static_cast<std::uint32_t>(body.size()));
  Append(state, body);
}

// The offset of the 0x800-byte variable "RAM" of the section "CPU" in `sections`.
std::optional<std::size_t> RamInSection(ByteView body, std::size_t base) {
  std::optional<std::size_t> ram;
  // Reads variables in the layout AppendSection writes until the body is used up.
  for (Cursor at(body); at.Left() > 0;) {
    const std::string name = at.Text(at.Byte("a variable's name length"), "a variable's name");
    const std::uint32_t size = at.U32("variable " + name + "'s size");
    // Taken before the data is skipped, so it points at the variable's data; adding `base` makes
    // it an offset in the whole state, not in the body.
    const std::size_t offset = base + at.At();
    at.Take(size, "variable " + name);
    // The name must match exactly, so a variable such as "NTARAM" is passed over.
    if (name != "RAM") continue;
    Check(size == 0x800, "the RAM variable holds " + std::to_string(size) + " bytes");
    Check(!ram, "two RAM variables");
    ram = offset;
  }
  // Empty when the section holds no RAM variable; the caller turns that into a failure.
  return ram;
}

}  // namespace

// Header layout: 8-byte magic, 8-byte time, 4-byte version, 4-byte total length at offset 20,
// width and height, then 64*60*3 = 11520 preview bytes, so sections begin at 32 + 11520.
Bytes Mednafen(const Bytes& ram, bool gzipped) {
  constexpr std::uint32_t width = 64, height = 60;
  Bytes state;
  Append(state, "MDFNSVST");
  Append64(state, 1765000000);  // the save time
  Append32(state, 0x00102900);  // 1.29.0
  Append32(state, 0);           // the total length, set below
  Append32(state, width);
  Append32(state, height);
  Append(state, RandomBytes(width * height * 3, 51));
  // Found by name: another section holds a variable whose name ends in "RAM", and the RAM
  // is neither the first section nor its section's first variable.
  AppendSection(state, "PPU", {{"NTARAM", RandomBytes(0x800, 52)}, {"PALRAM", RandomBytes(0x20, 53)}});
  AppendSection(state, "CPU",
                {{"PC", RandomBytes(2, 54)},
                 {"A", RandomBytes(1, 55)},
                 {"P", RandomBytes(1, 56)},
                 {"PI", RandomBytes(1, 57)},
                 {"RAM", ram},
                 {"X", RandomBytes(1, 58)},
                 {"Y", RandomBytes(1, 59)},
                 {"S", RandomBytes(1, 60)}});
  AppendSection(state, "INPUT", {{"JoySR", RandomBytes(8, 61)}});
  // Offset 20 is 8 magic + 8 time + 4 version bytes; the length counts the state before any gzip.
  Put32(state, 20, static_cast<std::uint32_t>(state.size()));
  return gzipped ? Gzip(state) : state;
}

// Splits the plain state across `members` gzip members, the first written with `header`, then
// appends `after` to the file.
Bytes MednafenMembers(const Bytes& ram, ByteView header, int members, ByteView after) {
  const Bytes state = Mednafen(ram, false);
  // With several members the first holds only 5 bytes, so the member boundary falls inside the
  // magic.
  const std::size_t first = members > 1 ? 5 : state.size();
  Bytes file = GzipMember(ByteView(state).first(first), header);
  ByteView rest = ByteView(state).subspan(first);
  for (int left = members - 1; left > 0; --left) {
    // Each member but the last takes half of what is left: with 3 members and 1000 bytes after the
    // first 5, they get 500 and 500.
    const std::size_t part = left > 1 ? rest.size() / 2 : rest.size();
    Append(file, Gzip(rest.first(part)));
    rest = rest.subspan(part);
  }
  Append(file, after);
  return file;
}

Decoded ReadMednafen(const Bytes& file) {
  // The gzip magic 1F 8B decides whether to unpack.
  const bool gzipped = file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B;
  Decoded decoded{gzipped ? GzRead(file) : file, 0};
  Check(decoded.bytes.size() >= 32, "the header is cut short");
  Cursor at(decoded.bytes);
  const std::string magic = at.Text(8, "the magic");
  // Also accepts the 16-byte magic "MEDNAFENSVESTATE"; the second 8 bytes are read only when the
  // first are "MEDNAFEN".
  Check(magic == "MDFNSVST" || (magic == "MEDNAFEN" && at.Text(8, "the magic") == "SVESTATE"),
        "the magic is not MDFNSVST");
  // Jumps to offset 20, skipping the time and version.
  at = Cursor(decoded.bytes, 20);
  // The top bit is masked off before the length is compared with the unpacked state's size.
  Check((at.U32("the total length") & 0x7FFFFFFF) == decoded.bytes.size(),
        "the total length is not the state's length");
  // Widened to 64 bits so width*height*3 cannot overflow 32 bits.
  const std::uint64_t width = at.U32("the preview's width");
  at.Take(width * at.U32("the preview's height") * 3, "the preview");
  std::optional<std::size_t> ram;
  while (at.Left() > 0) {
    const std::string name = at.Text(32, "a section's name");
    const std::uint32_t size = at.U32("section " + name + "'s size");
    // The body's offset in the state, passed as `base` so the RAM offset found is relative to the
    // whole state.
    const std::size_t offset = at.At();
    const ByteView body = at.Take(size, "section " + name);
    if (name != "CPU") continue;
    Check(!ram, "two CPU sections");
    ram = RamInSection(body, offset);
    // A CPU section without RAM fails at once, before any later section is read.
    Check(ram.has_value(), "no RAM variable in the CPU section");
  }
  Check(ram.has_value(), "no CPU section");
  decoded.ramOffset = *ram;
  return decoded;
}

}  // namespace savestate::tests
