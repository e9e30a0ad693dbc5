#include "editor/FailureReport.h"

#include <QMessageBox>

namespace editor {

QString FailureText(const savestate::Failure& failure) {
  return QString::fromStdString(std::string(savestate::KindName(failure.kind()))) + QStringLiteral(": ") +
         QString::fromStdString(failure.what());
}

void ReportFailure(QWidget* parent, const savestate::Failure& failure) {
  QMessageBox::warning(parent, FailureTitle, FailureText(failure));
}

}  // namespace editor
