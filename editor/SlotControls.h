#pragma once
// The controls of one slot panel `picOptions(k)` of the window: the panel itself, and
// the person list and the four text fields of party slot k, with their captions, at their
// places inside it.

#include <QList>
#include <QString>

#include "savestate/PartyTable.h"

class QComboBox;
class QWidget;

namespace editor {

class LimitedLineEdit;

// The space QLineEdit leaves between its contents rectangle and its text, on each side.
inline constexpr int LineEditTextPadding = 2;

// "txtHP(3)": a control's name with its index, the object name of every array element.
QString IndexedName(const char* control, int index);

struct SlotControls {
  QWidget* panel = nullptr;  // picOptions(k)
  QComboBox* cboPerson = nullptr;
  LimitedLineEdit* txtLevel = nullptr;
  LimitedLineEdit* txtHP = nullptr;
  LimitedLineEdit* txtKi = nullptr;
  LimitedLineEdit* txtExp = nullptr;

  LimitedLineEdit* Field(savestate::TextField field) const;
};

// Builds panel `slot` (0..8) as a child of `clientArea`, with the labels
// lblEditor(5k) to lblEditor(5k+4).
SlotControls BuildSlotControls(QWidget* clientArea, int slot);

// The order in which the Tab key visits the panel: the panel itself, then its fields;
// panel 0 takes its fields from experience back to person, the others the other way.
QList<QWidget*> KeyboardOrder(const SlotControls& controls, int slot);

}  // namespace editor
