/*
 * Times the writes SaveParty's in-place way makes, but with bare system calls and no lock, check
 * or roll-back, as a baseline. Every person and level byte is written through one open. Each word
 * is written through an open and close of its own. The file is then read back as a load would.
 */
#include "RawBaseline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace bench {
namespace {

using namespace savestate;

void Check(bool ok, const char* what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

int OpenReadWrite(const char* path) {
  const int descriptor = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  Check(descriptor >= 0, "open");
  return descriptor;
}

void WriteFromTable(int descriptor, const Table& table, int position, std::size_t width) {
  // The table's index of a file position; the position must not lie before TableFirstPosition.
  const std::size_t index = static_cast<std::size_t>(position - TableFirstPosition);
  Check(::pwrite(descriptor, table.data() + index, width, Offset(position)) ==
            static_cast<ssize_t>(width),
        "pwrite");
}

}  // namespace

void RawLoad(const char* path, Table& table) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  Check(descriptor >= 0, "open");
  // Only an error fails here; a short read leaves the rest of `table` as it was.
  Check(::pread(descriptor, table.data(), table.size(), Offset(TableFirstPosition)) >= 0, "pread");
  Check(::close(descriptor) == 0, "close");
}

void RawSave(const char* path, const Table& table) {
  const int bytePass = OpenReadWrite(path);
  for (int slot = 0; slot < SlotCount; ++slot)
    for (SlotField field : {SlotField::Person, SlotField::Level})
      WriteFromTable(bytePass, table, Position(slot, field), 1);
  Check(::close(bytePass) == 0, "close");

  for (int slot = 0; slot < SlotCount; ++slot)
    for (TextField field : WordFields) {
      // One open and close per word, as in the in-place way.
      const int word = OpenReadWrite(path);
      WriteFromTable(word, table, Position(slot, field), 2);
      Check(::close(word) == 0, "close");
    }

  // The reload completes the cycle, as the caller loads the file again after every save.
  Table reloaded;
  RawLoad(path, reloaded);
}

}  // namespace bench
