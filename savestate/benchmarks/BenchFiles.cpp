/*
 * Makes the benchmark savestates. Each file is created empty, sized by ftruncate so that it stays
 * sparse, and given the party table at its offset. The table's bytes are built once by MakeParty
 * and shared through PartyBytes. The constructor writes both files.
 */
#include "BenchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace bench {
namespace {

using namespace savestate;

// The thrown error carries errno and the name of the step that failed.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

Table MakeParty() {
  Table table{};
  for (int slot = 0; slot < SlotCount; ++slot) {
    // Maps a field of this slot to its index in the table, counted from the table's first
    // position.
    const auto at = [&](SlotField field) { return Position(slot, field) - TableFirstPosition; };
    table[at(SlotField::Person)] = static_cast<std::uint8_t>(slot + 1);
    table[at(SlotField::Level)] = static_cast<std::uint8_t>(20 + slot);
    for (SlotField word : {SlotField::HP, SlotField::Ki, SlotField::Experience}) {
      // Each word gets a value of its own, stored low byte first. Example: for slot 0, a word at
      // index 2 gets 302, stored as 0x2E then 0x01.
      const int value = 300 * (slot + 1) + at(word);
      table[at(word)] = static_cast<std::uint8_t>(value & 0xFF);
      table[at(word) + 1] = static_cast<std::uint8_t>(value >> 8);
    }
  }
  return table;
}

// A file of `size` bytes, all zero but the party table; ftruncate keeps it sparse.
void WriteSavestate(const std::string& path, off_t size) {
  // O_TRUNC drops whatever a file left there held, so that ftruncate leaves only zeros around the
  // table.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(descriptor >= 0, "create " + path);
  Check(::ftruncate(descriptor, size) == 0, "size " + path);
  const Table& party = PartyBytes();
  Check(::pwrite(descriptor, party.data(), party.size(), Offset(TableFirstPosition)) ==
            static_cast<ssize_t>(party.size()),
        "write " + path);
  Check(::close(descriptor) == 0, "close " + path);
}

}  // namespace

const Table& PartyBytes() {
  // Built on the first call and shared afterwards.
  static const Table party = MakeParty();
  return party;
}

BenchFiles::BenchFiles()
    : small_{"2 KiB", folder_.File("small.fc0")}, sparse_{"1 GiB sparse", folder_.File("sparse.fc0")} {
  WriteSavestate(small_.path, 2 * 1024);
  WriteSavestate(sparse_.path, off_t{1} << 30);
}

}  // namespace bench
