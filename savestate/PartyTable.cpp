#include "savestate/PartyTable.h"

namespace savestate {

std::string_view FieldName(SlotField field) {
  switch (field) {
    case SlotField::Person: return "person";
    case SlotField::Level: return "level";
    case SlotField::HP: return "HP";
    case SlotField::Ki: return "Ki";
    case SlotField::Experience: return "experience";
  }
  return {};
}

std::string SlotName(int slot) { return "P" + std::to_string(slot + 1); }

}  // namespace savestate
