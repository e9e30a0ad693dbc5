// Load and Save from the menu, and a file dropped on the window, on the window's panels:
// the bytes they read and write, the busy pointer, and what a failure or a cancelled
// dialog leaves.

#include <sys/stat.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "EditorTestSupport.h"
#include "WriteInterposer.h"

namespace editor::tests {

// The failing command of failureIsReportedAndTheWindowGoesOn.
enum class Failing {
  SaveOfTooLargeAValue,
  SaveIntoAFolderThatIsGone,
  LoadOfAFolder,
  LoadFromNowhere,
  SaveOutOfMemory,
  SaveSystemError,
  SaveUnknownError,
  DialogOutOfMemory
};
// What the second, failing load of failedLoadLeavesTheFileNameForSave is given.
enum class SecondLoad { Folder, FileInAMissingFolder, UnreadableFile };
// What droppedFileLoadsAsIfChosen drops on the window.
enum class Dropped { OneFile, TwoFiles, Folder, WebAddress, Fifo, Missing };

}  // namespace editor::tests

Q_DECLARE_METATYPE(editor::tests::Failing)
Q_DECLARE_METATYPE(editor::tests::SecondLoad)
Q_DECLARE_METATYPE(editor::tests::Dropped)

namespace editor::tests {

class FileCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void loadShowsTheFileAndSaveWritesTheEdits();
  void busyPointerShowsWhileLoadingAndSaving();
  void saveBeforeAnyLoadDoesNothing();
  void failureIsReportedAndTheWindowGoesOn_data();
  void failureIsReportedAndTheWindowGoesOn();
  void cancelledLoadLeavesPanelsAndFileName();
  void failedLoadLeavesTheFileNameForSave_data();
  void failedLoadLeavesTheFileNameForSave();
  void droppedFileLoadsAsIfChosen_data();
  void droppedFileLoadsAsIfChosen();
};

