// The open dialog as the user meets it: Qt's own file dialog with a filter per emulator,
// FCE Ultra's first, listing matching names in either case and taking a name that does not exist,
// also one with double quotes, and never opening a file to show it; a cancel leaves
// FileName as it was. The filter chosen last stays for the run; the emulators' folders of
// the home are listed as places under their names; no setting is stored.

#include <sys/stat.h>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QDirIterator>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QUrl>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "EditorTestSupport.h"
#include "OpenedFiles.h"
#include "editor/SavestatePlaces.h"

namespace editor::tests {

class OpenDialogTest : public QObject {
  Q_OBJECT

private slots:
  void listsSavestatesInEitherCaseAndTakesANewName();
  void cancelKeepsTheLastFileName();
  void nameWithQuotesOpensExactlyThatFile_data();
  void nameWithQuotesOpensExactlyThatFile();
  void listsAFolderWithoutOpeningItsFiles();
  void keepsTheChosenFilterWithinARun();
  void listsTheEmulatorsFoldersAsPlaces_data();
  void listsTheEmulatorsFoldersAsPlaces();
  void choosingAPlaceShowsItsFiles_data();
  void choosingAPlaceShowsItsFiles();
  void storesNoSettings();
  void initTestCase();

private:
  TempFolder configHome_;  // XDG_CONFIG_HOME, where Qt's dialog would keep its settings
};

// Set before any dialog shows, so that settings Qt stored would land here.
void OpenDialogTest::initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_.path().c_str())); }

// The names of the files the dialog's list offers, folders left out, in sorted order.
QStringList ListedFiles(QFileDialog& dialog) {
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
    const QString name = index.data().toString();
    if (index.flags() & Qt::ItemIsEnabled && !QFileInfo(dialog.directory().filePath(name)).isDir()) names << name;
  }
  names.sort();
  return names;
}

void Touch(const TempFolder& folder, const char* name) { savestate::tests::WriteFile(folder.File(name), {}); }

// The list's item showing `name`, or an invalid index.
QModelIndex ListedItem(const QListView& list, const QString& name) {
  const QModelIndexList found =
      list.model()->match(list.model()->index(0, 0, list.rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
  return found.value(0);
}

QLineEdit* NameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QListView& Sidebar(QFileDialog& dialog) { return *dialog.findChild<QListView*>(QStringLiteral("sidebar")); }

// The sidebar's address of the place in `row` (Qt's QUrlModel::UrlRole).
QString PlacePath(QListView& sidebar, int row) {
  return sidebar.model()->index(row, 0).data(Qt::UserRole + 1).toUrl().toLocalFile();
}

// The places the sidebar shows inside `home`, as "name: folder in the home".
QStringList PlacesInside(QFileDialog& dialog, const QString& home) {
  QListView& sidebar = Sidebar(dialog);
  QStringList places;
  for (int row = 0; row < sidebar.model()->rowCount(); ++row)
    if (PlacePath(sidebar, row).startsWith(home + '/'))
      places << sidebar.model()->index(row, 0).data().toString() + ": " + PlacePath(sidebar, row).mid(home.size() + 1);
  return places;
}

// Every file and folder under `folder`, relative to it, sorted.
QStringList Tree(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << it.next().mid(folder.size() + 1);
  entries.sort();
  return entries;
}

// Makes `home` the home folder until the guard it returns goes.
auto HomeIs(const QString& home) {
  const QByteArray before = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home));
  return qScopeGuard([before] { qputenv("HOME", before); });
}

QString Path(const TempFolder& folder) { return QString::fromStdString(folder.path().string()); }

void MakeFolders(const QString& home, const QStringList& folders) {
  for (const QString& folder : folders) QVERIFY(QDir(home).mkpath(folder));
}

