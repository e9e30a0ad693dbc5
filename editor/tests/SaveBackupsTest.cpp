// The copy a savestate gets before a save changes it: where it goes, what it holds, its
// name and mode, how many are kept, and the save it refuses when the copy cannot be made.
// Each test has its own XDG_DATA_HOME; the backup folder is spelled here, by the rules the
// README gives, not asked of the program.

#include <sys/stat.h>
#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "EditorTestSupport.h"

namespace editor::tests {

namespace fs = std::filesystem;

constexpr std::size_t KeptPerName = 20;

class SaveBackupsTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void firstSaveOfARunKeepsTheFileAsItWas_data();
  void firstSaveOfARunKeepsTheFileAsItWas();
  void keepsTheNewestTwentyOfAName();
  void sameNameInTwoFoldersKeepsTwoPools();
  void longestNameIsSavedAndBackedUp();
  void relativeDataHomeIsIgnored();
  void valueThatDoesNotFitMakesNoBackup();
  void changedPartyIsSavedOverOnlyWhenTheUserSaysSo();
  void saveIsRefusedWhenNoBackupCanBeMade_data();
  void saveIsRefusedWhenNoBackupCanBeMade();

private:
  std::unique_ptr<TempFolder> dataHome_;
};

void SaveBackupsTest::init() {
  dataHome_ = std::make_unique<TempFolder>();
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome_->path().string()));
}

fs::path BackupFolder() { return fs::path(qgetenv("XDG_DATA_HOME").toStdString()) / "orvo3-editor/backups"; }

// The backups under `folder`, as paths relative to it, sorted: every file but the records
// of where each pool's savestates lie.
QStringList Backups(const fs::path& folder = BackupFolder()) {
  QStringList names;
  const QDir root(QString::fromStdString(folder.string()));
  for (QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (QFileInfo(path).fileName() != QStringLiteral("source-folder")) names << root.relativeFilePath(path);
  }
  names.sort();
  return names;
}

std::string BackupPath(const QString& backup) { return (BackupFolder() / backup.toStdString()).string(); }

// Writes a savestate of 1500 bytes from `seed` as `name` in `folder`; returns its path.
std::string SavestateIn(const TempFolder& folder, const std::string& name, unsigned seed) {
  WriteFile(folder.File(name), RandomBytes(1500, seed));
  return folder.File(name);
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
  QTest::newRow("a savestate readable by its owner alone") << "private" << true;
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
  if (file == "zeros") {
    before.resize(300000, 0);
    before.insert(before.end(), 1500, 7);
    before.resize(600000, 0);
  }
  const fs::perms mode = file == "private" ? fs::perms::owner_read | fs::perms::owner_write
                                           : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  if (file != "new") {
    WriteFile(savestate, before);
    fs::permissions(savestate, mode);
  }
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);  // a name that does not exist is created empty

  EditAndSave(editor, "12");
  QCOMPARE(Backups().size(), backedUp ? 1 : 0);
  if (backedUp) {
    const QString backup = Backups().first();
    // One folder per savestate folder, named after it, holding the folder's path.
    const QString pool = QString::fromStdString(folder.path().filename().string());
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(pool) + R"(-[0-9a-f]{16}/party\.fc0\.\d{8}-\d{6}$)")
                 .match(backup)
                 .hasMatch(),
             qPrintable(backup));
    QCOMPARE(ReadFile(BackupPath(backup)), before);
    QCOMPARE(fs::status(BackupPath(backup)).permissions(), mode);
    const std::string source = folder.path().string() + "\n";
    QCOMPARE(ReadFile((fs::path(BackupPath(backup)).parent_path() / "source-folder").string()),
             Bytes(source.begin(), source.end()));
  }
  const QStringList afterFirstSave = Backups();
  EditAndSave(editor, "13");
  QCOMPARE(Backups(), afterFirstSave);  // the second save of the run makes none
  QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("13"));
}

