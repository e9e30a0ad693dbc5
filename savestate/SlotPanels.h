#pragma once
// The nine slot panels that show and hold the party's values, addressed by slot index
// 0..8. They are the only copy of the values: load writes into them, save reads them.

#include <string>

#include "savestate/Failure.h"
#include "savestate/PartyTable.h"

namespace savestate {

class SlotPanels {
public:
  virtual ~SlotPanels() = default;

  // Selects the person list entry `code`. A code with no entry (12 or more) throws an
  // invalid-selection Failure and leaves the selection as it was.
  virtual void SelectPerson(int slot, int code) = 0;
  // Leaves the slot with no person selected.
  virtual void ClearPerson(int slot) = 0;
  // The selected entry's text, or the empty text when none is selected.
  virtual std::string PersonText(int slot) const = 0;

  // Sets a text. An implementation may keep it in a range as it does so: the window keeps
  // every experience text between 0 and 65535; the in-memory panels keep texts as set.
  virtual void SetText(int slot, TextField field, const std::string& text) = 0;
  virtual std::string Text(int slot, TextField field) const = 0;
};

// The invalid-selection failure of SelectPerson, shared by every implementation.
Failure InvalidPersonCode(int slot, int code);

}  // namespace savestate
