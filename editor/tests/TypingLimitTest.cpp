// The length limits of the fields bound what the user puts in, by any way, and never
// the text that a load puts there.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include "EditorTestSupport.h"

namespace editor::tests {
// The ways text gets into a field from the user, and a file dragged from a file manager,
// which offers its name as text too.
enum class Way { Keys, PasteKey, PasteCommand, Drop, InputMethod, DropFile };
}  // namespace editor::tests
Q_DECLARE_METATYPE(editor::tests::Way)

namespace editor::tests {

class TypingLimitTest : public QObject {
  Q_OBJECT

private slots:
  void limitBoundsEveryWayIn_data();
  void limitBoundsEveryWayIn();
  void editingALoadedLongText_data();
  void editingALoadedLongText();
  void undoBringsBackTheLoadedTextAndTheLimitHolds();
  void refusedKeyKeepsTheUndoSteps();
};

// Drags `data` onto `edit` and drops it near its right end, where the text ends.
void DropOn(LimitedLineEdit* edit, const QMimeData& data) {
  const QPoint at(edit->width() - 2, edit->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);  // to the widget that took the drag, if any
}

void PutIn(LimitedLineEdit* edit, Way way, const QString& text) {
  switch (way) {
    case Way::Keys: QTest::keyClicks(edit, text); break;
    case Way::PasteKey:
      QGuiApplication::clipboard()->setText(text);
      QTest::keySequence(edit, QKeySequence::Paste);
      break;
    case Way::PasteCommand:  // what Paste of the field's context menu runs
      QGuiApplication::clipboard()->setText(text);
      edit->paste();
      break;
    case Way::Drop: {
      QMimeData data;
      data.setText(text);
      DropOn(edit, data);
      break;
    }
    case Way::InputMethod: {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(edit, &commit);
      break;
    }
    case Way::DropFile: {  // `text` is the file's path
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(text)});
      data.setText(text);
      DropOn(edit, data);
      break;
    }
  }
}

void TypingLimitTest::limitBoundsEveryWayIn_data() {
  QTest::addColumn<Way>("way");
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("loaded");
  QTest::addColumn<int>("selected");  // so many characters selected at the end, before the input
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");

  const std::pair<Way, const char*> ways[] = {{Way::Keys, "typed"},
                                              {Way::PasteKey, "pasted with Ctrl+V"},
                                              {Way::PasteCommand, "pasted from the menu"},
                                              {Way::Drop, "dropped"},
                                              {Way::InputMethod, "from an input method"}};
  for (const auto& [way, how] : ways) {
    // clang-format off
    QTest::addRow("HP, empty, %s", how) << way << "txtHP" << "" << 0 << "12345" << "123";
    QTest::addRow("Ki, empty, %s", how) << way << "txtKi" << "" << 0 << "12345" << "123";
    QTest::addRow("level holding one, %s", how) << way << "txtLevel" << "7" << 0 << "12345" << "71";
    // The characters beyond the limit repeat the end of the text, which an edit must not
    // take for text it kept.
    QTest::addRow("level, repeating its end, %s", how) << way << "txtLevel" << "" << 0 << "100" << "10";
    QTest::addRow("HP loaded long, %s", how) << way << "txtHP" << "65535" << 0 << "9" << "65535";
    QTest::addRow("level loaded 255, %s", how) << way << "txtLevel" << "255" << 0 << "9" << "255";
    QTest::addRow("experience, no limit, %s", how) << way << "txtExp" << "" << 0 << "abcdefghij" << "abcdefghij";
    if (way == Way::Drop) continue;  // a drop goes where it is dropped, not over the selection
    // Over a selection: the input replaces it, then is cut to the limit. The kept text
    // and the input share their end digits, which must not count as kept twice.
    QTest::addRow("level 5 all selected, %s", how) << way << "txtLevel" << "5" << 1 << "105" << "10";
    QTest::addRow("HP 65535 all selected, %s", how) << way << "txtHP" << "65535" << 5 << "2005" << "200";
    QTest::addRow("Ki 12, 2 selected, %s", how) << way << "txtKi" << "12" << 1 << "3452" << "134";
    QTest::addRow("HP 65535, 35 selected, %s", how) << way << "txtHP" << "65535" << 2 << "5" << "655";
    // clang-format on
  }
  // A file dropped on a field is the window's to load; its name never goes into the field.
  for (const char* control : {"txtLevel", "txtHP", "txtExp"})
    QTest::addRow("file dropped on %s", control) << Way::DropFile << control << "1" << 0 << "/nowhere/other.fc0"
                                                 << "1";
  // Nor does a name or an address dragged as plain text.
  QTest::addRow("file name dropped as text") << Way::Drop << "txtExp"
                                             << "1" << 0 << "/nowhere/other.fc0"
                                             << "1";
  QTest::addRow("web address dropped as text") << Way::Drop << "txtExp"
                                               << "1" << 0 << "https://example.org/other.fc0"
                                               << "1";
  QTest::addRow("file dropped over a selection") << Way::DropFile << "txtExp"
                                                 << "12" << 2 << "/nowhere/other.fc0"
                                                 << "12";
}