void OpenDialogTest::listsSavestatesInEitherCaseAndTakesANewName() {
  TempFolder folder;
  for (const char* name : {"SAVE.FC3", "party.fc0", "quick.Fc12", "notes.txt", "fc0", "party.fc0.bak", "game.state1",
                           "game.state.auto", "game_1.nst", "game.ab12.mc0", "game_1.mst", "game_1.mss",
                           "game.p0B", "Orvo III (U).rgd"})
    Touch(folder, name);
  std::filesystem::create_directory(folder.path() / "older");
  const QString lastFile = QString::fromStdString(folder.File("party.fc0"));

  QStringList listed;
  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(
        dialog.nameFilters(),
        (QStringList{"FCE Ultra Savestates (*.fc*)", "RetroArch savestates (*.state *.state? *.state.auto)",
                     "Nestopia savestates (*.nst *.ns?)", "Mednafen savestates (*.mc?)", "Mesen savestates (*.mst)",
                     "Mesen 2 savestates (*.mss *.rgd)", "puNES savestates (*.p0?)",
                     "All savestates (*.fc* *.state *.state? *.state.auto *.nst *.ns? "
                     "*.mc? *.mst *.mss *.rgd *.p0?)",
                     "All files (*)"}));
    QCOMPARE(dialog.selectedNameFilter(), "FCE Ultra Savestates (*.fc*)");
    QCOMPARE(dialog.directory().absolutePath(), QString::fromStdString(folder.path().string()));
    QTRY_COMPARE(ListedFiles(dialog).size(), 4);
    listed = ListedFiles(dialog);
    dialog.selectNameFilter(dialog.nameFilters().at(7));  // all savestates
    QTRY_COMPARE(ListedFiles(dialog).size(), 12);
    QVERIFY(!ListedFiles(dialog).contains("notes.txt"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->clear();
    QTest::keyClicks(name, "new.fc0");
    QTest::keyClick(name, Qt::Key_Return);
  });
  QString filter;
  const std::optional<QString> chosen = OpenFileDialog::ChooseWithFileDialog(nullptr, lastFile, filter);

  QCOMPARE(listed, (QStringList{"SAVE.FC3", "party.fc0", "party.fc0.bak", "quick.Fc12"}));
  QCOMPARE(chosen, std::optional<QString>(QString::fromStdString(folder.File("new.fc0"))));
}

void OpenDialogTest::cancelKeepsTheLastFileName() {
  TempFolder folder;
  const QString first = QString::fromStdString(folder.File("first.fc0"));
  OpenFileDialog OSdlg;
  QCOMPARE(OSdlg.FileName(), QString());

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    NameField(dialog)->setText(first);  // typed, a full path would open the completer's list first
    QTest::keyClick(NameField(dialog), Qt::Key_Return);
  });
  QCOMPARE(OSdlg.ShowOpen(nullptr), std::optional<QString>(first));
  OSdlg.SetFileName(first);  // as the window does once the file has loaded

  DriveNextModal<QFileDialog>([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  QCOMPARE(OSdlg.ShowOpen(nullptr), std::nullopt);
  QCOMPARE(OSdlg.FileName(), first);
}

void OpenDialogTest::nameWithQuotesOpensExactlyThatFile_data() {
  QTest::addColumn<QString>("how");        // "type", "paste", "paste full path" or "click" in the list
  QTest::addColumn<QStringList>("names");  // each entered in turn, then Return
  QTest::addColumn<QString>("expected");   // the file opened, inside the folder
  QTest::newRow("typed, quotes inside") << "type" << QStringList{R"(my "best" save.fc0)"} << R"(my "best" save.fc0)";
  QTest::newRow("typed, only a quoted word") << "type" << QStringList{R"("quoted")"} << R"("quoted")";
  QTest::newRow("pasted full path") << "paste full path" << QStringList{R"("quoted".fc0)"} << R"("quoted".fc0)";
  QTest::newRow("clicked in the list") << "click" << QStringList{R"(say "hi".fc0)"} << R"(say "hi".fc0)";
  QTest::newRow("folder with quotes, then a file in it")
      << "paste" << QStringList{R"(old "saves")", "party.fc0"} << R"(old "saves"/party.fc0)";
  // HOME is the test's folder; the dialog opens elsewhere.
  QTest::newRow("typed from the home folder") << "type" << QStringList{R"(~/say "hi".fc0)"} << R"(say "hi".fc0)";
}

// Qt's own dialog reads double quotes as a list of names and would open "best" or "quoted".
void OpenDialogTest::nameWithQuotesOpensExactlyThatFile() {
  QFETCH(QString, how);
  QFETCH(QStringList, names);
  QFETCH(QString, expected);
  TempFolder folder;
  Touch(folder, R"(say "hi".fc0)");
  Touch(folder, "best");
  std::filesystem::create_directory(folder.path() / R"(old "saves")");
  const QString path = QString::fromStdString(folder.path().string());
  TempFolder elsewhere;
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(path));
  const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QVERIFY(QTest::qWaitForWindowActive(&dialog));  // so that the name field can take the focus
    for (const QString& name : names) {
      QLineEdit* field = NameField(dialog);
      if (how == "click") {
        dialog.setViewMode(QFileDialog::List);
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QTRY_VERIFY(list->visualRect(ListedItem(*list, name)).isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ListedItem(*list, name)).center());
        QTRY_COMPARE(field->text(), name);
      } else if (how == "paste full path") {
        field->setText(path + "/" + name);
      } else if (how == "paste") {
        field->setText(name);
      } else {
        field->setFocus();  // as while the user types: a name matching a listed file must not replace the text
        QTRY_VERIFY(field->hasFocus());
        field->clear();
        QTest::keyClicks(field, name);
      }
      QTest::keyClick(field, Qt::Key_Return);
    }
  });
  const bool fromHome = names.first().startsWith(u'~');
  const QString lastFolder = fromHome ? QString::fromStdString(elsewhere.path().string()) : path;
  QString filter;
  const std::optional<QString> chosen = OpenFileDialog::ChooseWithFileDialog(nullptr, lastFolder + "/any.fc0", filter);

  QCOMPARE(chosen, std::optional<QString>(path + "/" + expected));
}

