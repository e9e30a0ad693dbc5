#include "editor/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "editor/NameOnlyIconProvider.h"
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

std::optional<QString> OpenFileDialog::ChooseWithFileDialog(QWidget* parent, const QString& lastFileName) {
  NameOnlyIconProvider icons;  // outlives the dialog, whose file list asks it for icons and types
  SingleNameFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(SavestateFilters());
  // Opens where the last savestate was chosen, as the desktop's own dialogs do.
  if (!lastFileName.isEmpty()) dialog.setDirectory(QFileInfo(lastFileName).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty()) return std::nullopt;
  return dialog.ChosenFile();
}

std::optional<QString> OpenFileDialog::ShowOpen(QWidget* parent) { return chooser_(parent, fileName_); }

}  // namespace editor
