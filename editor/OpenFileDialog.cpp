#include "editor/OpenFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace editor {

std::optional<QString> OpenFileDialog::ChooseWithFileDialog(QWidget* parent, const QString& lastFileName) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(SavestateFilter);
  // Opens where the last savestate was chosen, as the desktop's own dialogs do.
  if (!lastFileName.isEmpty()) dialog.setDirectory(QFileInfo(lastFileName).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

bool OpenFileDialog::ShowOpen(QWidget* parent) {
  const std::optional<QString> chosen = chooser_(parent, fileName_);
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}

}  // namespace editor
