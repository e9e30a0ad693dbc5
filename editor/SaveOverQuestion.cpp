#include "editor/SaveOverQuestion.h"

#include <QFileInfo>
#include <QMessageBox>

#include "editor/FailureReport.h"

namespace editor {

bool AskToSaveOver(QWidget* parent, const QString& fileName) {
  const QString text = QStringLiteral(
                           "\"%1\" has changed since it was loaded: its party is no longer the one you loaded. "
                           "Save your values over it?")
                           .arg(QFileInfo(fileName).fileName());
  return QMessageBox::question(parent, FailureTitle, text, QMessageBox::Save | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Save;
}

}  // namespace editor
