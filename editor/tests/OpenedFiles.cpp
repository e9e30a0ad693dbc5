// Without fortified or 64-bit-offset redirections, so that open64() and open() below
// define exactly the symbols they are named after.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include "OpenedFiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <mutex>
#include <string>

namespace editor::tests {
namespace {

struct Watch {
  std::mutex lock;
  std::string folder;  // with a trailing slash; empty while no watch is on
  QStringList opened;
};

// Never destroyed, since opens may come while the program ends.
Watch& TheWatch() {
  static auto* watch = new Watch;
  return *watch;
}

// The path as an absolute one.
std::string AbsolutePath(const char* path) {
  char base[PATH_MAX];
  if (path[0] == '/' || getcwd(base, sizeof base) == nullptr) return path;
  return std::string(base) + "/" + path;
}

// True when the open is to be refused: it is recorded.
bool Watched(const char* path, int flags) {
  if (path == nullptr || (flags & (O_DIRECTORY | O_PATH)) != 0) return false;
  const int savedErrno = errno;
  Watch& watch = TheWatch();
  const std::lock_guard lock(watch.lock);
  bool watched = false;
  if (!watch.folder.empty()) {
    const std::string absolute = AbsolutePath(path);
    watched = absolute.compare(0, watch.folder.size(), watch.folder) == 0;
    if (watched) watch.opened << QString::fromStdString(absolute);
  }
  errno = savedErrno;
  return watched;
}

}  // namespace

OpenedFiles::OpenedFiles(const std::string& folder) {
  Watch& watch = TheWatch();
  const std::lock_guard lock(watch.lock);
  watch.folder = folder + "/";
  watch.opened.clear();
}

OpenedFiles::~OpenedFiles() {
  Watch& watch = TheWatch();
  const std::lock_guard lock(watch.lock);
  watch.folder.clear();
}

QStringList OpenedFiles::paths() const {
  Watch& watch = TheWatch();
  const std::lock_guard lock(watch.lock);
  return watch.opened;
}

}  // namespace editor::tests

// Qt's libraries open files through open64(); open() is the same function. A watched
// open is refused, every other one passed on to the C library.
extern "C" int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (__OPEN_NEEDS_MODE(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (editor::tests::Watched(path, flags)) {
    errno = EACCES;
    return -1;
  }
  static const auto realOpen = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open64"));
  return realOpen(path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) __attribute__((alias("open64")));
