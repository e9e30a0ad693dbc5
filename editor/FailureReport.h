#pragma once
// Tells the user that a command failed: a warning box naming the kind of failure and
// its message (the file or the field and slot, and the system's reason).

#include <QString>
#include <exception>
#include <string>

#include "savestate/Failure.h"

class QWidget;

namespace editor {

inline const QString FailureTitle = QStringLiteral("Orvo 3 Editor");

// "Overflow: The HP of slot P3, ..." and the like.
QString FailureText(const savestate::Failure& failure);

// What the exception `error` from a command on `subject` ("\"party.fc0\"", "The open
// dialog") is as a failure: a Failure as it is; anything else, such as memory running out
// or an error of the system, a file-access failure: "<subject>: <what happened>."
savestate::Failure FailureOf(const std::exception_ptr& error, const std::string& subject);

// Shows the warning box modally and returns when the user has closed it.
void ReportFailure(QWidget* parent, const savestate::Failure& failure);

}  // namespace editor
