#include "WriteInterposer.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>

namespace savestate::tests {
namespace {

struct Armed {
  int countdown = 0;  // pwrite calls left before the fault; 0: disarmed
  std::function<void()> action;
  bool writeNothing = false;
  int error = 0;  // what the write fails with; 0: it does not fail
};
Armed armed;
int syncCountdown = 0;  // fsync calls left before the failing one; 0: disarmed
int lockError = 0;      // what every flock fails with; 0: disarmed

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Fsync = int (*)(int);
using Flock = int (*)(int, int);

template <typename Function>
Function Library(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

Pwrite LibraryPwrite() {
  static const auto library = reinterpret_cast<Pwrite>(::dlsym(RTLD_NEXT, "pwrite"));
  return library;
}

ssize_t FaultyPwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  if (armed.countdown > 0 && --armed.countdown == 0) {
    const Armed fault = std::move(armed);
    armed = {};
    if (fault.action) fault.action();
    if (fault.writeNothing) return 0;
    if (fault.error != 0) {
      errno = fault.error;
      return -1;
    }
  }
  return LibraryPwrite()(descriptor, bytes, count, offset);
}

}  // namespace

void BeforeWrite(int n, std::function<void()> action) { armed = {n, std::move(action), false}; }

void WriteNothingAt(int n) { armed = {n, {}, true}; }

void FailWriteAt(int n, int error) { armed = {n, {}, false, error}; }

void FailSyncAt(int n) { syncCountdown = n; }

void FailLocks(int error) { lockError = error; }

void ResetWriteFaults() {
  armed = {};
  syncCountdown = 0;
  lockError = 0;
}

}  // namespace savestate::tests

extern "C" ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  return savestate::tests::FaultyPwrite(descriptor, bytes, count, offset);
}

extern "C" ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off_t offset) {
  return savestate::tests::FaultyPwrite(descriptor, bytes, count, offset);
}

extern "C" int fsync(int descriptor) {
  using namespace savestate::tests;
  if (syncCountdown > 0 && --syncCountdown == 0) {
    errno = EIO;
    return -1;
  }
  static const auto library = Library<Fsync>("fsync");
  return library(descriptor);
}

extern "C" int flock(int descriptor, int operation) {
  using namespace savestate::tests;
  if (lockError != 0) {
    errno = lockError;
    return -1;
  }
  static const auto library = Library<Flock>("flock");
  return library(descriptor, operation);
}
