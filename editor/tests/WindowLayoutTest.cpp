// The window as the user first sees it: places, sizes and captions of the controls,
// the frame, the font, the person lists, the names and the keyboard order.

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/SlotControls.h"
#include "savestate/PartyTable.h"

namespace editor::tests {

// Checks the editor window as it first appears: where each control sits and what it says, the
// fixed client size and frame buttons, centring, font, tab strip, person lists, accessible names,
// keyboard order and the empty starting state. Each test builds its own EditorUnderTest, so no
// state carries from one test to the next. The placement check is data-driven: its _data method
// adds one row per control per slot, and the test method fetches each row and compares it with the
// real widget's geometry and text. The tab strip and the first panel get one row each; the five
// labels and five fields repeat for every slot.
class WindowLayoutTest : public QObject {
  Q_OBJECT

private slots:
  void controlsSitAtTheirPlaces_data();
  void controlsSitAtTheirPlaces();
  void windowHasFixedClientAreaTitleAndIcon();
  void movedWindowStaysWhereMovedWhenShownAgain();
  void clientAreaUsesArial();
  void tabsAreP1ToP9();
  void personListsOfferTheTwelveEntries();
  void fieldsAndListsNameSlotAndField();
  void tabKeyOrderRunsThroughPanelsInTurn();
  void startsWithTheFirstSlotShownAndNothingLoaded();
};

void WindowLayoutTest::controlsSitAtTheirPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");  // in pixels, relative to the client area or the panel
  QTest::addColumn<QString>("caption");

  QTest::newRow("tbsOptions") << "tbsOptions" << QRect(8, 8, 185, 161) << "";
  QTest::newRow("picOptions(0)") << "picOptions(0)" << QRect(16, 56, 169, 105) << "";
  struct Control {
    const char* name;
    bool label;
    QRect place;
    const char* caption;
  };
  // clang-format off
  const Control controls[] = {
      {"lblEditor", true, {8, 8, 37, 14}, "Person:"},  {"cboPerson", false, {56, 8, 105, 22}, ""},
      {"lblEditor", true, {8, 40, 29, 14}, "Level:"},  {"txtLevel", false, {56, 40, 33, 21}, ""},
      {"lblEditor", true, {104, 40, 16, 14}, "HP:"},   {"txtHP", false, {128, 40, 33, 21}, ""},
      {"lblEditor", true, {8, 72, 12, 14}, "Ki:"},     {"txtKi", false, {32, 72, 33, 21}, ""},
      {"lblEditor", true, {80, 72, 21, 14}, "Exp:"},   {"txtExp", false, {104, 72, 57, 21}, ""},
  };
  // clang-format on
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    // Labels are numbered across all slots, five per slot, while fields take the slot number; for
    // slot 2 the labels take indices 10 to 14 and the fields take index 2.
    int label = 5 * slot;
    for (const Control& control : controls) {
      const QString name = IndexedName(control.name, control.label ? label++ : slot);
      // Fields and the list have an empty caption, so their rows also check that they start with
      // no text.
      QTest::newRow(qPrintable(name)) << name << control.place << QString::fromLatin1(control.caption);
    }
  }
}

void WindowLayoutTest::controlsSitAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  QFETCH(QString, caption);
  EditorUnderTest editor;
  QWidget* control = FindControl<QWidget>(editor.window, name);
  QVERIFY2(control != nullptr, qPrintable(name));
  QRect actual = control->geometry();

  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    // A label is as wide as the table says, or wider where the font needs it to show
    // the whole caption.
    QVERIFY(actual.width() >= label->sizeHint().width());
    // A label wider than the table must be exactly as wide as its size hint. With a table width of
    // 37 and a hint of 40, an actual width of 40 passes and 41 fails.
    if (actual.width() > place.width()) QCOMPARE(actual.width(), label->sizeHint().width());
    // The width is then set to the table's, so the rectangle comparison still checks position and
    // height.
    actual.setWidth(place.width());
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QCOMPARE(edit->text(), caption);
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    QCOMPARE(list->currentText(), caption);
  }
  QCOMPARE(actual, place);
}

void WindowLayoutTest::windowHasFixedClientAreaTitleAndIcon() {
  EditorUnderTest editor;
  QMainWindow& window = editor.window;
  QCOMPARE(window.objectName(), QStringLiteral("frmEditor"));
  QCOMPARE(window.windowTitle(), QStringLiteral("Orvo 3 Editor v1.0"));
  // The client area is 201 by 177 and sits right below the menu bar, so the window's height
  // depends on that bar's height.
  QCOMPARE(window.centralWidget()->geometry(), QRect(0, window.menuBar()->height(), 201, 177));
  QCOMPARE(window.size(), QSize(201, window.menuBar()->height() + 177));
  // Equal minimum and maximum sizes keep the window from being resized.
  QCOMPARE(window.minimumSize(), window.size());
  QCOMPARE(window.maximumSize(), window.size());

  const Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));

  // Allows up to 2 px of Manhattan distance from the centre of the screen's available area, which
  // absorbs rounding when a size is odd.
  const QPoint offCentre = window.geometry().center() - window.screen()->availableGeometry().center();
  QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

  QVERIFY(!window.windowIcon().pixmap(32).isNull());
}

