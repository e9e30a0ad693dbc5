// Load and Save from the menu on the window's panels: the bytes they read and write,
// the busy pointer, and what a failure or a cancelled dialog leaves.

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "EditorTestSupport.h"
#include "SavestateFixture.h"

namespace editor::testing {

using savestate::TextField;
using savestate::testing::Bytes;
using savestate::testing::PutRecord;
using savestate::testing::ReadFile;
using savestate::testing::TempFolder;
using savestate::testing::WriteFile;

class FileCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void loadShowsTheFileAndSaveWritesTheEdits();
  void busyPointerShowsWhileLoadingAndSaving();
  void saveBeforeAnyLoadDoesNothing();
  void failureIsReportedAndTheWindowGoesOn_data();
  void failureIsReportedAndTheWindowGoesOn();
  void cancelledLoadLeavesPanelsAndFileName();
};

// A savestate with a distinct record in every slot, amid bytes that must stay.
Bytes PartyFile() {
  Bytes bytes = savestate::testing::RandomBytes(1500, 11);
  for (int slot = 0; slot < savestate::SlotCount; ++slot)
    PutRecord(bytes, slot,
              {static_cast<std::uint8_t>(slot + 2), static_cast<std::uint8_t>(slot + 10),
               static_cast<std::uint16_t>(100 * slot + 5), static_cast<std::uint16_t>(40000 + slot),
               static_cast<std::uint16_t>(900 + slot)});
  return bytes;
}

// Every value the panels show, slot by slot.
QStringList PanelValues(savestate::SlotPanels& panels) {
  QStringList values;
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    values << QString::fromStdString(panels.PersonText(slot));
    for (TextField field : savestate::TextFields) values << QString::fromStdString(panels.Text(slot, field));
  }
  return values;
}

// Loads `file` through File > Load, the dialog answering with its name.
void LoadThroughMenu(EditorUnderTest& editor, const std::string& file) {
  editor.dialog.Answer(QString::fromStdString(file));
  editor.action("mnuFileLoad")->trigger();
}

void FileCommandsTest::loadShowsTheFileAndSaveWritesTheEdits() {
  TempFolder folder;
  const std::string file = folder.File("party.fc0");
  Bytes bytes = PartyFile();
  WriteFile(file, bytes);
  EditorUnderTest editor;

  LoadThroughMenu(editor, file);
  QCOMPARE(editor.personList(3)->currentText(), QStringLiteral("5-Elsket"));
  QCOMPARE(editor.field("txtLevel", 3)->text(), QStringLiteral("13"));
  QCOMPARE(editor.field("txtHP", 8)->text(), QStringLiteral("805"));
  QCOMPARE(editor.field("txtKi", 0)->text(), QStringLiteral("40000"));
  QCOMPARE(editor.field("txtExp", 6)->text(), QStringLiteral("906"));

  editor.tabStrip()->setCurrentIndex(5);
  editor.personList(5)->setCurrentIndex(11);
  LimitedLineEdit* hp = editor.field("txtHP", 5);
  hp->setFocus();
  hp->selectAll();
  QTest::keyClicks(hp, "321");
  // A NUL ends the number of a level; it does not start an exponent.
  editor.window.slotPanels().SetText(5, TextField::Level, std::string("1\0" "2", 3));
  editor.action("mnuFileSave")->trigger();

  PutRecord(bytes, 5, {11, 1, 321, 40005, 905});
  QCOMPARE(ReadFile(file), bytes);
  QCOMPARE(hp->text(), QStringLiteral("321"));
}

void FileCommandsTest::busyPointerShowsWhileLoadingAndSaving() {
  TempFolder folder;
  const std::string file = folder.File("party.fc0");
  WriteFile(file, PartyFile());
  EditorUnderTest editor;
  QList<Qt::CursorShape> seen;  // the pointer each time a load puts a value into a field
  connect(editor.field("txtHP", 4), &QLineEdit::textChanged, [&] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    seen << (cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
  });

  LoadThroughMenu(editor, file);
  QCOMPARE(seen, QList<Qt::CursorShape>{Qt::WaitCursor});
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);

  editor.field("txtHP", 4)->setProgramText(QStringLiteral("077"));  // the reload after the save shows "77"
  seen.clear();
  editor.action("mnuFileSave")->trigger();
  QCOMPARE(seen, QList<Qt::CursorShape>{Qt::WaitCursor});
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void FileCommandsTest::saveBeforeAnyLoadDoesNothing() {
  EditorUnderTest editor;
  MessageBoxCloser boxes;
  editor.window.slotPanels().SetText(0, TextField::HP, "12");
  editor.action("mnuFileSave")->trigger();
  QVERIFY(boxes.boxes().isEmpty());
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  QCOMPARE(editor.field("txtHP", 0)->text(), QStringLiteral("12"));
}

