/*
 * Defines pwrite, pwrite64, fsync, flock, rename, renameat2, linkat, open, open64 and flistxattr
 * with C linkage, so the test program's calls reach them first. Each one forwards to the next
 * definition found through dlsym(RTLD_NEXT) when no fault applies. The arming functions only set
 * file-scope state: one pwrite countdown with its fault, an fsync countdown, fixed errors for
 * flock and rename, a flag that makes O_TMPFILE and flistxattr fail, and a pointer to the log.
 * ResetWriteFaults returns all of it to disarmed.
 */
#include "WriteInterposer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>

namespace savestate::tests {
namespace {

// At most one pwrite fault exists at a time. Each arming function assigns the whole struct, so
// arming again replaces the earlier fault.
struct Armed {
  int countdown = 0;  // pwrite calls left before the fault; 0: disarmed
  // Runs before the faulting write. When writeNothing and error are both unset, the real write
  // still follows.
  std::function<void()> action;
  bool writeNothing = false;
  int error = 0;  // what the write fails with; 0: it does not fail
};
Armed armed;
int syncCountdown = 0;  // fsync calls left before the failing one; 0: disarmed
int lockError = 0;      // what every flock fails with; 0: disarmed
int renameError = 0;    // what every rename fails with; 0: disarmed
bool bare = false;      // no unnamed files, no extended attributes
// The caller's vector, held by pointer. It must outlive the logging until ResetWriteFaults clears
// the pointer.
std::vector<std::string>* callLog = nullptr;

void Log(const char* call) {
  if (callLog) callLog->push_back(call);
}

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Fsync = int (*)(int);
using Flock = int (*)(int, int);
using Rename = int (*)(const char*, const char*);
using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
using Linkat = int (*)(int, const char*, int, const char*, int);
using Open = int (*)(const char*, int, ...);
using Flistxattr = ssize_t (*)(int, char*, size_t);

// RTLD_NEXT skips this program's own definitions, so the lookup finds the C library's function.
// Callers keep the result in a static local, so each lookup happens once.
template <typename Function>
Function Library(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// pwrite and pwrite64 both forward to the library's pwrite through this one lookup.
Pwrite LibraryPwrite() {
  static const auto library = reinterpret_cast<Pwrite>(::dlsym(RTLD_NEXT, "pwrite"));
  return library;
}

ssize_t FaultyPwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  // With n = 3, the first call counts down to 2 and the second to 1, and the third reaches 0 and
  // faults. A countdown of 0 is never decremented, so a disarmed pwrite stays disarmed.
  if (armed.countdown > 0 && --armed.countdown == 0) {
    // The fault is taken out and cleared before the action runs. A pwrite made inside the action
    // is then not counted against this fault, and the action may arm a new one.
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

// The error is left at 0, so the write goes ahead once the action has run.
void BeforeWrite(int n, std::function<void()> action) { armed = {n, std::move(action), false}; }

void WriteNothingAt(int n) { armed = {n, {}, true}; }

void FailWriteAt(int n, int error) { armed = {n, {}, false, error}; }

// Passing n = 0 disarms it. The fsync that fails is neither logged nor passed on.
void FailSyncAt(int n) { syncCountdown = n; }

void FailLocks(int error) { lockError = error; }

void FailRenames(int error) { renameError = error; }

// Stays in force until ResetWriteFaults.
void ActAsBareFileSystem() { bare = true; }

void LogFlushesAndNames(std::vector<std::string>& log) { callLog = &log; }

void ResetWriteFaults() {
  armed = {};
  syncCountdown = 0;
  lockError = 0;
  renameError = 0;
  bare = false;
  callLog = nullptr;
}

// open and open64, passing on the mode they were given when the flags ask for one.
int FaultyOpen(const char* library, const char* path, int flags, va_list arguments) {
  // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask must match. Testing for any set bit
  // would count a plain directory open as unnamed.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  // The mode is read from the arguments only when O_CREAT or O_TMPFILE asks the caller to pass
  // one. Otherwise there is no argument to read.
  const mode_t mode = (flags & O_CREAT) || unnamed ? va_arg(arguments, mode_t) : 0;
  if (bare && unnamed) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // The lookup goes by the name given on every call, so open and open64 each reach their own
  // library function.
  return Library<Open>(library)(path, flags, mode);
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
  if (callLog) {
    struct stat status {};
    // fstat tells a folder's flush from a file's. The log is written only while one is attached.
    Log(::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) ? "flush folder" : "flush file");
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


// A rename made to fail is not logged, so the log lists only renames that reached the library.
extern "C" int rename(const char* from, const char* to) {
  using namespace savestate::tests;
  if (renameError != 0) {
    errno = renameError;
    return -1;
  }
  Log("rename");
  static const auto library = Library<Rename>("rename");
  return library(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  using namespace savestate::tests;
  // With RENAME_NOREPLACE the target name must not exist yet, so this counts as giving a new name.
  // renameError does not apply here.
  Log((flags & RENAME_NOREPLACE) ? "name" : "rename");
  static const auto library = Library<Renameat2>("renameat2");
  return library(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  using namespace savestate::tests;
  // A link always adds a new name to an existing file.
  Log("name");
  static const auto library = Library<Linkat>("linkat");
  return library(fromFolder, from, toFolder, to, flags);
}

// open is variadic, so the argument list is started here and handed on whole, for FaultyOpen to
// take the mode from.
extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int descriptor = savestate::tests::FaultyOpen("open", path, flags, arguments);
  va_end(arguments);
  return descriptor;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int descriptor = savestate::tests::FaultyOpen("open64", path, flags, arguments);
  va_end(arguments);
  return descriptor;
}

extern "C" ssize_t flistxattr(int descriptor, char* list, size_t size) {
  using namespace savestate::tests;
  // An empty attribute list would be a success. The bare file system answers ENOTSUP instead.
  if (bare) {
    errno = ENOTSUP;
    return -1;
  }
  static const auto library = Library<Flistxattr>("flistxattr");
  return library(descriptor, list, size);
}
