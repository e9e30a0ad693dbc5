#pragma once
// A step that could not be carried out. The message is written for the user: it names
// the file, or the field and slot, and for file errors the system's reason.

#include <stdexcept>
#include <string>
#include <string_view>

namespace savestate {

enum class FailureKind { Overflow, FileAccess, InvalidSelection };

// "Overflow", "File access", "Invalid selection".
std::string_view KindName(FailureKind kind);

class Failure : public std::runtime_error {
public:
  Failure(FailureKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  FailureKind kind() const { return kind_; }
  // For a failure of a file: the file it names, the reason given, and the errno value
  // behind it (0: none).
  const std::string& fileName() const { return fileName_; }
  const std::string& reason() const { return reason_; }
  int systemError() const { return systemError_; }

private:
  friend Failure FileFailure(std::string_view, const std::string&, int);
  friend Failure FileFailure(std::string_view, const std::string&, std::string_view);

  FailureKind kind_;
  std::string fileName_;
  std::string reason_;
  int systemError_ = 0;
};

// A file-access failure: "Cannot <action> "<fileName>": <reason>."
Failure FileFailure(std::string_view action, const std::string& fileName, std::string_view reason);
// The same with the system's text for the errno value `error` as the reason.
Failure FileFailure(std::string_view action, const std::string& fileName, int error);

}  // namespace savestate
