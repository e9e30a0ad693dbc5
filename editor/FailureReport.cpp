#include "editor/FailureReport.h"

#include <QMessageBox>

namespace editor {

QString FailureText(const savestate::Failure& failure) {
  return QString::fromStdString(std::string(savestate::KindName(failure.kind()))) + QStringLiteral(": ") +
         QString::fromStdString(failure.what());
}

void ReportFailure(QWidget* parent, const savestate::Failure& failure) {
  QMessageBox box(QMessageBox::Warning, FailureTitle, FailureText(failure), QMessageBox::Ok, parent);
  box.setDefaultButton(QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);  // a file named "x<b>y" shows as it is named
  box.exec();
}

}  // namespace editor
