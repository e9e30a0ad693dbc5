// Every change of an experience field keeps its number between 0 and 65535, typed,
// pasted or set by a load; a text without a number stays as it is.

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "EditorTestSupport.h"

namespace editor::testing {

using savestate::TextField;

class ExperienceClampTest : public QObject {
  Q_OBJECT

private slots:
  void typedTextIsClamped_data();
  void typedTextIsClamped();
  void pastedTextIsClampedWithoutFailure_data();
  void pastedTextIsClampedWithoutFailure();
  void textSetByTheProgramIsClampedInItsOwnSlot();
};

void ExperienceClampTest::typedTextIsClamped_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::newRow("above the top") << "70000" << "65535";
  QTest::newRow("negative") << "-1" << "0";
  QTest::newRow("no number") << "abc" << "abc";
  QTest::newRow("exponent") << "1e5" << "65535";
  QTest::newRow("the top itself") << "65535" << "65535";
  QTest::newRow("in range") << "300" << "300";
}

void ExperienceClampTest::typedTextIsClamped() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  EditorUnderTest editor;
  LimitedLineEdit* experience = editor.field("txtExp", 0);
  experience->setFocus();
  QTest::keyClicks(experience, typed);
  QCOMPARE(experience->text(), shown);
}

void ExperienceClampTest::pastedTextIsClampedWithoutFailure_data() {
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("shown");
  QTest::newRow("beyond a double") << "1e400" << "65535";
  QTest::newRow("below a double") << "-1e400" << "0";
  QTest::newRow("hexadecimal beyond 32 bits") << "&H123456789" << "65535";
  QTest::newRow("hexadecimal -1") << "&HFFFF" << "0";
}

void ExperienceClampTest::pastedTextIsClampedWithoutFailure() {
  QFETCH(QString, pasted);
  QFETCH(QString, shown);
  EditorUnderTest editor;
  MessageBoxCloser boxes;
  LimitedLineEdit* experience = editor.field("txtExp", 0);
  experience->setFocus();
  QGuiApplication::clipboard()->setText(pasted);
  QTest::keySequence(experience, QKeySequence::Paste);
  QCOMPARE(experience->text(), shown);
  QVERIFY(boxes.boxes().isEmpty());
}

void ExperienceClampTest::textSetByTheProgramIsClampedInItsOwnSlot() {
  EditorUnderTest editor;
  savestate::SlotPanels& panels = editor.window.slotPanels();
  for (int slot = 0; slot < savestate::SlotCount; ++slot) panels.SetText(slot, TextField::Experience, "12");
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    panels.SetText(slot, TextField::Experience, "99999");
    for (int other = 0; other < savestate::SlotCount; ++other)
      QCOMPARE(editor.field("txtExp", other)->text(), QString::fromLatin1(other == slot ? "65535" : "12"));
    panels.SetText(slot, TextField::Experience, "12");
  }
  panels.SetText(6, TextField::HP, "99999");  // only experience is clamped
  QCOMPARE(editor.field("txtHP", 6)->text(), QStringLiteral("99999"));
}

}  // namespace editor::testing

QTEST_MAIN(editor::testing::ExperienceClampTest)
#include "ExperienceClampTest.moc"
