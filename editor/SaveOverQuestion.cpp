/*
 * Builds and runs a modal Save/Cancel question that names only the file's base name, and reports
 * whether the user chose Save.
 */
#include "editor/SaveOverQuestion.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "editor/FailureReport.h"

namespace editor {

bool AskToSaveOver(QWidget* parent, const QString& fileName) {
  const QString text = QStringLiteral(
                           "\"%1\" has changed since it was loaded: its party is no longer the one you loaded. "
                           "Save your values over it?")
                           .arg(QFileInfo(fileName).fileName());
  QMessageBox question(QMessageBox::Question, FailureTitle, text, QMessageBox::Save | QMessageBox::Cancel, parent);
  question.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));  // Alt+S, whatever the desktop's theme says
  // Cancel is the default, so pressing Enter leaves the changed file untouched.
  question.setDefaultButton(QMessageBox::Cancel);
  return question.exec() == QMessageBox::Save;
}

}  // namespace editor