// Browsing must never block on a FIFO or a file like /proc/kmsg whose read waits: the
// list's icons and types come from names alone. Every open of a file in the folder is
// recorded and refused, so a dialog that tried could not stall the test either.
void OpenDialogTest::listsAFolderWithoutOpeningItsFiles() {
  TempFolder folder;
  const std::string fifo = folder.File("stalls.fc0");
  if (::mkfifo(fifo.c_str(), 0600) != 0)
    QFAIL(qPrintable(QStringLiteral("cannot make a FIFO: ") + std::strerror(errno)));
  savestate::tests::WriteFile(folder.File("party.fc0"), savestate::tests::RandomBytes(1500, 3));
  Touch(folder, "notes.txt");
  const QString path = QString::fromStdString(folder.path().string());
  OpenedFiles opened(folder.path().string());

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    auto* files = dialog.findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
    // The details of the folder's files come in one batch; the list hides the FIFO and the
    // text file, but their details are gathered all the same.
    const QString listed = path + "/party.fc0";
    QTRY_VERIFY(!files->type(files->index(listed)).isEmpty());
    QVERIFY(!files->fileIcon(files->index(listed)).isNull());
  });
  QString filter;
  OpenFileDialog::ChooseWithFileDialog(nullptr, path + "/party.fc0", filter);

  QCOMPARE(opened.paths(), QStringList());
}

// A Mednafen state loaded under "Mednafen savestates", or a cancel after choosing "All
// savestates": the next Ctrl+O of the run opens on that filter, not on FCE Ultra's, so the
// folder shows the player's files. A new run starts on FCE Ultra's again.
void OpenDialogTest::keepsTheChosenFilterWithinARun() {
  TempFolder folder;
  Touch(folder, "game.ab12.mc0");
  Touch(folder, "party.fc0");
  const QString mednafen = "Mednafen savestates (*.mc?)";
  const QString allSavestates = SavestateFilters().at(SavestateFilters().size() - 2);
  const QString state = QString::fromStdString(folder.File("game.ab12.mc0"));
  OpenFileDialog OSdlg;

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QCOMPARE(dialog.selectedNameFilter(), "FCE Ultra Savestates (*.fc*)");
    dialog.selectNameFilter(mednafen);
    NameField(dialog)->setText(state);
    QTest::keyClick(NameField(dialog), Qt::Key_Return);
  });
  QCOMPARE(OSdlg.ShowOpen(nullptr), std::optional<QString>(state));
  OSdlg.SetFileName(state);

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QCOMPARE(dialog.selectedNameFilter(), mednafen);
    QTRY_COMPARE(ListedFiles(dialog), QStringList{"game.ab12.mc0"});
    dialog.selectNameFilter(allSavestates);
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  QCOMPARE(OSdlg.ShowOpen(nullptr), std::nullopt);

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QCOMPARE(dialog.selectedNameFilter(), allSavestates);
    QTRY_COMPARE(ListedFiles(dialog), (QStringList{"game.ab12.mc0", "party.fc0"}));
  });
  OSdlg.ShowOpen(nullptr);

  OpenFileDialog nextRun;
  nextRun.SetFileName(state);
  DriveNextModal<QFileDialog>(
      [&](QFileDialog& dialog) { QCOMPARE(dialog.selectedNameFilter(), "FCE Ultra Savestates (*.fc*)"); });
  nextRun.ShowOpen(nullptr);
}