void FileCommandsTest::failureIsReportedAndTheWindowGoesOn_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QStringList>("reported");  // what the box must name
  QTest::newRow("save of a value too large") << "overflow" << QStringList{"Overflow", "HP", "P3", "9e9"};
  QTest::newRow("save into a folder that is gone")
      << "folder gone" << QStringList{"File access", "party.fc0", "No such file or directory"};
  QTest::newRow("load of a folder") << "load folder" << QStringList{"File access", "saves.fc0", "not a regular file"};
  // The name is shown as plain text, markup and all.
  QTest::newRow("load from a folder that does not exist, named like markup")
      << "load nowhere" << QStringList{"File access", "x<b>y", "No such file or directory"};
}

void FileCommandsTest::failureIsReportedAndTheWindowGoesOn() {
  QFETCH(QString, failure);
  QFETCH(QStringList, reported);
  TempFolder folder;
  const std::filesystem::path saves = folder.path() / "saves.fc0";
  std::filesystem::create_directory(saves);
  const std::string file = (saves / "party.fc0").string();
  WriteFile(file, PartyFile());
  EditorUnderTest editor;
  LoadThroughMenu(editor, file);
  savestate::SlotPanels& panels = editor.window.slotPanels();
  panels.SetText(0, TextField::Level, "77");  // an unsaved edit, to be kept
  if (failure == "overflow") panels.SetText(2, TextField::HP, "9e9");
  const QStringList before = PanelValues(panels);
  const Bytes fileBefore = ReadFile(file);

  MessageBoxCloser boxes;
  if (failure == "overflow") {
    editor.action("mnuFileSave")->trigger();
  } else if (failure == "folder gone") {
    std::filesystem::remove_all(saves);
    editor.action("mnuFileSave")->trigger();
  } else {
    LoadThroughMenu(editor, failure == "load folder" ? saves.string() : folder.File("x<b>y/party.fc0"));
  }

  QCOMPARE(boxes.boxes().size(), 1);
  const ShownBox& box = boxes.boxes().first();
  QCOMPARE(box.icon, QMessageBox::Warning);
  QCOMPARE(box.textFormat, Qt::PlainText);
  for (const QString& part : reported) QVERIFY2(box.text.contains(part), qPrintable(box.text + " lacks " + part));
  QVERIFY(!box.busyPointer);
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  QVERIFY(editor.window.isVisible());
  QCOMPARE(PanelValues(panels), before);
  if (std::filesystem::exists(file)) QCOMPARE(ReadFile(file), fileBefore);  // a failed save writes nothing
}

void FileCommandsTest::cancelledLoadLeavesPanelsAndFileName() {
  TempFolder folder;
  const std::string file = folder.File("party.fc0");
  WriteFile(file, PartyFile());
  EditorUnderTest editor;
  LoadThroughMenu(editor, file);
  editor.window.slotPanels().SetText(1, TextField::Ki, "7");
  const QStringList before = PanelValues(editor.window.slotPanels());

  editor.dialog.Answer(std::nullopt);
  editor.action("mnuFileLoad")->trigger();
  QCOMPARE(editor.dialog.shown(), 2);
  QCOMPARE(editor.dialog.lastFileNameSeen(), QString::fromStdString(file));
  QCOMPARE(PanelValues(editor.window.slotPanels()), before);

  editor.action("mnuFileSave")->trigger();  // still saves to the file loaded first
  QCOMPARE(ReadFile(file).at(savestate::Offset(savestate::Position(1, savestate::SlotField::Ki))), 7);
}

}  // namespace editor::testing

QTEST_MAIN(editor::testing::FileCommandsTest)
#include "FileCommandsTest.moc"
