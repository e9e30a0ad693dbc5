// The open dialog as the user meets it: Qt's own file dialog with a filter per emulator,
// FCE Ultra's first, listing matching names in either case and taking a name that does not exist,
// also one with double quotes, and never opening a file to show it; a cancel leaves
// FileName as it was.

#include <sys/stat.h>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "EditorTestSupport.h"
#include "OpenedFiles.h"
#include "SavestateFixture.h"

namespace editor::tests {

using savestate::tests::TempFolder;

class OpenDialogTest : public QObject {
  Q_OBJECT

private slots:
  void listsSavestatesInEitherCaseAndTakesANewName();
  void cancelKeepsTheLastFileName();
  void nameWithQuotesOpensExactlyThatFile_data();
  void nameWithQuotesOpensExactlyThatFile();
  void listsAFolderWithoutOpeningItsFiles();
};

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

void OpenDialogTest::listsSavestatesInEitherCaseAndTakesANewName() {
  TempFolder folder;
  for (const char* name : {"SAVE.FC3", "party.fc0", "quick.Fc12", "notes.txt", "fc0", "party.fc0.bak", "game.state1",
                           "game.state.auto", "game_1.nst", "game.ab12.mc0", "game_1.mss", "Orvo III (U).rgd"})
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
                     "Nestopia savestates (*.nst *.ns?)", "Mednafen savestates (*.mc?)", "Mesen 2 savestates (*.mss *.rgd)",
                     "All savestates (*.fc* *.state *.state? *.state.auto *.nst *.ns? "
                     "*.mc? *.mss *.rgd)",
                     "All files (*)"}));
    QCOMPARE(dialog.selectedNameFilter(), "FCE Ultra Savestates (*.fc*)");
    QCOMPARE(dialog.directory().absolutePath(), QString::fromStdString(folder.path().string()));
    QTRY_COMPARE(ListedFiles(dialog).size(), 4);
    listed = ListedFiles(dialog);
    dialog.selectNameFilter(dialog.nameFilters().at(5));  // all savestates
    QTRY_COMPARE(ListedFiles(dialog).size(), 10);
    QVERIFY(!ListedFiles(dialog).contains("notes.txt"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->clear();
    QTest::keyClicks(name, "new.fc0");
    QTest::keyClick(name, Qt::Key_Return);
  });
  const std::optional<QString> chosen = OpenFileDialog::ChooseWithFileDialog(nullptr, lastFile);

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
  const std::optional<QString> chosen = OpenFileDialog::ChooseWithFileDialog(nullptr, lastFolder + "/any.fc0");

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
  OpenFileDialog::ChooseWithFileDialog(nullptr, path + "/party.fc0");

  QCOMPARE(opened.paths(), QStringList());
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::OpenDialogTest)
#include "OpenDialogTest.moc"