void OpenDialogTest::listsTheEmulatorsFoldersAsPlaces_data() {
  QTest::addColumn<QStringList>("folders");  // made in an empty home
  QTest::addColumn<QStringList>("places");   // listed after the standard places
  const QString flatpak = ".var/app/org.libretro.RetroArch/config/retroarch/states";
  QTest::newRow("Flatpak RetroArch with a core's subfolder, Mesen 2")
      << QStringList{flatpak + "/Nestopia", flatpak + "/Genesis Plus GX", ".config/Mesen2/SaveStates",
                     ".config/Mesen2/RecentGames"}
      << QStringList{"RetroArch (Flatpak): " + flatpak, "RetroArch (Flatpak) – Nestopia: " + flatpak + "/Nestopia",
                     "Mesen 2: .config/Mesen2/SaveStates", "Mesen 2 (resume): .config/Mesen2/RecentGames"};
  QTest::newRow("every emulator and set-up")
      << QStringList{".fceux/fcs",   ".config/retroarch/states/FCEUmm", ".local/share/nestopia/state",
                     ".var/app/ca._0ldsk00l.Nestopia/data/nestopia/state", ".mednafen/mcs",
                     ".config/mesen/SaveStates", ".local/share/puNES/save", "Emulation/saves/retroarch/states/QuickNES",
                     "retrodeck/states/Mesen"}
      << QStringList{"FCEUX: .fceux/fcs",
                     "RetroArch: .config/retroarch/states",
                     "RetroArch – FCEUmm: .config/retroarch/states/FCEUmm",
                     "Nestopia UE: .local/share/nestopia/state",
                     "Nestopia UE (Flatpak): .var/app/ca._0ldsk00l.Nestopia/data/nestopia/state",
                     "Mednafen: .mednafen/mcs",
                     "Mesen: .config/mesen/SaveStates",
                     "puNES: .local/share/puNES/save",
                     "EmuDeck (RetroArch): Emulation/saves/retroarch/states",
                     "EmuDeck (RetroArch) – QuickNES: Emulation/saves/retroarch/states/QuickNES",
                     "RetroDECK: retrodeck/states",
                     "RetroDECK – Mesen: retrodeck/states/Mesen"};
  // Folders on the way, a file where a folder would be: no place.
  QTest::newRow("neither") << QStringList{".config/Mesen2", ".var/app/org.libretro.RetroArch/config", "Emulation/saves"}
                           << QStringList{};
}

// Only the folders that exist are listed, under the emulator's name, beside the standard
// places (the computer and the home); the home is left exactly as it was.
void OpenDialogTest::listsTheEmulatorsFoldersAsPlaces() {
  QFETCH(QStringList, folders);
  QFETCH(QStringList, places);
  TempFolder home;
  const QString path = Path(home);
  MakeFolders(path, folders);
  Touch(home, ".mednafen.cfg");
  if (!QDir(path).exists(".fceux")) {
    QVERIFY(QDir(path).mkpath(".fceux"));
    Touch(home, ".fceux/fcs");  // a file, not FCEUX's folder
  }
  const QStringList before = Tree(path);
  const auto restoreHome = HomeIs(path);

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QCOMPARE(PlacesInside(dialog, path), places);
    QListView& sidebar = Sidebar(dialog);
    QStringList standard;
    for (int row = 0; row < sidebar.model()->rowCount(); ++row)
      if (!PlacePath(sidebar, row).startsWith(path + '/')) standard << PlacePath(sidebar, row);
    QCOMPARE(standard, (QStringList{QString(), path}));
    // Qt names a place after its folder again when it learns the folder's details.
    QTest::qWait(300);
    QCOMPARE(PlacesInside(dialog, path), places);
  });
  QString filter;
  OpenFileDialog::ChooseWithFileDialog(nullptr, {}, filter);

  QCOMPARE(Tree(path), before);
  // Each place's emulator has a filter of its own, which choosing the place selects.
  for (const SavestatePlace& place : SavestatePlaces(path))
    QVERIFY2(std::ranges::any_of(SavestateFilters(),
                                 [&](const QString& entry) { return entry.startsWith(place.filter + " ("); }),
             qPrintable(place.name));
}

