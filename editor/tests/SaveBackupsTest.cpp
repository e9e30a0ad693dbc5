// The copy a savestate gets before the editor first overwrites it in a run: where it
// goes, what it holds, its name, how many are kept, and the save it refuses when the
// copy cannot be made. Each test has its own XDG_DATA_HOME.

#include <sys/stat.h>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <filesystem>

#include "EditorTestSupport.h"
#include "SavestateFixture.h"
#include "editor/SaveBackups.h"

namespace editor::tests {

using savestate::TextField;
using savestate::tests::Bytes;
using savestate::tests::FileSizeLimit;
using savestate::tests::RandomBytes;
using savestate::tests::ReadFile;
using savestate::tests::TempFolder;
using savestate::tests::WriteFile;

class SaveBackupsTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void firstSaveOfARunKeepsTheFileAsItWas_data();
  void firstSaveOfARunKeepsTheFileAsItWas();
  void keepsTheNewestTwentyOfAName();
  void namesCountUpWithinOneSecond();
  void saveIsRefusedWhenNoBackupCanBeMade_data();
  void saveIsRefusedWhenNoBackupCanBeMade();

private:
  std::unique_ptr<TempFolder> dataHome_;
};

void SaveBackupsTest::init() {
  dataHome_ = std::make_unique<TempFolder>();
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome_->path().string()));
}

std::filesystem::path BackupFolder() { return QFile::encodeName(SaveBackups::Folder()).toStdString(); }

// The names in the backup folder, sorted; none when it does not exist.
QStringList Backups() {
  QStringList names = QDir(SaveBackups::Folder()).entryList(QDir::Files);
  names.sort();
  return names;
}

// Changes the level of slot 0 and saves through File > Save.
void EditAndSave(EditorUnderTest& editor, const QString& level) {
  editor.window.slotPanels().SetText(0, TextField::Level, level.toStdString());
  editor.action("mnuFileSave")->trigger();
}

void SaveBackupsTest::firstSaveOfARunKeepsTheFileAsItWas_data() {
  QTest::addColumn<QString>("file");  // what the savestate is before the first save
  QTest::addColumn<bool>("backedUp");
  QTest::newRow("a savestate") << "savestate" << true;
  QTest::newRow("a savestate with long runs of zeros") << "zeros" << true;
  QTest::newRow("an empty file") << "empty" << false;
  QTest::newRow("a file that does not exist yet") << "new" << false;
}

void SaveBackupsTest::firstSaveOfARunKeepsTheFileAsItWas() {
  QFETCH(QString, file);
  QFETCH(bool, backedUp);
  TempFolder folder;
  const std::string savestate = folder.File("party.fc0");
  Bytes before = file == "empty" || file == "new" ? Bytes{} : RandomBytes(1500, 5);
  if (file == "zeros") {  // zeros in the middle and at the end, which the copy skips
    before.resize(300000, 0);
    before.insert(before.end(), 1500, 7);
    before.resize(600000, 0);
  }
  if (file != "new") WriteFile(savestate, before);
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);  // a name that does not exist is created empty

  EditAndSave(editor, "12");
  QCOMPARE(Backups().size(), backedUp ? 1 : 0);
  if (backedUp) {
    QVERIFY2(QRegularExpression(R"(^party\.fc0\.\d{8}-\d{6}$)").match(Backups().first()).hasMatch(),
             qPrintable(Backups().first()));
    const std::string backup = (BackupFolder() / Backups().first().toStdString()).string();
    QCOMPARE(ReadFile(backup), before);
    struct stat status {};
    QCOMPARE(::stat(backup.c_str(), &status), 0);
    QVERIFY2(status.st_blocks * 512 < 200000, "the zeros were written, not skipped");
  }
  const QStringList afterFirstSave = Backups();
  EditAndSave(editor, "13");
  QCOMPARE(Backups(), afterFirstSave);  // the second save of the run makes none
  QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("13"));
}

