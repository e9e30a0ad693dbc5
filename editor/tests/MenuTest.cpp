// The menu bar: its entries and shortcuts, Ctrl+O and Ctrl+S wherever the focus is,
// the About box, and Exit.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include "EditorTestSupport.h"

namespace editor::tests {

// Checks the menu bar layout, the shortcuts, the About text, and that both Exit and the close box
// end the event loop cleanly.
class MenuTest : public QObject {
  Q_OBJECT

private slots:
  void menuBarHoldsFileAndAbout();
  void fileMenuHoldsLoadSaveAndExit_data();
  void fileMenuHoldsLoadSaveAndExit();
  void shortcutsActWhereverTheFocusIs_data();
  void shortcutsActWhereverTheFocusIs();
  void aboutShowsSixLines();
  void exitAndTheCloseBoxEndTheProgram_data();
  void exitAndTheCloseBoxEndTheProgram();
};

void MenuTest::menuBarHoldsFileAndAbout() {
  EditorUnderTest editor;
  const QList<QAction*> bar = editor.window.menuBar()->actions();
  // About is a plain action on the bar, not a menu, so the bar holds exactly two entries.
  QCOMPARE(bar.size(), 2);
  QVERIFY(bar[0]->menu() != nullptr);
  QCOMPARE(bar[0]->menu()->objectName(), QStringLiteral("mnuFile"));
  QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
  QCOMPARE(bar[1]->objectName(), QStringLiteral("mnuFileAbout"));
  QCOMPARE(bar[1]->text(), QStringLiteral("&About"));
  QVERIFY(bar[1]->menu() == nullptr);
  QVERIFY(bar[1]->shortcut().isEmpty());
}

void MenuTest::fileMenuHoldsLoadSaveAndExit_data() {
  QTest::addColumn<int>("place");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QKeySequence>("shortcut");
  // clang-format off
  QTest::newRow("Load") << 0 << "mnuFileLoad" << "&Load" << QKeySequence(Qt::CTRL | Qt::Key_O);
  QTest::newRow("Save") << 1 << "mnuFileSave" << "&Save" << QKeySequence(Qt::CTRL | Qt::Key_S);
  QTest::newRow("separator") << 2 << "mnuFileSep2" << "" << QKeySequence();
  QTest::newRow("Exit") << 3 << "mnuFileExit" << "&Exit" << QKeySequence();
  // clang-format on
}

void MenuTest::fileMenuHoldsLoadSaveAndExit() {
  QFETCH(int, place);
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QKeySequence, shortcut);
  EditorUnderTest editor;
  const QList<QAction*> items = editor.window.findChild<QMenu*>(QStringLiteral("mnuFile"))->actions();
  QCOMPARE(items.size(), 4);
  QAction* item = items[place];
  QCOMPARE(item->objectName(), name);
  // The separator is the only item with an empty caption, so an empty caption in the data means a
  // separator is expected.
  QCOMPARE(item->isSeparator(), caption.isEmpty());
  QCOMPARE(item->text(), caption);
  QCOMPARE(item->shortcut(), shortcut);
  // A window-wide context lets Ctrl+O and Ctrl+S fire from any child of the window, which
  // shortcutsActWhereverTheFocusIs depends on.
  QCOMPARE(item->shortcutContext(), Qt::WindowShortcut);
}

void MenuTest::shortcutsActWhereverTheFocusIs_data() {
  QTest::addColumn<QString>("focus");
  for (const char* name : {"tbsOptions", "picOptions(0)", "cboPerson(0)", "txtLevel(0)", "txtHP(0)", "txtExp(0)"})
    QTest::newRow(name) << name;
}

void MenuTest::shortcutsActWhereverTheFocusIs() {
  QFETCH(QString, focus);
  savestate::tests::TempFolder folder;
  const std::string file = folder.File("party.fc0");
  // The content is random because only the level byte written back by the save is checked.
  savestate::tests::WriteFile(file, savestate::tests::RandomBytes(1100, 3));
  EditorUnderTest editor;
  // Ctrl+O loads this file, so the Ctrl+S that follows writes to it.
  editor.dialog.Answer(QString::fromStdString(file));
  QWidget* focused = FindControl<QWidget>(editor.window, focus);
  focused->setFocus();

  QTest::keySequence(&editor.window, QKeySequence(Qt::CTRL | Qt::Key_O));
  QCOMPARE(editor.dialog.shown(), 1);
  // Loading must leave the keyboard focus on the control that had it.
  QCOMPARE(QApplication::focusWidget(), focused);

  editor.window.slotPanels().SetText(0, savestate::TextField::Level, "42");
  QTest::keySequence(&editor.window, QKeySequence(Qt::CTRL | Qt::Key_S));
  // Slot 0's level byte in the file must now hold the 42 set in the panel.
  QCOMPARE(ReadFile(file).at(savestate::Offset(savestate::Position(0, savestate::SlotField::Level))), 42);
}

void MenuTest::aboutShowsSixLines() {
  EditorUnderTest editor;
  MessageBoxCloser closer;
  editor.action("mnuFileAbout")->trigger();
  QCOMPARE(closer.boxes().size(), 1);
  const ShownBox& about = closer.boxes().first();
  QCOMPARE(about.title, QStringLiteral("About Orvo 3 Editor"));
  QCOMPARE(about.icon, QMessageBox::Information);
  QCOMPARE(about.buttons.size(), 1);
  // The text's lines are joined by CRLF, and QString() in the list is its blank line.
  const QStringList lines = about.text.split(QStringLiteral("\r\n"));
  QCOMPARE(lines, (QStringList{QStringLiteral("I will add more stuff later. This game is a bit"),
                               QStringLiteral("complicated. Get the Rom & Emulator from"),
                               QStringLiteral("my site, Quill_Harrow"), QString(),
                               QStringLiteral("https://orvo3-editor.example.org"),
                               QStringLiteral("orvo3-editor@example.org")}));
}

void MenuTest::exitAndTheCloseBoxEndTheProgram_data() {
  QTest::addColumn<bool>("byMenu");
  QTest::newRow("File > Exit") << true;
  QTest::newRow("close box") << false;
}

void MenuTest::exitAndTheCloseBoxEndTheProgram() {
  QFETCH(bool, byMenu);
  EditorUnderTest editor;
  editor.window.slotPanels().SetText(0, savestate::TextField::HP, "12");  // an unsaved edit asks nothing
  // A box shown on the way out would be closed and recorded here, so the final isEmpty check would
  // catch it.
  MessageBoxCloser closer;
  // The close is deferred into the exec below because QCoreApplication::exit does nothing while no
  // event loop runs.
  QTimer::singleShot(0, &editor.window, [&] {
    if (byMenu) editor.action("mnuFileExit")->trigger();
    else editor.window.close();
  });
  // If nothing ends the loop within 10 s, giveUp makes exec return 1, so the test fails instead of
  // hanging.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  giveUp.start(10000);

  // A result of 0 shows the loop ended through the window's own close, not through giveUp's exit
  // code 1.
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!editor.window.isVisible());
  QVERIFY(closer.boxes().isEmpty());
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::MenuTest)
#include "MenuTest.moc"
