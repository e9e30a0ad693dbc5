// Choosing the slot: clicks on the tabs, Ctrl+Tab on the tab strip (one step, wrapping),
// the keys that must do nothing of this, and what the Tab key can reach afterwards.

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/SlotControls.h"
#include "savestate/PartyTable.h"

namespace editor::tests {

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows, and the slot of
// the same name without it runs once per row.
class SlotTabsTest : public QObject {
  Q_OBJECT

private slots:
  void clickOnATabShowsItsPanelAlone_data();
  void clickOnATabShowsItsPanelAlone();
  void keysOnTheTabStrip_data();
  void keysOnTheTabStrip();
  void ctrlTabInAFieldChangesNoTab();
  void clickOnATabFromAFieldTakesTheFocus();
  void tabKeyReachesOnlyTheShownPanel_data();
  void tabKeyReachesOnlyTheShownPanel();
};

// The shown panel sits at Left 240 twips and takes input; the others lie far off, disabled.
void VerifyOnlyPanelShown(const EditorUnderTest& editor, int shown) {
  // Positions are in pixels: 240 twips at 15 twips per pixel gives the 16 expected for the shown
  // panel, and every panel shares the top of 56.
  QCOMPARE(editor.tabStrip()->currentIndex(), shown);
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    QCOMPARE(editor.panel(slot)->pos(), QPoint(slot == shown ? 16 : -1333, 56));
    QCOMPARE(editor.panel(slot)->isEnabled(), slot == shown);
  }
}

// Clicking the centre of the tab's rectangle makes the click land on that index whatever width the
// style gives the tabs.
void ClickTab(QTabBar* tabs, int index) {
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
}

void SlotTabsTest::clickOnATabShowsItsPanelAlone_data() {
  QTest::addColumn<int>("tab");
  for (int tab = 0; tab < savestate::SlotCount; ++tab) QTest::addRow("P%d", tab + 1) << tab;
}

void SlotTabsTest::clickOnATabShowsItsPanelAlone() {
  QFETCH(int, tab);
  EditorUnderTest editor;
  // Without this first click every row would start on the editor's opening tab.
  ClickTab(editor.tabStrip(), 4);  // from a panel other than the first and the chosen one
  ClickTab(editor.tabStrip(), tab);
  VerifyOnlyPanelShown(editor, tab);
  ClickTab(editor.tabStrip(), tab);  // the same tab again keeps the placement
  VerifyOnlyPanelShown(editor, tab);
}

// from and to are zero-based tab indexes (P1 is 0), and focusStays says whether the strip still
// holds the focus after the key.
void SlotTabsTest::keysOnTheTabStrip_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<int>("to");
  QTest::addColumn<bool>("focusStays");

  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  QTest::newRow("Ctrl+Tab on P1") << 0 << int(Qt::Key_Tab) << ctrl << 1 << true;
  QTest::newRow("Ctrl+Tab on P4 goes one step") << 3 << int(Qt::Key_Tab) << ctrl << 4 << true;
  // Index 8 is the ninth tab, so one step forward comes round to index 0.
  QTest::newRow("Ctrl+Tab on P9 wraps to P1") << 8 << int(Qt::Key_Tab) << ctrl << 0 << true;
  // Qt reports Shift+Tab as Key_Backtab; this row and the next two show that Ctrl with Shift or
  // Alt leaves the tab at 3.
  QTest::newRow("Ctrl+Shift+Tab") << 3 << int(Qt::Key_Backtab) << (ctrl | Qt::ShiftModifier) << 3 << true;
  QTest::newRow("Ctrl+Shift with Tab") << 3 << int(Qt::Key_Tab) << (ctrl | Qt::ShiftModifier) << 3 << true;
  QTest::newRow("Ctrl+Alt+Tab") << 3 << int(Qt::Key_Tab) << (ctrl | Qt::AltModifier) << 3 << true;
  // Plain Tab moves the focus out of the strip, so the tab stays but focusStays is false.
  QTest::newRow("plain Tab") << 3 << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << 3 << false;
  // The strip's own keys change the tab as a click does, and the panels follow.
  QTest::newRow("Right arrow") << 3 << int(Qt::Key_Right) << Qt::KeyboardModifiers() << 4 << true;
}

