#include "savestate/Failure.h"

#include <cstring>

namespace savestate {

std::string_view KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Overflow: return "Overflow";
    case FailureKind::FileAccess: return "File access";
    case FailureKind::InvalidSelection: return "Invalid selection";
  }
  return {};
}

Failure FileFailure(std::string_view action, const std::string& fileName, std::string_view reason) {
  return Failure(FailureKind::FileAccess,
                 "Cannot " + std::string(action) + " \"" + fileName + "\": " + std::string(reason) + ".");
}

Failure FileFailure(std::string_view action, const std::string& fileName, int error) {
  return FileFailure(action, fileName, std::strerror(error));
}

}  // namespace savestate
