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

std::string SlotName(int slot) {
  // Appended rather than "P" + ...: GCC 12 warns falsely (-Wrestrict) on that form.
  std::string name = "P";
  name += std::to_string(slot + 1);
  return name;
}

}  // namespace savestate
