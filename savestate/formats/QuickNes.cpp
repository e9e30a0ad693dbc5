// The state of RetroArch's QuickNES core, found in a RetroArch state or alone: one group,
// the tag "NESS" and the size 0xFFFFFFFF, of blocks each a 4-byte tag, a 32-bit size and
// the data, ended by the tag "gend". The RAM is the block "LRAM". Nothing in the state
// checks it, so the walk to "gend" is all that tells a whole state from a damaged one.

#include <optional>
#include <string>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

constexpr std::string_view GroupTag = "NESS";
constexpr std::uint32_t GroupSize = 0xFFFFFFFF;  // a group's blocks follow, up to its "gend"
constexpr std::string_view GroupEnd = "gend";
constexpr std::string_view RamTag = "LRAM";
constexpr std::string_view NoRam = "whose blocks hold no console RAM";

bool Claims(ByteSpan first) {
  return StartsWith(first, GroupTag) && first.size() >= 8 && LittleEndian32(first.subspan(4)) == GroupSize;
}

// Every block of the group is walked, those of groups inside it too, so that a state cut
// short or a size past its end is refused; bytes after the group's "gend" are left alone.
RamPlace Locate(ByteSpan state) {
  Cursor blocks(state, 8, "whose blocks run past the end of its data");
  std::optional<std::size_t> ram;
  for (int depth = 1; depth > 0;) {
    const ByteSpan tag = blocks.Take(4);
    const std::uint32_t size = blocks.U32();
    if (StartsWith(tag, GroupEnd)) {
      --depth;
    } else if (size == GroupSize) {
      ++depth;
    } else {
      if (depth == 1 && StartsWith(tag, RamTag)) {
        if (size != RamSize || ram) throw Unreadable(std::string(NoRam));
        ram = blocks.at();
      }
      blocks.Skip(size);
    }
  }
  if (!ram) throw Unreadable(std::string(NoRam));
  return {*ram, std::nullopt, {}};
}

}  // namespace

const Format QuickNesFormat{"a QuickNES savestate", {}, {}, Claims, Locate};

}  // namespace savestate
