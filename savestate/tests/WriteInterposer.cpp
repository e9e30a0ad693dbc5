#include "WriteInterposer.h"

#include <dlfcn.h>
#include <sys/types.h>

namespace savestate::tests {
namespace {

struct Armed {
  int countdown = 0;  // pwrite calls left before the fault; 0: disarmed
  std::function<void()> action;
  bool writeNothing = false;
};
Armed armed;

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);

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
  }
  return LibraryPwrite()(descriptor, bytes, count, offset);
}

}  // namespace

void BeforeWrite(int n, std::function<void()> action) { armed = {n, std::move(action), false}; }

void WriteNothingAt(int n) { armed = {n, {}, true}; }

void ResetWriteFaults() { armed = {}; }

}  // namespace savestate::tests

extern "C" ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  return savestate::tests::FaultyPwrite(descriptor, bytes, count, offset);
}

extern "C" ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off_t offset) {
  return savestate::tests::FaultyPwrite(descriptor, bytes, count, offset);
}
