// FCE Ultra's classic savestates ("FCS"), also the state of the FCEUmm libretro core: a
// 16-byte header whose bytes 4-7 give the size of the sections that follow.

#include "savestate/PartyTable.h"
#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/FceSections.h"

namespace savestate {
namespace {

constexpr std::size_t HeaderSize = 16;
// Where the classic layout keeps its RAM, "PC A P X Y S" before it: the party's place in a
// file whose sections cannot be walked, and in any file the editor has no format for.
constexpr std::size_t ClassicRamOffset = 84;
static_assert(ClassicRamOffset + TableInRam == Offset(FirstPosition));

bool Claims(ByteSpan first) { return first.size() >= HeaderSize && StartsWith(first, "FCS") && first[3] != 'X'; }

// A stand-alone classic savestate whose sections cannot be walked keeps its fixed place.
RamPlace Locate(ByteSpan file) {
  try {
    return LocateFceState(file);
  } catch (const Unreadable&) {
    return {ClassicRamOffset, std::nullopt, {}};
  }
}

}  // namespace

RamPlace LocateFceState(ByteSpan state) {
  if (state.size() < HeaderSize || !StartsWith(state, "FCS")) throw Unreadable("whose header is cut short");
  const std::uint32_t size = LittleEndian32(state.subspan(4));
  if (size > state.size() - HeaderSize) throw Unreadable("whose sections run past the end of its data");
  return {FindSectionRam(state, HeaderSize, HeaderSize + size), std::nullopt, {}};
}

const Format ClassicFceFormat{"an FCE Ultra savestate", "FCE Ultra Savestates", "*.fc*", Claims, Locate};

}  // namespace savestate