void SaveBackupsTest::keepsTheNewestTwentyOfAName() {
  std::filesystem::create_directories(BackupFolder());
  const auto put = [](const QString& name) { WriteFile((BackupFolder() / name.toStdString()).string(), {1}); };
  // 22 older backups: seconds 00 to 19, and two more of second 01 with counters, where
  // counter 10 is newer than counter 2.
  QStringList kept;
  for (int second = 0; second <= 19; ++second) {
    const QString name = QStringLiteral("party.fc0.20200101-0000%1").arg(second, 2, 10, QLatin1Char('0'));
    put(name);
    if (second >= 2) kept << name;
  }
  for (const char* name : {"party.fc0.20200101-000001-2", "party.fc0.20200101-000001-10"}) put(name);
  kept << "party.fc0.20200101-000001-10";
  // Not backups of party.fc0: never deleted.
  const QStringList others{"other.fc0.20000101-000000", "party.fc0.notes", "party.fc0.20000101-000000.txt",
                           "xparty.fc0.20000101-000000"};
  for (const QString& name : others) put(name);
  TempFolder folder;
  const std::string savestate = folder.File("party.fc0");
  WriteFile(savestate, RandomBytes(1500, 6));
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);

  EditAndSave(editor, "12");

  QStringList left = Backups();
  for (const QString& name : others) QVERIFY2(left.removeOne(name), qPrintable(name + " was deleted"));
  QCOMPARE(left.size(), SaveBackups::KeptPerName);
  const QString made = left.takeLast();  // the newest, made by this save
  QVERIFY2(made.startsWith(QStringLiteral("party.fc0.20")) && !made.startsWith(QStringLiteral("party.fc0.2020")),
           qPrintable(made));
  kept.sort();
  QCOMPARE(left, kept);
}

void SaveBackupsTest::namesCountUpWithinOneSecond() {
  // Two hours ahead of UTC: the name gives the time in UTC, the day before.
  const QDateTime now(QDate(2024, 3, 1), QTime(1, 59, 58), QTimeZone(7200));
  SaveBackups backups([&] { return now; });
  QStringList names;
  for (const char* subfolder : {"a", "b", "c"}) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / subfolder);
    backups.BeforeSave((folder.path() / subfolder / "party.fc0").string());  // does not exist: nothing to copy
    const std::string savestate = folder.File("party.fc0");
    WriteFile(savestate, {static_cast<std::uint8_t>(names.size() + 1)});
    backups.BeforeSave(savestate);
    names = Backups();
  }
  QCOMPARE(names,
           (QStringList{"party.fc0.20240229-235958", "party.fc0.20240229-235958-1", "party.fc0.20240229-235958-2"}));
  QCOMPARE(ReadFile((BackupFolder() / "party.fc0.20240229-235958-2").string()), Bytes{3});
}

void SaveBackupsTest::saveIsRefusedWhenNoBackupCanBeMade_data() {
  QTest::addColumn<QString>("blocked");
  QTest::addColumn<QString>("reason");
  // clang-format off
  QTest::newRow("backup folder not writable") << "read-only" << "Permission denied";
  QTest::newRow("a file where the folder should be") << "file" << "Not a directory";
  QTest::newRow("backup beyond the file-size limit") << "size limit" << "File too large";
  // clang-format on
}

void SaveBackupsTest::saveIsRefusedWhenNoBackupCanBeMade() {
  QFETCH(QString, blocked);
  QFETCH(QString, reason);
  if (blocked == "read-only") {
    std::filesystem::create_directories(BackupFolder());
    std::filesystem::permissions(BackupFolder(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  } else if (blocked == "file") {
    std::filesystem::create_directories(BackupFolder().parent_path());
    WriteFile(BackupFolder().string(), {});
  }
  TempFolder folder;
  const std::string savestate = folder.File("party.fc0");
  const Bytes before = RandomBytes(1500, 7);
  WriteFile(savestate, before);
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);

  MessageBoxCloser boxes;
  {
    savestate::tests::Unprivileged unprivileged;  // as root, so that the folder's mode applies
    std::optional<FileSizeLimit> limit;
    if (blocked == "size limit") limit.emplace(1000);  // the savestate has 1500 bytes
    EditAndSave(editor, "12");
  }
  QCOMPARE(boxes.boxes().size(), 1);
  const QString text = boxes.boxes().first().text;
  for (const QString& part : {QStringLiteral("File access"), QString::fromStdString(savestate),
                              QStringLiteral("no backup could be made"), reason})
    QVERIFY2(text.contains(part), qPrintable(text + " lacks " + part));
  QCOMPARE(ReadFile(savestate), before);
  QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("12"));  // the edit stays
  QCOMPARE(Backups(), QStringList());                                   // nor is a part of a copy left behind

  // Once the folder can be written, the next save makes the backup and saves.
  std::filesystem::remove_all(BackupFolder());
  EditAndSave(editor, "12");
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(Backups().size(), 1);
  QCOMPARE(ReadFile((BackupFolder() / Backups().first().toStdString()).string()), before);
  QCOMPARE(ReadFile(savestate).at(savestate::Offset(savestate::Position(0, savestate::SlotField::Level))), 12);
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::SaveBackupsTest)
#include "SaveBackupsTest.moc"
