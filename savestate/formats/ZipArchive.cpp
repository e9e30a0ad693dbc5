// A zip archive, such as a bundle of games or states: refused, never edited. A format stored
// as a zip of its own is placed before this one in the list.

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

// A local file header, an empty archive's end record, or the marker of a split archive.
bool Claims(ByteSpan first) {
  return StartsWith(first, "PK\x03\x04") || StartsWith(first, "PK\x05\x06") || StartsWith(first, "PK\x07\x08");
}

RamPlace Locate(ByteSpan) { throw Unreadable(std::string(NotASavestate)); }

}  // namespace

const Format ZipArchiveFormat{"a zip archive", {}, {}, Claims, Locate};

}  // namespace savestate
