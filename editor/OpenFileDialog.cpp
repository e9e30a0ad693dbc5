#include "editor/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QUrl>

#include "editor/NameOnlyIconProvider.h"
#include "editor/SavestatePlaces.h"
#include "savestate/formats/Formats.h"

namespace editor {
namespace {

// Qt's file dialog that takes the name in its name field as exactly one file. Qt's own
// reads double quotes there as a list of names, so `my "best" save.fc0` would open `best`.
class SingleNameFileDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;

  // The full path of the file accepted.
  QString ChosenFile() const { return quotedName_.isEmpty() ? selectedFiles().value(0) : quotedName_; }

  void accept() override {
    const QString typed = NameField().text();
    if (!typed.contains(u'"')) return QFileDialog::accept();  // Qt's own handling of every other name
    const QString path = FullPath(typed);
    if (QFileInfo(path).isDir()) return setDirectory(path);  // as Qt's own does with a folder's name
    quotedName_ = path;
    QDialog::accept();
  }

private:
  QLineEdit& NameField() const { return *findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  // The typed name against the dialog's folder, with "~" for the home folder as Qt reads it.
  QString FullPath(const QString& typed) const {
    if (typed == u'~' || typed.startsWith(QStringLiteral("~/")))
      return QDir::cleanPath(QDir::homePath() + typed.mid(1));
    return QDir::cleanPath(directory().absoluteFilePath(typed));
  }

  QString quotedName_;
};

// Qt's file dialog keeps its last folder, places and history in the user's QtProject.conf,
// reads them back and shares them with every Qt program. This program stores no setting:
// its Qt settings, all of them, point at a folder that cannot exist, so none is read or written.
void KeepDialogSettingsUnstored() {
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

// The role of the sidebar's model that holds each place's address (Qt's QUrlModel::UrlRole).
constexpr int SidebarUrlRole = Qt::UserRole + 1;

// Lists `places` after the dialog's standard ones, each under its emulator's name. Qt's
// sidebar names a place after its folder, and again whenever the folder's details change,
// so the name is put back each time.
void ShowPlaces(QFileDialog& dialog, const QList<SavestatePlace>& places) {
  QList<QUrl> urls = dialog.sidebarUrls();
  for (const SavestatePlace& place : places) urls << QUrl::fromLocalFile(place.path);
  dialog.setSidebarUrls(urls);
  QAbstractItemModel* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"))->model();
  const auto name = [sidebar, places](const QModelIndex& first, const QModelIndex& last) {
    for (int row = first.row(); row <= last.row(); ++row) {
      const QModelIndex index = sidebar->index(row, 0);
      const QString path = index.data(SidebarUrlRole).toUrl().toLocalFile();
      for (const SavestatePlace& place : places)
        if (place.path == path && index.data().toString() != place.name) sidebar->setData(index, place.name);
    }
  };
  QObject::connect(sidebar, &QAbstractItemModel::dataChanged, &dialog, name);
  name(sidebar->index(0, 0), sidebar->index(sidebar->rowCount() - 1, 0));
  // A place entered under another emulator's filter would look empty: its own is chosen.
  // "All savestates" and "All files" stay as the player set them.
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, places](const QString& folder) {
    const QStringList filters = dialog.nameFilters();
    if (filters.indexOf(dialog.selectedNameFilter()) >= filters.size() - 2) return;
    for (const SavestatePlace& place : places)
      if (place.path == QDir::cleanPath(folder))
        for (const QString& filter : filters)
          if (filter.startsWith(place.filter + QStringLiteral(" ("))) dialog.selectNameFilter(filter);
  });
}

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QStringList SavestateFilters() {
  QStringList filters;
  QStringList allPatterns;
  for (const savestate::Format& format : savestate::Formats()) {
    if (format.filterName.empty()) continue;
    const QString filter = Latin1(format.filterName) + " (" + Latin1(format.patterns) + ')';
    if (filters.contains(filter)) continue;  // FCEUX and FCE Ultra share theirs
    filters << filter;
    allPatterns << Latin1(format.patterns);
  }
  return filters << "All savestates (" + allPatterns.join(u' ') + ')' << QStringLiteral("All files (*)");
}

std::optional<QString> OpenFileDialog::ChooseWithFileDialog(QWidget* parent, const QString& lastFileName,
                                                           QString& nameFilter) {
  KeepDialogSettingsUnstored();
  NameOnlyIconProvider icons;  // outlives the dialog, whose file list asks it for icons and types
  SingleNameFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(SavestateFilters());
  if (!nameFilter.isEmpty()) dialog.selectNameFilter(nameFilter);
  // Opens where the last savestate was chosen, as the desktop's own dialogs do.
  if (!lastFileName.isEmpty()) dialog.setDirectory(QFileInfo(lastFileName).absolutePath());
  ShowPlaces(dialog, SavestatePlaces(QDir::homePath()));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  nameFilter = dialog.selectedNameFilter();
  if (!accepted || dialog.ChosenFile().isEmpty()) return std::nullopt;
  return dialog.ChosenFile();
}

std::optional<QString> OpenFileDialog::ShowOpen(QWidget* parent) { return chooser_(parent, fileName_, nameFilter_); }

}  // namespace editor
