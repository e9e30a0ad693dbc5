#pragma once
// Loading and saving the party of a savestate, and the conversions they share. Only the
// 45 fields of the party table are ever read into the slot panels or written; every
// other byte of the file keeps its value.

#include <cstdint>
#include <string>

#include "savestate/Conversions.h"
#include "savestate/Failure.h"
#include "savestate/SlotPanels.h"
#include "savestate/TextAccessor.h"

namespace Process {

using savestate::HexToUnsigned;
using savestate::WordToUnsigned;

// Reads the party table of `fileName` into the panels, from wherever the emulator that
// wrote it keeps it (see PartyPlace.h). An empty name does nothing; a name that does not
// exist in an existing folder is created empty; bytes past the end of the file read as 0.
// Throws a file-access Failure, with the panels unchanged, when the file cannot be opened
// or read, or is a savestate that makes no sense or cannot be edited safely. A person
// code with no list entry clears that slot's selection.
void LoadSavestate(const std::string& fileName, savestate::SlotPanels& panels);

// Writes the panels' values into the party table of `fileName`, then loads it again.
// An empty name does nothing. Every value is checked first: an overflow Failure names
// the field and slot, and nothing is written. The file is locked for the whole save, and
// signals wait until it ends. An uncompressed file gets room for its table reserved, then
// its person and level bytes in one pass, then each word with an open and close of its
// own; a savestate whose party lies in decoded data is replaced whole. A slot with no person selected keeps its
// stored person byte.
void SaveSavestate(const std::string& fileName, savestate::SlotPanels& panels);

// Writes `value` as a 16-bit word, low byte at the 1-based `position` of the file, high
// byte after it, opening and closing the file for this alone. For callers and tests: a
// save writes its words itself, where the savestate's format puts them. Throws an
// overflow Failure for a value outside -32768..65535, writing nothing.
void PutWord(int position, double value, const std::string& fileName);

// Keeps the number in `box` between 0 and `max`: a larger value becomes `max`, a
// negative one "0"; a number too large to read counts as beyond the limit of its sign.
// A text without a number is left as it is.
void ClampTextValue(savestate::TextAccessor& box, std::int32_t max);

}  // namespace Process
