// The open dialog as the user meets it: Qt's own file dialog with the savestate
// filter, listing matching names in either case and taking a name that does not exist;
// FileName keeps the last choice and a cancel leaves it.

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "EditorTestSupport.h"
#include "SavestateFixture.h"

namespace editor::testing {

using savestate::testing::TempFolder;

class OpenDialogTest : public QObject {
  Q_OBJECT

private slots:
  void listsSavestatesInEitherCaseAndTakesANewName();
  void cancelKeepsTheLastFileName();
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

void Touch(const TempFolder& folder, const char* name) { savestate::testing::WriteFile(folder.File(name), {}); }

void OpenDialogTest::listsSavestatesInEitherCaseAndTakesANewName() {
  TempFolder folder;
  for (const char* name : {"SAVE.FC3", "party.fc0", "quick.Fc12", "notes.txt", "fc0", "party.fc0.bak"}) Touch(folder, name);
  std::filesystem::create_directory(folder.path() / "older");
  const QString lastFile = QString::fromStdString(folder.File("party.fc0"));

  QStringList listed;
  DriveNextModal<QFileDialog>([&](QFileDialog& dialog) {
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("FCE Ultra Savestates (*.fc*)")});
    QCOMPARE(dialog.directory().absolutePath(), QString::fromStdString(folder.path().string()));
    QTRY_COMPARE(ListedFiles(dialog).size(), 4);
    listed = ListedFiles(dialog);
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
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(first);  // typed, a full path would open the completer's list first
    QTest::keyClick(name, Qt::Key_Return);
  });
  QVERIFY(OSdlg.ShowOpen(nullptr));
  QCOMPARE(OSdlg.FileName(), first);

  DriveNextModal<QFileDialog>([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  QVERIFY(!OSdlg.ShowOpen(nullptr));
  QCOMPARE(OSdlg.FileName(), first);
}

}  // namespace editor::testing

QTEST_MAIN(editor::testing::OpenDialogTest)
#include "OpenDialogTest.moc"
