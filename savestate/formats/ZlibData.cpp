// A file that is one zlib stream, as no savestate format the editor knows stores itself:
// recognised by the stream's header, so that it is refused rather than edited at the fixed place.

#include <array>

#include "savestate/formats/AllFormats.h"

namespace savestate {
namespace {

// A zlib header: deflate with a 32 KiB window, no preset dictionary, at each of the four levels.
bool Claims(ByteSpan first) {
  constexpr std::array<std::uint8_t, 4> levels{0x01, 0x5E, 0x9C, 0xDA};
  return first.size() >= 2 && first[0] == 0x78 && std::find(levels.begin(), levels.end(), first[1]) != levels.end();
}

RamPlace Locate(ByteSpan) { throw Unreadable("that holds no savestate the editor knows"); }

}  // namespace

const Format ZlibDataFormat{"zlib-compressed data", {}, {}, Claims, Locate};

}  // namespace savestate