// A savestate with a distinct record in every slot, amid bytes that must stay.
Bytes PartyFile() {
  Bytes bytes = savestate::tests::RandomBytes(1500, 11);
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
  editor.window.slotPanels().SetText(5, TextField::Level, std::string{'1', '\0', '2'});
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

// What the save of `failing` throws at the first write of this process, if anything.
std::function<void()> RaisedInSave(Failing failing) {
  switch (failing) {
    case Failing::SaveOutOfMemory: return [] { throw std::bad_alloc(); };
    case Failing::SaveSystemError:
      return [] { throw std::system_error(EIO, std::generic_category(), "writing the party"); };
    case Failing::SaveUnknownError: return [] { throw 42; };
    default: return {};
  }
}

void FileCommandsTest::failureIsReportedAndTheWindowGoesOn_data() {
  QTest::addColumn<Failing>("failing");
  QTest::addColumn<QStringList>("reported");  // what the box must name
  // clang-format off
  QTest::newRow("save of a value too large")
      << Failing::SaveOfTooLargeAValue << QStringList{"Overflow", "HP", "P3", "9e9"};
  QTest::newRow("save into a folder that is gone")
      << Failing::SaveIntoAFolderThatIsGone << QStringList{"File access", "party.fc0", "No such file or directory"};
  QTest::newRow("load of a folder")
      << Failing::LoadOfAFolder << QStringList{"File access", "saves.fc0", "not a regular file"};
  // The name is shown as plain text, markup and all.
  QTest::newRow("load from a folder that does not exist, named like markup")
      << Failing::LoadFromNowhere << QStringList{"File access", "x<b>y", "No such file or directory"};
  // Exceptions that are no Failure, from inside a command, are reported all the same.
  QTest::newRow("save that runs out of memory")
      << Failing::SaveOutOfMemory << QStringList{"File access", "party.fc0", "not enough memory"};
  QTest::newRow("save stopped by an error of the system")
      << Failing::SaveSystemError << QStringList{"File access", "party.fc0", "Input/output error"};
  QTest::newRow("save stopped by an exception of no known kind")
      << Failing::SaveUnknownError << QStringList{"File access", "party.fc0", "unknown"};
  QTest::newRow("open dialog that runs out of memory")
      << Failing::DialogOutOfMemory << QStringList{"File access", "open dialog", "not enough memory"};
  // clang-format on
}

void FileCommandsTest::failureIsReportedAndTheWindowGoesOn() {
  QFETCH(Failing, failing);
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
  if (failing == Failing::SaveOfTooLargeAValue) panels.SetText(2, TextField::HP, "9e9");
  const QStringList before = PanelValues(panels);
  const Bytes fileBefore = ReadFile(file);

  MessageBoxCloser boxes;
  if (const std::function<void()> raise = RaisedInSave(failing)) savestate::tests::BeforeWrite(1, raise);
  switch (failing) {
    case Failing::SaveIntoAFolderThatIsGone: std::filesystem::remove_all(saves); [[fallthrough]];
    case Failing::SaveOfTooLargeAValue:
    case Failing::SaveOutOfMemory:
    case Failing::SaveSystemError:
    case Failing::SaveUnknownError: editor.action("mnuFileSave")->trigger(); break;
    case Failing::LoadOfAFolder: LoadThroughMenu(editor, saves.string()); break;
    case Failing::LoadFromNowhere: LoadThroughMenu(editor, folder.File("x<b>y/party.fc0")); break;
    case Failing::DialogOutOfMemory:
      editor.dialog.FailNext(std::make_exception_ptr(std::bad_alloc()));
      editor.action("mnuFileLoad")->trigger();
      break;
  }
  savestate::tests::ResetWriteFaults();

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

// The level byte of slot 0 in `file`.
int SlotZeroLevel(const std::string& file) {
  return ReadFile(file).at(savestate::Offset(savestate::Position(0, savestate::SlotField::Level)));
}

void FileCommandsTest::failedLoadLeavesTheFileNameForSave_data() {
  QTest::addColumn<SecondLoad>("second");
  QTest::newRow("a folder") << SecondLoad::Folder;
  QTest::newRow("a file in a folder that does not exist") << SecondLoad::FileInAMissingFolder;
  QTest::newRow("a file that cannot be read") << SecondLoad::UnreadableFile;
}

// Load A, edit, then a load of B that fails: the panels keep A's values, and Save must
// write them into A, not into B.
void FileCommandsTest::failedLoadLeavesTheFileNameForSave() {
  QFETCH(SecondLoad, second);
  TempFolder folder;
  const std::string first = folder.File("first.fc0");
  WriteFile(first, PartyFile());
  std::string other = folder.File("other.fc0");
  if (second == SecondLoad::Folder) std::filesystem::create_directory(other);
  if (second == SecondLoad::FileInAMissingFolder) other = folder.File("gone/other.fc0");
  if (second == SecondLoad::UnreadableFile) {
    WriteFile(other, PartyFile());
    std::filesystem::permissions(other, std::filesystem::perms::none);
  }
  EditorUnderTest editor;
  LoadThroughMenu(editor, first);
  editor.window.slotPanels().SetText(0, TextField::Level, "77");

  MessageBoxCloser boxes;
  {
    savestate::tests::Unprivileged unprivileged;  // as root, so that the file's mode applies
    LoadThroughMenu(editor, other);
  }
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("77"));

  editor.action("mnuFileSave")->trigger();
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(SlotZeroLevel(first), 77);
  if (second == SecondLoad::UnreadableFile) {
    std::filesystem::permissions(other, std::filesystem::perms::owner_read);
    QCOMPARE(ReadFile(other), PartyFile());
  }
  editor.action("mnuFileLoad")->trigger();  // cancelled; the dialog opens at the file shown
  QCOMPARE(editor.dialog.lastFileNameSeen(), QString::fromStdString(first));
}

// Sends a drag of `urls`, offered as text too as file managers do, onto `target` (a control
// of the window or the window itself) and drops it there if the window takes it. Returns
// whether the window took it.
bool DropOn(QWidget& target, const QList<QUrl>& urls) {
  QMimeData dragged;
  dragged.setUrls(urls);
  QStringList names;
  for (const QUrl& url : urls) names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
  dragged.setText(names.join(u'\n'));
  const QPoint at = target.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(&target, &enter);  // on to the parents until one takes it
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(&target, &drop);  // to the widget that took the drag
  return drop.isAccepted();
}

void FileCommandsTest::droppedFileLoadsAsIfChosen_data() {
  QTest::addColumn<Dropped>("dropped");
  QTest::addColumn<QString>("target");  // the control it is dropped on; empty: the window
  QTest::addColumn<bool>("loads");      // and becomes the file Save writes to
  QTest::addColumn<int>("failures");
  // Wherever it is dropped, fields and person list included, the window takes the file.
  for (const char* target : {"", "txtLevel(0)", "txtExp(0)", "cboPerson(0)", "tbsOptions"})
    QTest::addRow("one savestate on %s", *target ? target : "the window") << Dropped::OneFile << target << true << 0;
  for (const char* target : {"", "txtExp(0)"}) {
    const char* on = *target ? target : "the window";
    QTest::addRow("two savestates on %s", on) << Dropped::TwoFiles << target << false << 0;
    QTest::addRow("a folder on %s", on) << Dropped::Folder << target << false << 0;
    QTest::addRow("a web address on %s", on) << Dropped::WebAddress << target << false << 0;
    QTest::addRow("a name that does not exist on %s", on) << Dropped::Missing << target << false << 0;
  }
  QTest::newRow("a FIFO, which fails to load") << Dropped::Fifo << "" << false << 1;
}

void FileCommandsTest::droppedFileLoadsAsIfChosen() {
  QFETCH(Dropped, dropped);
  QFETCH(QString, target);
  QFETCH(bool, loads);
  QFETCH(int, failures);
  TempFolder folder;
  const std::string first = folder.File("first.fc0");
  const std::string other = folder.File("other.fc0");
  WriteFile(first, PartyFile());
  Bytes otherBytes = PartyFile();
  PutRecord(otherBytes, 0, {1, 50, 1, 2, 3});
  if (dropped == Dropped::Fifo) {
    if (::mkfifo(other.c_str(), 0600) != 0)
      QFAIL(qPrintable(QStringLiteral("cannot make a FIFO: ") + std::strerror(errno)));
  } else if (dropped != Dropped::Missing) {
    WriteFile(other, otherBytes);
  }
  const QUrl otherUrl = QUrl::fromLocalFile(QString::fromStdString(other));
  const QMap<Dropped, QList<QUrl>> urls{
      {Dropped::OneFile, {otherUrl}},
      {Dropped::TwoFiles, {otherUrl, QUrl::fromLocalFile(QString::fromStdString(first))}},
      {Dropped::Folder, {QUrl::fromLocalFile(QString::fromStdString(folder.path().string()))}},
      {Dropped::WebAddress, {QUrl(QStringLiteral("https://example.org/other.fc0"))}},
      {Dropped::Fifo, {otherUrl}},
      {Dropped::Missing, {otherUrl}},
  };
  EditorUnderTest editor;
  LoadThroughMenu(editor, first);
  editor.window.slotPanels().SetText(1, TextField::Ki, "7");  // an unsaved edit
  const QStringList before = PanelValues(editor.window.slotPanels());
  QWidget* on = target.isEmpty() ? &editor.window : FindControl<QWidget>(editor.window, target);
  QVERIFY(on != nullptr);

  MessageBoxCloser boxes;
  QCOMPARE(DropOn(*on, urls.value(dropped)), loads || failures > 0);
  // The load runs once the drop has ended, so that the program the file came from does
  // not wait for it.
  QCOMPARE(PanelValues(editor.window.slotPanels()), before);
  QCoreApplication::processEvents();
  QCOMPARE(boxes.boxes().size(), failures);
  if (loads) QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("50"));
  else QCOMPARE(PanelValues(editor.window.slotPanels()), before);
  if (dropped == Dropped::Missing) QVERIFY(!std::filesystem::exists(other));

  editor.window.slotPanels().SetText(0, TextField::Level, "77");
  editor.action("mnuFileSave")->trigger();
  QCOMPARE(SlotZeroLevel(first), loads ? 10 : 77);
  if (dropped != Dropped::Fifo && dropped != Dropped::Missing) QCOMPARE(SlotZeroLevel(other), loads ? 77 : 50);
  if (dropped == Dropped::Missing) QVERIFY(!std::filesystem::exists(other));
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::FileCommandsTest)
#include "FileCommandsTest.moc"
