/*
 * Turns a failed command into the user's warning. FailureOf maps any caught exception to a
 * savestate failure, FailureText joins its kind name and message into one line, and ReportFailure
 * shows that line in a modal, plain-text warning box.
 */
#include "editor/FailureReport.h"

#include <QMessageBox>
#include <new>

namespace editor {
namespace {

// What happened, in the words of the exception where it has any.
std::string WhatHappened(const std::exception_ptr& error) {
  // Rethrowing lets the catch clauses sort the exception by type; bad_alloc must come before
  // std::exception, from which it derives.
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "an error of unknown kind";
  }
}

}  // namespace

QString FailureText(const savestate::Failure& failure) {
  return QString::fromStdString(std::string(savestate::KindName(failure.kind()))) + QStringLiteral(": ") +
         QString::fromStdString(failure.what());
}

savestate::Failure FailureOf(const std::exception_ptr& error, const std::string& subject) {
  try {
    std::rethrow_exception(error);
  } catch (const savestate::Failure& failure) {
    return failure;
  } catch (...) {
    // For example, a bad_alloc on subject "\"a.fc0\"" becomes the file-access message "\"a.fc0\":
    // not enough memory."
    return savestate::Failure(savestate::FailureKind::FileAccess, subject + ": " + WhatHappened(error) + ".");
  }
}

void ReportFailure(QWidget* parent, const savestate::Failure& failure) {
  QMessageBox box(QMessageBox::Warning, FailureTitle, FailureText(failure), QMessageBox::Ok, parent);
  box.setDefaultButton(QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);  // a file named "x<b>y" shows as it is named
  box.exec();
}

}  // namespace editor