void SaveBackupsTest::keepsTheNewestTwentyOfAName() {
  TempFolder folder;
  const std::string savestate = SavestateIn(folder, "party.fc0", 6);
  {
    EditorUnderTest firstRun;
    LoadThroughMenu(firstRun, savestate);
    EditAndSave(firstRun, "11");
  }
  QCOMPARE(Backups().size(), 1);
  const fs::path pool = fs::path(BackupPath(Backups().first())).parent_path();
  const QString poolName = QString::fromStdString(pool.filename().string()) + "/";
  fs::remove(BackupPath(Backups().first()));
  const auto put = [&](const QString& name) { WriteFile((pool / name.toStdString()).string(), {1}); };
  // 22 older backups: seconds 00 to 19, and two more of second 01 with counters, where
  // counter 10 is newer than counter 2.
  QStringList kept;
  for (int second = 0; second <= 19; ++second) {
    const QString name = QStringLiteral("party.fc0.20200101-0000%1").arg(second, 2, 10, QLatin1Char('0'));
    put(name);
    if (second >= 2) kept << poolName + name;
  }
  for (const char* name : {"party.fc0.20200101-000001-2", "party.fc0.20200101-000001-10"}) put(name);
  kept << poolName + "party.fc0.20200101-000001-10";
  // Not backups of party.fc0: never deleted.
  const QStringList others{"other.fc0.20000101-000000", "party.fc0.notes", "party.fc0.20000101-000000.txt",
                           "xparty.fc0.20000101-000000"};
  for (const QString& name : others) put(name);

  EditorUnderTest secondRun;
  LoadThroughMenu(secondRun, savestate);
  EditAndSave(secondRun, "12");

  QStringList left = Backups();
  for (const QString& name : others) QVERIFY2(left.removeOne(poolName + name), qPrintable(name + " was deleted"));
  QCOMPARE(static_cast<std::size_t>(left.size()), KeptPerName);
  const QString made = left.takeLast();  // the newest, made by this save
  QVERIFY2(made.startsWith(poolName + "party.fc0.20") && !made.startsWith(poolName + "party.fc0.2020"),
           qPrintable(made));
  kept.sort();
  QCOMPARE(left, kept);
}

void SaveBackupsTest::sameNameInTwoFoldersKeepsTwoPools() {
  TempFolder first;
  TempFolder second;
  EditorUnderTest editor;
  for (const TempFolder* folder : {&first, &second}) {
    LoadThroughMenu(editor, SavestateIn(*folder, "party.fc0", folder == &first ? 1 : 2));
    EditAndSave(editor, "12");
  }
  const QStringList backups = Backups();
  QCOMPARE(backups.size(), 2);
  QVERIFY(backups[0].section('/', 0, 0) != backups[1].section('/', 0, 0));
  QCOMPARE(ReadFile(BackupPath(backups[0])) == RandomBytes(1500, 1),
           backups[0].startsWith(QString::fromStdString(first.path().filename().string())));
}

void SaveBackupsTest::longestNameIsSavedAndBackedUp() {
  TempFolder folder;
  const std::string savestate = SavestateIn(folder, std::string(250, 'p') + ".fc0", 8);  // a name of 254 bytes
  const Bytes before = ReadFile(savestate);
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);
  MessageBoxCloser boxes;
  EditAndSave(editor, "12");
  QCOMPARE(boxes.boxes().size(), 0);
  QCOMPARE(Backups().size(), 1);
  const std::string backup = fs::path(BackupPath(Backups().first())).filename().string();
  QVERIFY(backup.size() <= 255);
  QVERIFY(backup.starts_with(std::string(200, 'p')));
  QCOMPARE(ReadFile(BackupPath(Backups().first())), before);
}

void SaveBackupsTest::relativeDataHomeIsIgnored() {
  TempFolder home;
  TempFolder workingFolder;
  const QString savedHome = qEnvironmentVariable("HOME");
  const fs::path savedFolder = fs::current_path();
  qputenv("HOME", QByteArray::fromStdString(home.path().string()));
  qputenv("XDG_DATA_HOME", "relative-data");
  fs::current_path(workingFolder.path());
  TempFolder folder;
  const std::string savestate = SavestateIn(folder, "party.fc0", 9);
  {
    EditorUnderTest editor;
    LoadThroughMenu(editor, savestate);
    EditAndSave(editor, "12");
  }
  fs::current_path(savedFolder);
  qputenv("HOME", savedHome.toLocal8Bit());
  QVERIFY(!fs::exists(workingFolder.path() / "relative-data"));
  QCOMPARE(Backups(home.path() / ".local/share/orvo3-editor/backups").size(), 1);
}

void SaveBackupsTest::valueThatDoesNotFitMakesNoBackup() {
  TempFolder folder;
  EditorUnderTest editor;
  LoadThroughMenu(editor, SavestateIn(folder, "party.fc0", 10));
  MessageBoxCloser boxes;
  EditAndSave(editor, "256");
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(Backups(), QStringList());
}

