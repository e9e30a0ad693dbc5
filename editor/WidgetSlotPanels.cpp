/*
 * Implements the core's slot-panel interface over the window's SlotControls array. Person codes
 * are combo-box indices, and texts go through LineEditText on the field that SlotControls::Field
 * picks.
 */
#include "editor/WidgetSlotPanels.h"

#include <QComboBox>

#include "editor/LineEditText.h"

namespace editor {

void WidgetSlotPanels::SelectPerson(int slot, int code) {
  QComboBox* list = panels_.at(slot).cboPerson;
  // A code outside 0 to count-1 throws and leaves the current selection as it was.
  if (code < 0 || code >= list->count()) throw savestate::InvalidPersonCode(slot, code);
  list->setCurrentIndex(code);
}

void WidgetSlotPanels::ClearPerson(int slot) { panels_.at(slot).cboPerson->setCurrentIndex(-1); }

std::string WidgetSlotPanels::PersonText(int slot) const {
  const QComboBox* list = panels_.at(slot).cboPerson;
  return list->currentIndex() < 0 ? std::string() : list->currentText().toStdString();
}

void WidgetSlotPanels::SetText(int slot, savestate::TextField field, const std::string& text) {
  LineEditText(*panels_.at(slot).Field(field)).SetText(text);
}

std::string WidgetSlotPanels::Text(int slot, savestate::TextField field) const {
  return LineEditText(*panels_.at(slot).Field(field)).Text();
}

}  // namespace editor
