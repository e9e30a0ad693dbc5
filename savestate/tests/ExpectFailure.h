#pragma once
// Checks that a command fails as a user should be told.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "savestate/Failure.h"

namespace savestate::tests {

// Succeeds when `command` throws a file-access Failure whose message names `fileName` and
// holds `reason`.
inline ::testing::AssertionResult FailsWithFileAccess(const std::function<void()>& command, const std::string& fileName,
                                                      const std::string& reason = "") {
  try {
    command();
  } catch (const Failure& failure) {
    const std::string message = failure.what();
    if (failure.kind() != FailureKind::FileAccess)
      return ::testing::AssertionFailure() << "not file access: " << message;
    if (message.find(fileName) == std::string::npos)
      return ::testing::AssertionFailure() << "no file name: " << message;
    if (message.find(reason) == std::string::npos)
      return ::testing::AssertionFailure() << "no \"" << reason << "\": " << message;
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no failure";
}

}  // namespace savestate::tests
