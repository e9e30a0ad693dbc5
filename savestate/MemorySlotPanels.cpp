/*
 * Holds each slot's chosen person code and text fields in a plain array; at() throws
 * std::out_of_range for a slot outside 0..8.
 */
#include "savestate/MemorySlotPanels.h"

namespace savestate {

void MemorySlotPanels::SelectPerson(int slot, int code) {
  // Codes outside 0..11 are refused before the panel changes.
  if (code < 0 || code >= PersonCount) throw InvalidPersonCode(slot, code);
  panels_.at(slot).person = code;
}

void MemorySlotPanels::ClearPerson(int slot) { panels_.at(slot).person.reset(); }

std::string MemorySlotPanels::PersonText(int slot) const {
  const auto& person = panels_.at(slot).person;
  // No person chosen reads as an empty string; code 2 reads "2-Bramble".
  return person ? std::string(PersonList[*person]) : std::string();
}

void MemorySlotPanels::SetText(int slot, TextField field, const std::string& text) {
  panels_.at(slot).texts[static_cast<int>(field)] = text;
}

std::string MemorySlotPanels::Text(int slot, TextField field) const {
  return panels_.at(slot).texts[static_cast<int>(field)];
}

}  // namespace savestate