// Newer progress saved into the file since the load: the save asks, Cancel (the default)
// writes nothing and keeps the edits, Save (Alt+S) writes them after a backup of the newer party.
void SaveBackupsTest::changedPartyIsSavedOverOnlyWhenTheUserSaysSo() {
  TempFolder folder;
  const std::string savestate = SavestateIn(folder, "x.fc0", 11);
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);
  EditAndSave(editor, "12");
  Bytes newer = ReadFile(savestate);
  newer[savestate::Offset(savestate::Position(3, savestate::SlotField::Level))] = 77;
  WriteFile(savestate, newer);
  {
    MessageBoxCloser boxes;  // answers with the default button
    EditAndSave(editor, "13");
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("\"x.fc0\" has changed since it was loaded: its party is no longer the one you loaded. "
                            "Save your values over it?"));
    QCOMPARE(boxes.boxes().first().buttons, (QStringList{"&Save", "Cancel"}));
    QVERIFY(!boxes.boxes().first().busyPointer);
  }
  QCOMPARE(ReadFile(savestate), newer);
  QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("13"));
  QCOMPARE(Backups().size(), 1);

  // Alt+S, the access key of Save, answers from the keyboard.
  DriveNextModal<QMessageBox>([](QMessageBox& box) {
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QTest::keyClick(&box, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!box.isVisible());  // an access key clicks its button a moment later
  });
  EditAndSave(editor, "13");
  QCOMPARE(ReadFile(savestate).at(savestate::Offset(savestate::Position(0, savestate::SlotField::Level))), 13);
  QCOMPARE(Backups().size(), 2);  // the newer party, kept before it was saved over
  QVERIFY(ReadFile(BackupPath(Backups().last())) == newer || ReadFile(BackupPath(Backups().first())) == newer);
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
    fs::create_directories(BackupFolder());
    fs::permissions(BackupFolder(), fs::perms::owner_read | fs::perms::owner_exec);
  } else if (blocked == "file") {
    fs::create_directories(BackupFolder().parent_path());
    WriteFile(BackupFolder().string(), {});
  }
  TempFolder folder;
  const std::string savestate = SavestateIn(folder, "party.fc0", 7);
  const Bytes before = ReadFile(savestate);
  fs::permissions(savestate, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_write);  // for nobody
  EditorUnderTest editor;
  LoadThroughMenu(editor, savestate);

  MessageBoxCloser boxes;
  const auto saveBlocked = [&](const QString& level) {
    savestate::tests::Unprivileged unprivileged;  // as root, so that the folder's mode applies
    std::optional<FileSizeLimit> limit;
    // The savestate has 1500 bytes; its party ends before byte 1100.
    if (blocked == "size limit") limit.emplace(1100);
    EditAndSave(editor, level);
  };
  saveBlocked("12");
  QCOMPARE(boxes.boxes().size(), 1);
  const QString text = boxes.boxes().first().text;
  for (const QString& part :
       {QStringLiteral("File access"), QString::fromStdString(savestate), QStringLiteral("no backup could be made in"),
        QString::fromStdString(BackupFolder().string()), reason,
        QStringLiteral("Save again to save without a backup.")})
    QVERIFY2(text.contains(part), qPrintable(text + " lacks " + part));
  QVERIFY2(!text.contains(".."), qPrintable(text));
  QCOMPARE(ReadFile(savestate), before);
  QCOMPARE(editor.field("txtLevel", 0)->text(), QStringLiteral("12"));  // the edit stays
  QCOMPARE(Backups(), QStringList());                                   // nor is a part of a copy left behind

  // Save pressed again: the file is saved without a backup, and nothing more is said.
  saveBlocked("12");
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(Backups(), QStringList());
  const Bytes saved = ReadFile(savestate);
  QCOMPARE(saved.at(savestate::Offset(savestate::Position(0, savestate::SlotField::Level))), 12);

  // Once the folder can be written, the next save makes the backup and saves.
  fs::remove_all(BackupFolder());
  EditAndSave(editor, "13");
  QCOMPARE(boxes.boxes().size(), 1);
  QCOMPARE(Backups().size(), 1);
  QCOMPARE(ReadFile(BackupPath(Backups().first())), saved);
  QCOMPARE(ReadFile(savestate).at(savestate::Offset(savestate::Position(0, savestate::SlotField::Level))), 13);
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::SaveBackupsTest)
#include "SaveBackupsTest.moc"
