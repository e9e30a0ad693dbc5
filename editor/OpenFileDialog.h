#pragma once
// The open dialog `OSdlg`: asks for a savestate and keeps the path of the last file
// loaded through it as FileName for as long as the window lives, and the filter chosen
// last in it, for the run alone. A cancel changes no file name.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace editor {

// One entry per emulator, from the list of savestate formats, FCE Ultra's first and chosen
// at first; then all savestates together, then all files.
QStringList SavestateFilters();

class OpenFileDialog {
public:
  // Shows a dialog and returns the full path chosen, or nothing when the user cancels.
  // `lastFileName` is the path chosen before, empty at first; `nameFilter` the filter to
  // select, empty at first, and the one selected when the dialog closed, also on a cancel.
  using Chooser =
      std::function<std::optional<QString>(QWidget* parent, const QString& lastFileName, QString& nameFilter)>;

  // Qt's own (non-native) file dialog, the same on every desktop: the savestate filters,
  // listing names that match in either case, and a name that does not exist is accepted.
  // Beside the standard places it lists the emulators' savestate folders of the user's
  // home; it stores no setting.
  static std::optional<QString> ChooseWithFileDialog(QWidget* parent, const QString& lastFileName,
                                                     QString& nameFilter);

  explicit OpenFileDialog(Chooser chooser = ChooseWithFileDialog) : chooser_(std::move(chooser)) {}

  // Shows the dialog and returns the path chosen, or nothing on a cancel. The window makes
  // it the FileName once the file has loaded, so that a failed load leaves the name.
  std::optional<QString> ShowOpen(QWidget* parent);

  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }

private:
  Chooser chooser_;
  QString fileName_;
  QString nameFilter_;
};

}  // namespace editor