void TypingLimitTest::limitBoundsEveryWayIn() {
  QFETCH(Way, way);
  QFETCH(QString, control);
  QFETCH(QString, loaded);
  QFETCH(int, selected);
  QFETCH(QString, input);
  QFETCH(QString, expected);
  EditorUnderTest editor;
  LimitedLineEdit* edit = editor.field(qPrintable(control), 0);
  edit->setProgramText(loaded);
  QCOMPARE(edit->text(), loaded);
  edit->setFocus();
  edit->end(false);
  if (selected > 0) edit->setSelection(loaded.size(), -selected);

  PutIn(edit, way, input);
  QCOMPARE(edit->text(), expected);
}

void TypingLimitTest::editingALoadedLongText_data() {
  QTest::addColumn<bool>("selectAll");
  QTest::addColumn<int>("backspaces");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");

  // clang-format off
  QTest::newRow("deleting is free") << false << 1 << "" << "6553";
  QTest::newRow("at three characters nothing goes in") << false << 2 << "9" << "655";
  QTest::newRow("below three it takes up to three") << false << 3 << "98" << "659";
  QTest::newRow("typing over the whole text") << true << 0 << "7" << "7";
  QTest::newRow("typing over the whole text stops at three") << true << 0 << "12345" << "123";
  // clang-format on
}

void TypingLimitTest::editingALoadedLongText() {
  QFETCH(bool, selectAll);
  QFETCH(int, backspaces);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  EditorUnderTest editor;
  editor.window.slotPanels().SetText(4, TextField::HP, "65535");
  LimitedLineEdit* edit = editor.field("txtHP", 4);
  editor.tabStrip()->setCurrentIndex(4);
  edit->setFocus();
  edit->end(false);

  if (selectAll) edit->selectAll();
  for (int i = 0; i < backspaces; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, typed);
  QCOMPARE(edit->text(), expected);
}

void TypingLimitTest::undoBringsBackTheLoadedTextAndTheLimitHolds() {
  EditorUnderTest editor;
  editor.window.slotPanels().SetText(0, TextField::HP, "65535");
  LimitedLineEdit* edit = editor.field("txtHP", 0);
  edit->setFocus();
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QCOMPARE(edit->text(), QStringLiteral("6553"));

  QTest::keySequence(edit, QKeySequence::Undo);
  QCOMPARE(edit->text(), QStringLiteral("65535"));
  QTest::keySequence(edit, QKeySequence::Redo);
  QCOMPARE(edit->text(), QStringLiteral("6553"));
  QTest::keySequence(edit, QKeySequence::Undo);
  QCOMPARE(edit->text(), QStringLiteral("65535"));
  QTest::keyClicks(edit, "1");
  QCOMPARE(edit->text(), QStringLiteral("65535"));
}

void TypingLimitTest::refusedKeyKeepsTheUndoSteps() {
  EditorUnderTest editor;
  LimitedLineEdit* edit = editor.field("txtLevel", 0);
  edit->setFocus();
  QTest::keyClicks(edit, "12");
  QTest::keyClick(edit, Qt::Key_3);
  QCOMPARE(edit->text(), QStringLiteral("12"));
  QVERIFY(edit->isUndoAvailable());
  QTest::keySequence(edit, QKeySequence::Undo);
  QVERIFY(edit->text().size() < 2);
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::TypingLimitTest)
#include "TypingLimitTest.moc"