void SlotTabsTest::keysOnTheTabStrip() {
  QFETCH(int, from);
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(int, to);
  QFETCH(bool, focusStays);
  EditorUnderTest editor;
  QTabBar* tabs = editor.tabStrip();
  tabs->setCurrentIndex(from);
  // The key below is sent to the strip, so it must hold the focus first, as a user's would.
  tabs->setFocus();

  QTest::keyClick(tabs, Qt::Key(key), modifiers);
  VerifyOnlyPanelShown(editor, to);
  QCOMPARE(QApplication::focusWidget() == tabs, focusStays);
}

void SlotTabsTest::ctrlTabInAFieldChangesNoTab() {
  EditorUnderTest editor;
  editor.tabStrip()->setCurrentIndex(2);
  // One line edit and the person list of the shown panel both stand for the fields that take
  // focus.
  for (QWidget* field : QList<QWidget*>{editor.field("txtHP", 2), editor.personList(2)}) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    VerifyOnlyPanelShown(editor, 2);
  }
}

void SlotTabsTest::clickOnATabFromAFieldTakesTheFocus() {
  EditorUnderTest editor;
  ClickTab(editor.tabStrip(), 1);
  for (QWidget* field : QList<QWidget*>{editor.field("txtHP", 1), editor.personList(1)}) {
    // The previous pass ended on tab 3, so panel 1 is shown and enabled again before its field
    // takes the focus.
    ClickTab(editor.tabStrip(), 1);
    field->setFocus(Qt::MouseFocusReason);

    ClickTab(editor.tabStrip(), 2);  // hides and disables the panel that had the focus
    // Once the focused panel is disabled, the focus must fall to the strip; the Ctrl+Tab below
    // proves it by stepping from 2 to 3.
    QCOMPARE(QApplication::focusWidget(), editor.tabStrip());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    VerifyOnlyPanelShown(editor, 3);
  }
}

void SlotTabsTest::tabKeyReachesOnlyTheShownPanel_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<QStringList>("order");
  // Each expected order starts at the panel's picOptions, runs through its fields named for that
  // slot, and ends at tbsOptions, so nothing in a hidden panel may appear.
  auto order = [](int slot, QStringList fields) {
    for (QString& field : fields) field = IndexedName(qPrintable(field), slot);
    return QStringList{IndexedName("picOptions", slot)} + fields + QStringList{QStringLiteral("tbsOptions")};
  };
  // clang-format off
  QTest::newRow("P1 at start, fields backwards") << -1 << order(0, {"txtExp", "txtKi", "txtHP", "txtLevel", "cboPerson"});
  QTest::newRow("P3") << 2 << order(2, {"cboPerson", "txtLevel", "txtHP", "txtKi", "txtExp"});
  QTest::newRow("P9") << 8 << order(8, {"cboPerson", "txtLevel", "txtHP", "txtKi", "txtExp"});
  // clang-format on
}

void SlotTabsTest::tabKeyReachesOnlyTheShownPanel() {
  QFETCH(int, tab);
  QFETCH(QStringList, order);
  EditorUnderTest editor;
  // A tab of -1 leaves the editor as it opened, with no click.
  if (tab >= 0) ClickTab(editor.tabStrip(), tab);
  editor.tabStrip()->setFocus();

  QStringList visited;
  // One Tab press per expected name; each visited name is the focus widget's objectName, so a
  // stray stop makes the lists differ.
  for (qsizetype i = 0; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, order);
}

}  // namespace editor::tests

// QTEST_MAIN creates the application object and runs every test slot of the class.
QTEST_MAIN(editor::tests::SlotTabsTest)
#include "SlotTabsTest.moc"
