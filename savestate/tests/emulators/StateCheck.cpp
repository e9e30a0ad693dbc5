// Checks of the RAM in an emulator's savestate, read with the project's own reader, for
// the drivers and SaveThroughDialog.sh:
//   EmulatorStateCheck ran FILE        the game has run in it: markers written, the mirror
//                                      at $0600 up to date with the table at $0300
//   EmulatorStateCheck loaded LOADED SAVED
//                                      the game has run in SAVED on the party table of LOADED
//   EmulatorStateCheck rom FILE        the RAM is as the test ROM leaves it
//   EmulatorStateCheck saved FILE      the window's two edits are in the party table, the
//                                      game's mirror at $0600 still shows the ROM's party
//   EmulatorStateCheck reloaded FILE   the edits are in the table and in the mirror: the game
//                                      ran on the edited party
// The window's edits: a 0 typed after P1's experience, so 1500 shows as 15000 only when the
// window showed the ROM's value, and P2's HP replaced by 300. Exits 0 when the check holds,
// 1 with the first difference otherwise.

#include <cstdio>
#include <exception>
#include <string>

#include "ConsoleRam.h"

namespace {

using namespace savestate::tests::emulators;

Bytes WindowTable() {
  Bytes table = RomTable();
  const auto put = [&](std::size_t at, unsigned value) {
    table[at] = static_cast<std::uint8_t>(value);
    table[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  const unsigned experience = table[6] | table[7] << 8;
  put(6, experience * 10);              // P1's experience
  put(savestate::SlotStride + 2, 300);  // P2's HP
  return table;
}

int Usage() {
  std::fprintf(stderr, "usage: EmulatorStateCheck ran|rom|saved|reloaded FILE | loaded LOADED SAVED\n");
  return 2;
}

Bytes Table(const Bytes& ram) { return Bytes(ram.begin() + TableAddress, ram.begin() + TableAddress + TableBytes); }

}  // namespace

int main(int argc, char** argv) try {
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "loaded") {
    if (argc != 4) return Usage();
    const FoundRam loaded = ReadConsoleRam(argv[2]), saved = ReadConsoleRam(argv[3]);
    if (GameRan(saved.ram) && Table(saved.ram) == Table(loaded.ram)) return 0;
    std::fprintf(stderr, "%s: the game has not run on the party of %s\n", argv[3], argv[2]);
    return 1;
  }
  if (argc != 3) return Usage();
  const FoundRam found = ReadConsoleRam(argv[2]);
  if (command == "ran") {
    if (GameRan(found.ram)) return 0;
    std::fprintf(stderr, "%s: the game has not run in it (RAM %s)\n", argv[2], Where(found).c_str());
    return 1;
  }
  Bytes expected;
  if (command == "rom") expected = ExpectedRam();
  else if (command == "saved") expected = RamWith(WindowTable(), RomTable());
  else if (command == "reloaded") expected = RamWith(WindowTable(), WindowTable());
  else return Usage();
  const std::string difference = FirstDifference(found.ram, expected);
  if (difference.empty()) {
    std::printf("%s: %s of %zu bytes, RAM %s, as expected\n", argv[2], found.format.c_str(), found.fileSize,
                Where(found).c_str());
    return 0;
  }
  std::fprintf(stderr, "%s: the RAM %s differs: %s\n", argv[2], Where(found).c_str(), difference.c_str());
  return 1;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
