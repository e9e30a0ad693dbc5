// ares' savestates (".bs1"-".bs9"): every component's fields in a fixed order, with no names
// and no sizes, so the RAM's place depends on the ares version and the cartridge board. No
// place can be trusted, so such a file is recognised and refused.

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

bool Claims(ByteSpan first) { return StartsWith(first, "BST1"); }

RamPlace Locate(ByteSpan) {
  throw Unreadable(
      "whose console RAM lies at a place that depends on the ares version and the cartridge, "
      "so it cannot be edited safely");
}

}  // namespace

const Format AresFormat{"an ares savestate", {}, {}, Claims, Locate};

}  // namespace savestate
