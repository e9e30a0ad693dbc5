/*
 * Builds the invalid-selection Failure that SelectPerson throws for a person code outside 0 to
 * PersonCount - 1.
 */
#include "savestate/SlotPanels.h"

namespace savestate {

Failure InvalidPersonCode(int slot, int code) {
  return Failure(FailureKind::InvalidSelection, "Slot " + SlotName(slot) + " has person code " + std::to_string(code) +
                                                    ", which is not in the person list (0 to " +
                                                    std::to_string(PersonCount - 1) + ").");
}

}  // namespace savestate
