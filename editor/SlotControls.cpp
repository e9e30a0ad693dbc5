/*
 * Builds one slot panel's widgets from constant tables of rectangles given in twips. Labels gives
 * the captions; Fields ties each text field to a SlotControls member pointer, an object name, a
 * place and a typing limit. BuildSlotControls creates the panel, its five labels, the person list
 * and the four fields, storing each field through its member pointer. SlotControls::Field later
 * walks the same table to find a field by TextField. KeyboardOrder lists a panel's widgets for the
 * window's Tab chain.
 */
#include "editor/SlotControls.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <array>

#include "editor/CompactListStyle.h"
#include "editor/LimitedLineEdit.h"
#include "editor/Twips.h"

namespace editor {
namespace {

using savestate::TextField;

// Integer division by 15 turns this into 16 px left, 56 px top, 169 px wide and 105 px high.
constexpr QRect PanelPlace = TwipsRect(240, 840, 2535, 1575);
constexpr QRect PersonPlace = TwipsRect(840, 120, 1575, 330);

struct LabelPlace {
  const char* caption;
  QRect place;
};
constexpr std::array<LabelPlace, 5> Labels{{
    {"Person:", TwipsRect(120, 120, 555, 210)},
    {"Level:", TwipsRect(120, 600, 435, 210)},
    {"HP:", TwipsRect(1560, 600, 240, 210)},
    {"Ki:", TwipsRect(120, 1080, 180, 210)},
    {"Exp:", TwipsRect(1200, 1080, 315, 210)},
}};

struct FieldPlace {
  TextField field;
  // BuildSlotControls writes each new field through this pointer, and Field reads through it, so
  // one table serves both.
  LimitedLineEdit* SlotControls::*member;
  const char* control;
  QRect place;
  int typingLimit;  // 0: none
};
constexpr std::array<FieldPlace, 4> Fields{{
    {TextField::Level, &SlotControls::txtLevel, "txtLevel", TwipsRect(840, 600, 495, 315), 2},
    {TextField::HP, &SlotControls::txtHP, "txtHP", TwipsRect(1920, 600, 495, 315), 3},
    {TextField::Ki, &SlotControls::txtKi, "txtKi", TwipsRect(480, 1080, 495, 315), 3},
    {TextField::Experience, &SlotControls::txtExp, "txtExp", TwipsRect(1560, 1080, 855, 315), 0},
}};

// "P3 HP": which slot and which field, for screen readers and UI automation.
QString AccessibleName(int slot, std::string_view field) {
  return QString::fromStdString(savestate::SlotName(slot) + " " + std::string(field));
}

QComboBox* BuildPersonList(QWidget* panel, int slot) {
  auto* list = new QComboBox(panel);
  list->setObjectName(IndexedName("cboPerson", slot));
  list->setAccessibleName(AccessibleName(slot, savestate::FieldName(savestate::SlotField::Person)));
  list->setGeometry(PersonPlace);
  auto* style = new CompactListStyle;
  style->setParent(list);
  list->setStyle(style);
  for (std::string_view entry : savestate::PersonList) list->addItem(QString::fromUtf8(entry.data(), entry.size()));
  // Starts with no selection (index -1), which WidgetSlotPanels::PersonText reads as an empty
  // string.
  list->setCurrentIndex(-1);
  return list;
}

LimitedLineEdit* BuildField(QWidget* panel, int slot, const FieldPlace& field) {
  auto* edit = new LimitedLineEdit(field.typingLimit, panel);
  edit->setObjectName(IndexedName(field.control, slot));
  edit->setAccessibleName(AccessibleName(slot, savestate::FieldName(field.field)));
  edit->setGeometry(field.place);
  // A line edit keeps LineEditTextPadding px of its own on each side of its text, inside
  // the frame. They are taken back, and on the right also the frame's pixel, which only
  // the caret after the last character reaches: so '65535' shows whole in 33 px.
  edit->setTextMargins(-LineEditTextPadding, 0, -LineEditTextPadding - 1, 0);
  return edit;
}

}  // namespace

QString IndexedName(const char* control, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(control)).arg(index);
}

LimitedLineEdit* SlotControls::Field(TextField field) const {
  for (const FieldPlace& place : Fields)
    if (place.field == field) return this->*place.member;
  // Reached only for a TextField that has no entry in Fields.
  return nullptr;
}

SlotControls BuildSlotControls(QWidget* clientArea, int slot) {
  SlotControls controls;
  controls.panel = new QWidget(clientArea);
  controls.panel->setObjectName(IndexedName("picOptions", slot));
  controls.panel->setAccessibleName(QString::fromStdString(savestate::SlotName(slot)));
  controls.panel->setGeometry(PanelPlace);
  // Tab focus lets the keyboard stop on the panel itself, which is first in its KeyboardOrder.
  controls.panel->setFocusPolicy(Qt::TabFocus);

  for (std::size_t i = 0; i < Labels.size(); ++i) {
    auto* label = new QLabel(QString::fromLatin1(Labels[i].caption), controls.panel);
    // Labels are numbered across all panels, so slot 2's five labels are lblEditor(10) to
    // lblEditor(14).
    label->setObjectName(IndexedName("lblEditor", 5 * slot + static_cast<int>(i)));
    label->setTextFormat(Qt::PlainText);
    // Wide enough for the caption even where the font runs wider than Arial's metrics.
    const QRect& place = Labels[i].place;
    label->setGeometry(place.x(), place.y(), std::max(place.width(), label->sizeHint().width()), place.height());
  }
  controls.cboPerson = BuildPersonList(controls.panel, slot);
  // Each field is stored in the member its table entry names; for example, the HP entry fills
  // controls.txtHP.
  for (const FieldPlace& field : Fields) controls.*field.member = BuildField(controls.panel, slot, field);
  return controls;
}

QList<QWidget*> KeyboardOrder(const SlotControls& controls, int slot) {
  QList<QWidget*> fields{controls.cboPerson, controls.txtLevel, controls.txtHP, controls.txtKi, controls.txtExp};
  // For slot 0 the list becomes txtExp, txtKi, txtHP, txtLevel, cboPerson; the panel is then put
  // in front of it either way.
  if (slot == 0) std::reverse(fields.begin(), fields.end());
  fields.prepend(controls.panel);
  return fields;
}

}  // namespace editor