// Only the first showing is centred; a window the user moved, hid and showed again stays.
void WindowLayoutTest::movedWindowStaysWhereMovedWhenShownAgain() {
  EditorUnderTest editor;
  QMainWindow& window = editor.window;
  // Any offset will do, as long as centring would not land the window there.
  const QPoint moved = window.pos() + QPoint(37, -23);
  window.move(moved);
  QCOMPARE(window.pos(), moved);

  window.hide();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(50);  // for any re-centring that a late expose would bring
  QCOMPARE(window.pos(), moved);
}

void WindowLayoutTest::clientAreaUsesArial() {
  EditorUnderTest editor;
  QWidget* clientArea = editor.window.centralWidget();
  QList<QWidget*> widgets = clientArea->findChildren<QWidget*>();
  widgets << clientArea;
  for (QWidget* widget : widgets) {
    QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
    // Every widget in the client area, the area included, must carry this exact size.
    QCOMPARE(widget->font().pointSizeF(), 8.25);
    QVERIFY(!widget->font().bold() && !widget->font().italic() && !widget->font().underline());
  }
  // Arial itself, or the font with its metrics that stands in for it.
  const QString shown = QFontInfo(clientArea->font()).family();
  // The family checked here is the one the font system resolved, not the one that was requested.
  QVERIFY2(shown == QStringLiteral("Arial") || shown == QStringLiteral("Liberation Sans"), qPrintable(shown));
}

void WindowLayoutTest::tabsAreP1ToP9() {
  EditorUnderTest editor;
  QTabBar* tabs = editor.tabStrip();
  QCOMPARE(tabs->count(), 9);
  for (int i = 0; i < tabs->count(); ++i) {
    QCOMPARE(tabs->tabText(i), QStringLiteral("P%1").arg(i + 1));
    // A tab whose right edge reaches the strip's width would need scrolling to be seen.
    QVERIFY2(tabs->tabRect(i).right() < tabs->width(), "every tab shows without scrolling");
  }
}

void WindowLayoutTest::personListsOfferTheTwelveEntries() {
  EditorUnderTest editor;
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    QComboBox* list = editor.personList(slot);
    QVERIFY(!list->isEditable());
    // An index of -1 means nothing is selected.
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(list->count(), 12);
    for (int code = 0; code < list->count(); ++code)
      QCOMPARE(list->itemText(code).toStdString(), std::string(savestate::PersonList[code]));
  }
}

void WindowLayoutTest::fieldsAndListsNameSlotAndField() {
  EditorUnderTest editor;
  const std::pair<const char*, const char*> controls[] = {
      {"cboPerson", "person"}, {"txtLevel", "level"}, {"txtHP", "HP"}, {"txtKi", "Ki"}, {"txtExp", "experience"}};
  for (int slot = 0; slot < savestate::SlotCount; ++slot)
    for (const auto& [control, field] : controls)
      QCOMPARE(FindControl<QWidget>(editor.window, IndexedName(control, slot))->accessibleName(),
               QStringLiteral("P%1 %2").arg(slot + 1).arg(QLatin1String(field)));
}

void WindowLayoutTest::tabKeyOrderRunsThroughPanelsInTurn() {
  EditorUnderTest editor;
  QStringList expected{QStringLiteral("tbsOptions")};
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    QStringList fields{IndexedName("cboPerson", slot), IndexedName("txtLevel", slot), IndexedName("txtHP", slot),
                       IndexedName("txtKi", slot), IndexedName("txtExp", slot)};
    // For the first panel the expected order runs from txtExp back to cboPerson; for every other
    // panel it runs forwards.
    if (slot == 0) std::reverse(fields.begin(), fields.end());
    expected << IndexedName("picOptions", slot) << fields;
  }
  // The whole order, disabled panels included, as the focus chain holds it.
  QStringList chain;
  // Walks the focus chain from the tab strip and keeps only named widgets that take Tab focus. It
  // stops once it has collected as many names as expected, so any extra or missing widget shows up
  // as a mismatch.
  for (QWidget* widget = editor.tabStrip(); chain.size() < expected.size(); widget = widget->nextInFocusChain())
    if (widget->focusPolicy() & Qt::TabFocus && !widget->objectName().isEmpty()) chain << widget->objectName();
  QCOMPARE(chain, expected);
}

void WindowLayoutTest::startsWithTheFirstSlotShownAndNothingLoaded() {
  EditorUnderTest editor;
  QCOMPARE(editor.tabStrip()->currentIndex(), 0);
  // Focus must start on the tab strip, not on a field.
  QCOMPARE(QApplication::focusWidget(), editor.tabStrip());
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    QWidget* panel = editor.panel(slot);
    QVERIFY(panel->isVisibleTo(&editor.window));
    QCOMPARE(panel->isEnabled(), slot == 0);
    // Only slot 0's panel sits at 16,56, matching the picOptions(0) row. The others count as
    // visible but are disabled and placed off-screen at x −1333.
    QCOMPARE(panel->pos(), QPoint(slot == 0 ? 16 : -1333, 56));
    QCOMPARE(editor.personList(slot)->currentText(), QString());
    for (const char* field : {"txtLevel", "txtHP", "txtKi", "txtExp"})
      QCOMPARE(editor.field(field, slot)->text(), QString());
  }
}

}  // namespace editor::tests

// Builds the application object that the widget tests need and runs every private slot in the
// order they are declared.
QTEST_MAIN(editor::tests::WindowLayoutTest)
#include "WindowLayoutTest.moc"
