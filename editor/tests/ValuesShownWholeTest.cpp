// Every value a load can put into a field shows whole and from its first character, in
// the field's fixed size: the widest such text, measured in the field's own font, against
// the room the field's style leaves for text. Run at 96 DPI and at twice the scale.

#include <QComboBox>
#include <QFontMetricsF>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <cmath>
#include <string>

#include "EditorTestSupport.h"
#include "editor/SlotControls.h"
#include "savestate/PartyTable.h"

namespace editor::tests {

class ValuesShownWholeTest : public QObject {
  Q_OBJECT

private slots:
  void widestLoadedValueFitsEachKindOfField_data();
  void widestLoadedValueFitsEachKindOfField();
  void everyPersonEntryFitsTheClosedList();
  void textSetByTheProgramShowsFromItsStart();
};

// The widest decimal text of the values 0 to `largest`: a load puts nothing wider there.
QString WidestValue(const QFont& font, int largest) {
  const QFontMetricsF metrics(font);
  QString widest;
  for (int value = 0; value <= largest; ++value) {
    const QString text = QString::number(value);
    if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest)) widest = text;
  }
  return widest;
}

// The width a line edit lays its text out in: its contents less its text margins and
// the padding it keeps beside the text.
int TextRoom(const QLineEdit& edit) {
  QStyleOptionFrame frame;
  frame.initFrom(&edit);
  frame.rect = edit.rect();
  frame.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit);
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &edit);
  const QMargins margins = edit.textMargins();
  return contents.width() - margins.left() - margins.right() - 2 * LineEditTextPadding;
}

// The caret of a field at its first character, drawn as the field shows its text now.
QRect CaretAtStart(LimitedLineEdit& edit) {
  edit.grab();  // lays the text out in the field as a paint does
  edit.home(false);
  return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

void ValuesShownWholeTest::widestLoadedValueFitsEachKindOfField_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("field");
  QTest::addColumn<int>("largest");  // the largest value a load puts there
  QTest::newRow("level, a byte") << "txtLevel" << int(TextField::Level) << 255;
  QTest::newRow("HP, a word") << "txtHP" << int(TextField::HP) << 65535;
  QTest::newRow("Ki, a word") << "txtKi" << int(TextField::Ki) << 65535;
  QTest::newRow("experience, a word") << "txtExp" << int(TextField::Experience) << 65535;
}

void ValuesShownWholeTest::widestLoadedValueFitsEachKindOfField() {
  QFETCH(QString, control);
  QFETCH(int, field);
  QFETCH(int, largest);
  EditorUnderTest editor;
  LimitedLineEdit* edit = editor.field(qPrintable(control), 0);
  const QString widest = WidestValue(edit->font(), largest);
  // The text and, after it, the caret's pixel.
  const int needed = static_cast<int>(std::ceil(QFontMetricsF(edit->font()).horizontalAdvance(widest))) + 1;
  QVERIFY2(
      TextRoom(*edit) >= needed,
      qPrintable(QStringLiteral("'%1' needs %2 px, the field has %3").arg(widest).arg(needed).arg(TextRoom(*edit))));

  // Shown unscrolled even with the caret after its last character, as typing leaves it.
  const QRect start = CaretAtStart(*edit);
  editor.window.slotPanels().SetText(0, static_cast<TextField>(field), widest.toStdString());
  QCOMPARE(edit->text(), widest);
  edit->end(false);
  QCOMPARE(CaretAtStart(*edit), start);
}

void ValuesShownWholeTest::everyPersonEntryFitsTheClosedList() {
  EditorUnderTest editor;
  QComboBox* list = editor.personList(0);
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.rect = list->rect();
  option.frame = true;
  option.editable = false;
  const QRect label = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
  const int room = label.width() - 2;  // the style draws the entry 1 px inside its rectangle
  const QFontMetricsF metrics(list->font());
  for (int code = 0; code < list->count(); ++code) {
    const int needed = static_cast<int>(std::ceil(metrics.horizontalAdvance(list->itemText(code))));
    QVERIFY2(
        room >= needed,
        qPrintable(
            QStringLiteral("\"%1\" needs %2 px, the list has %3").arg(list->itemText(code)).arg(needed).arg(room)));
  }
}

void ValuesShownWholeTest::textSetByTheProgramShowsFromItsStart() {
  EditorUnderTest editor;
  LimitedLineEdit* hp = editor.field("txtHP", 0);
  const QRect start = CaretAtStart(*hp);
  // Wider than the field: the program's text is kept whole, and its start is what shows.
  editor.window.slotPanels().SetText(0, TextField::HP, "12345678901234567890");
  QCOMPARE(hp->cursorPosition(), 0);
  hp->grab();
  QCOMPARE(hp->inputMethodQuery(Qt::ImCursorRectangle).toRect(), start);
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::ValuesShownWholeTest)
#include "ValuesShownWholeTest.moc"
