/*
 * Runs the write, and on a Failure runs the restore before rethrowing, so callers get the write's
 * failure with the file put back.
 */
#include "savestate/RollBack.h"

#include <string>

#include "savestate/Failure.h"

namespace savestate {

void WriteOrRestore(const std::function<void()>& write, const std::function<void()>& restore) {
  try {
    write();
  } catch (const Failure& failure) {
    try {
      restore();
    } catch (const Failure& restoreFailure) {
      // The write's kind is kept, so callers still treat this as the write's failure.
      throw Failure(failure.kind(),
                    std::string(failure.what()) + " Putting it back as it was failed too: " + restoreFailure.what());
    }
    throw;
  }
}

}  // namespace savestate
