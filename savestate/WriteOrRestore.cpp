/*
 * Runs a write and, only when it throws, the restore, keeping the write's exception as the one
 * reported.
 */
#include "savestate/WriteOrRestore.h"

#include <exception>
#include <string>

#include "savestate/Failure.h"

namespace savestate {
namespace {

// The message of an exception, for a report that adds to it.
std::string MessageOf(const std::exception_ptr& exception) {
  // The exception is thrown again to reach its message; one not derived from std::exception gets a
  // fixed text.
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& known) {
    return known.what();
  } catch (...) {
    return "An unknown error stopped the save.";
  }
}

}  // namespace

void WriteOrRestore(const std::function<void()>& write, const std::function<void()>& restore) {
  std::exception_ptr first;
  try {
    write();
    return;
  } catch (...) {
    first = std::current_exception();
  }
  // Only a Failure from restore is joined to the first message. Any other exception from restore
  // leaves this function as it is, and the first one is dropped.
  try {
    restore();
  } catch (const Failure& restoreFailure) {
    throw Failure(FailureKind::FileAccess,
                  MessageOf(first) + " Putting it back as it was failed too: " + restoreFailure.what());
  }
  std::rethrow_exception(first);
}

}  // namespace savestate