void OpenDialogTest::choosingAPlaceShowsItsFiles_data() {
  QTest::addColumn<QString>("filterBefore");
  QTest::addColumn<QString>("filterAfter");
  QTest::newRow("another emulator's filter") << "FCE Ultra Savestates (*.fc*)" << "Mesen 2 savestates (*.mss *.rgd)";
  const QString allSavestates = SavestateFilters().at(SavestateFilters().size() - 2);
  QTest::newRow("all savestates") << allSavestates << allSavestates;
}

// A click on "Mesen 2" shows the states in ~/.config/Mesen2/SaveStates, a folder inside a
// hidden one, under a filter that lists them; the state clicked there is the one opened.
void OpenDialogTest::choosingAPlaceShowsItsFiles() {
  QFETCH(QString, filterBefore);
  QFETCH(QString, filterAfter);
  TempFolder home;
  const QString path = Path(home);
  MakeFolders(path, {".config/Mesen2/SaveStates", ".fceux/fcs"});
  Touch(home, ".config/Mesen2/SaveStates/game_1.mss");
  Touch(home, ".config/Mesen2/SaveStates/game_2.mss");
  Touch(home, ".fceux/fcs/game.fc0");
  const auto restoreHome = HomeIs(path);
  TempFolder elsewhere;
  Touch(elsewhere, "party.fc0");

  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QListView& sidebar = Sidebar(dialog);
    const QModelIndexList mesen =
        sidebar.model()->match(sidebar.model()->index(0, 0), Qt::DisplayRole, "Mesen 2", 1, Qt::MatchExactly);
    QCOMPARE(mesen.size(), 1);
    QTest::mouseClick(sidebar.viewport(), Qt::LeftButton, {}, sidebar.visualRect(mesen.first()).center());
    QTRY_COMPARE(dialog.directory().absolutePath(), path + "/.config/Mesen2/SaveStates");
    QCOMPARE(dialog.selectedNameFilter(), filterAfter);
    QTRY_COMPARE(ListedFiles(dialog), (QStringList{"game_1.mss", "game_2.mss"}));
    dialog.setViewMode(QFileDialog::List);
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QTRY_VERIFY(list->visualRect(ListedItem(*list, "game_2.mss")).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ListedItem(*list, "game_2.mss")).center());
    QTRY_COMPARE(NameField(dialog)->text(), "game_2.mss");
    QTest::keyClick(NameField(dialog), Qt::Key_Return);
  });
  QString filter = filterBefore;
  const std::optional<QString> chosen =
      OpenFileDialog::ChooseWithFileDialog(nullptr, QString::fromStdString(elsewhere.File("party.fc0")), filter);

  QCOMPARE(chosen, std::optional<QString>(path + "/.config/Mesen2/SaveStates/game_2.mss"));
  QCOMPARE(filter, filterAfter);
}

// Qt's dialog keeps its folder, places and history in QtProject.conf of the user's
// configuration folder and reads them back in every Qt program; this one writes none.
void OpenDialogTest::storesNoSettings() {
  TempFolder home;
  MakeFolders(Path(home), {".config/Mesen2/SaveStates"});
  const auto restoreHome = HomeIs(Path(home));
  TempFolder folder;
  Touch(folder, "party.fc0");
  const QString config = QString::fromStdString(configHome_.path().string());

  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
      dialog.setViewMode(QFileDialog::Detail);
      NameField(dialog)->setText("party.fc0");
      QTest::keyClick(NameField(dialog), key);
    });
    QString filter;
    OpenFileDialog::ChooseWithFileDialog(nullptr, QString::fromStdString(folder.File("party.fc0")), filter);
  }

  QCOMPARE(Tree(config), QStringList());
  QCOMPARE(Tree(Path(home)), (QStringList{".config", ".config/Mesen2", ".config/Mesen2/SaveStates"}));
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::OpenDialogTest)
#include "OpenDialogTest.moc"
