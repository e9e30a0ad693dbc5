#include "savestate/FileAttributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace savestate {
namespace {

// Calls `get` with a buffer grown until the answer fits; none when it fails.
template <typename Get>
bool ReadGrowing(Get get, std::vector<char>& buffer) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grown meanwhile: ask again
  }
}

}  // namespace

bool CopyExtendedAttributes(int from, int to) {
  std::vector<char> names;
  if (!ReadGrowing([&](char* list, std::size_t size) { return ::flistxattr(from, list, size); }, names))
    return errno == ENOTSUP;  // a file system without attributes: there is nothing to keep
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + names.size(); name += std::strlen(name) + 1) {
    if (!ReadGrowing([&](char* buffer, std::size_t size) { return ::fgetxattr(from, name, buffer, size); }, value))
      return false;
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace savestate
