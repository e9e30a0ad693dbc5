// Mesen 2's resume files ("RecentGames/<game>.rgd"): a zip archive whose entry
// "Savestate.mss" is a whole Mesen 2 savestate, the one its start screen's "resume" loads.
// The entry is edited as a ".mss" and written again into the zip; the screenshot and the
// ROM's details beside it stay as they are. Any other zip archive is refused as the zip
// archive format refuses it; a damaged one is called a zip archive too.

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/Layers.h"
#include "savestate/formats/ZipEntries.h"

namespace savestate {
namespace {

constexpr std::string_view StateEntry = "Savestate.mss";

bool Claims(ByteSpan first) { return StartsWith(first, "PK\x03\x04"); }

std::optional<ZipEntry> FindState(ByteSpan file) {
  try {
    return FindZipEntry(file, StateEntry);
  } catch (const Unreadable& why) {
    throw Unreadable(ZipArchiveFormat.description, why.what());
  }
}

RamPlace Locate(ByteSpan file) {
  std::optional<ZipEntry> entry = FindState(file);
  if (!entry) throw Unreadable(ZipArchiveFormat.description, std::string(NotASavestate));
  Bytes state = ZipEntryContent(*entry);
  RamPlace inState = Mesen2Format.locate(state);
  entry->data = {};  // the encoder keeps the entry's index and times, not a view of the file
  Encoder encode = [entry = *entry](ByteSpan given, ByteSpan newState) {
    return ReplaceZipEntry(given, entry, newState);
  };
  return InDecoded(std::move(state), std::move(inState), std::move(encode));
}

}  // namespace

const Format Mesen2ResumeFormat{"a Mesen 2 resume file", "Mesen 2 savestates", "*.mss *.rgd", Claims, Locate};

}  // namespace savestate
