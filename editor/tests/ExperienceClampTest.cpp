// Every change of an experience field keeps its number between 0 and 65535, typed,
// pasted or set by a load; a text without a number stays as it is.

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "EditorTestSupport.h"

namespace editor::tests {

// Checks that experience fields clamp to 0..65535, whether the text is typed, pasted or set by the
// program, and that nothing is reported while this happens.
class ExperienceClampTest : public QObject {
  Q_OBJECT

private slots:
  void textPutInIsClampedWithoutFailure_data();
  void textPutInIsClampedWithoutFailure();
  void textSetByTheProgramIsClampedInItsOwnSlot();
};

void ExperienceClampTest::textPutInIsClampedWithoutFailure_data() {
  QTest::addColumn<bool>("pasted");  // else typed key by key
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  // clang-format off
  QTest::newRow("typed above the top") << false << "70000" << "65535";
  QTest::newRow("typed negative") << false << "-1" << "0";
  QTest::newRow("typed without a number") << false << "abc" << "abc";
  // The exponent counts: 1e5 is 100000, which clamps to 65535.
  QTest::newRow("typed with an exponent") << false << "1e5" << "65535";
  QTest::newRow("typed, the top itself") << false << "65535" << "65535";
  QTest::newRow("typed in range") << false << "300" << "300";
  // A number too large even for a double still clamps to the top and does not fail.
  QTest::newRow("pasted beyond a double") << true << "1e400" << "65535";
  QTest::newRow("pasted below a double") << true << "-1e400" << "0";
  // &H marks hexadecimal; a value wider than 32 bits clamps like any other large value.
  QTest::newRow("pasted hexadecimal beyond 32 bits") << true << "&H123456789" << "65535";
  // As the row name says, &HFFFF is read as -1, which clamps to 0.
  QTest::newRow("pasted hexadecimal -1") << true << "&HFFFF" << "0";
  // clang-format on
  const QString nulAfterFive = QString(u'5') + QChar(0) + u'9';  // a NUL is no exponent letter
  QTest::newRow("pasted with a NUL after the number") << true << nulAfterFive << nulAfterFive;
}

void ExperienceClampTest::textPutInIsClampedWithoutFailure() {
  QFETCH(bool, pasted);
  QFETCH(QString, text);
  QFETCH(QString, shown);
  EditorUnderTest editor;
  MessageBoxCloser boxes;
  LimitedLineEdit* experience = editor.field("txtExp", 0);
  // Typed keys and the paste shortcut only reach the focused field.
  experience->setFocus();
  if (pasted) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(experience, QKeySequence::Paste);
  } else {
    QTest::keyClicks(experience, text);
  }
  QCOMPARE(experience->text(), shown);
  // Extreme or malformed input must not bring up an error box.
  QVERIFY(boxes.boxes().isEmpty());
}

void ExperienceClampTest::textSetByTheProgramIsClampedInItsOwnSlot() {
  EditorUnderTest editor;
  savestate::SlotPanels& panels = editor.window.slotPanels();
  // Every slot starts at 12, so a clamp leaking into another slot would show as a value other than
  // 12.
  for (int slot = 0; slot < savestate::SlotCount; ++slot) panels.SetText(slot, TextField::Experience, "12");
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    panels.SetText(slot, TextField::Experience, "99999");
    for (int other = 0; other < savestate::SlotCount; ++other)
      QCOMPARE(editor.field("txtExp", other)->text(), QString::fromLatin1(other == slot ? "65535" : "12"));
    // Set back to 12 so the next pass sees exactly one slot that differs.
    panels.SetText(slot, TextField::Experience, "12");
  }
  panels.SetText(6, TextField::HP, "99999");  // only experience is clamped
  QCOMPARE(editor.field("txtHP", 6)->text(), QStringLiteral("99999"));
}

}  // namespace editor::tests

// QTEST_MAIN also creates the QApplication that the widgets need.
QTEST_MAIN(editor::tests::ExperienceClampTest)
#include "ExperienceClampTest.moc"
