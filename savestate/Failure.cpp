/*
 * Names failure kinds and builds file-access failures. The user message is formatted first, then
 * the file name, reason and errno are stored in the private fields the accessors expose.
 */
#include "savestate/Failure.h"

#include <cstring>

namespace savestate {

std::string_view KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Overflow: return "Overflow";
    case FailureKind::FileAccess: return "File access";
    case FailureKind::InvalidSelection: return "Invalid selection";
  }
  // A value outside the enumerators gives an empty name.
  return {};
}

Failure FileFailure(std::string_view action, const std::string& fileName, std::string_view reason) {
  Failure failure(FailureKind::FileAccess,
                  "Cannot " + std::string(action) + " \"" + fileName + "\": " + std::string(reason) + ".");
  failure.fileName_ = fileName;
  failure.reason_ = reason;
  return failure;
}

Failure FileFailure(std::string_view action, const std::string& fileName, int error) {
  // The reason is the system's text for the errno value; systemError_ is set afterwards on the
  // copy that is returned.
  Failure failure = FileFailure(action, fileName, std::strerror(error));
  failure.systemError_ = error;
  return failure;
}

}  // namespace savestate
