/*
 * Walks FCE sections to the first type-1 section, then its sub-chunks to the RAM chunk, and
 * returns that chunk's offset. Both walks throw the same reason when they run out.
 */
#include "savestate/formats/FceSections.h"

#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

constexpr std::uint8_t CpuSection = 1;
constexpr std::string_view RamName{"RAM\0", 4};
constexpr std::string_view NoRam = "whose sections hold no console RAM";

// A chunk named RAM of another size is passed over; a size that runs past the body throws.
std::size_t FindRamInCpuSection(ByteSpan body) {
  for (Cursor chunks(body, 0, std::string(NoRam)); !chunks.AtEnd();) {
    const ByteSpan name = chunks.Take(4);
    const std::uint32_t size = chunks.U32();
    const std::size_t at = chunks.at();
    chunks.Skip(size);
    if (StartsWith(name, RamName) && size == RamSize) return at;
  }
  throw Unreadable(std::string(NoRam));
}

}  // namespace

std::size_t FindSectionRam(ByteSpan bytes, std::size_t begin, std::size_t end) {
  // bytes.first(end) makes the sections' end the cursor's end.
  for (Cursor sections(bytes.first(end), begin, std::string(NoRam)); !sections.AtEnd();) {
    const std::uint8_t type = sections.U8();
    // The body follows the 4-byte size read next: for a section at 16, the body starts at 21.
    const std::size_t at = sections.at() + 4;
    const ByteSpan body = sections.Take(sections.U32());
    if (type == CpuSection) return at + FindRamInCpuSection(body);
  }
  throw Unreadable(std::string(NoRam));
}

}  // namespace savestate
