// The compressed savestate of the end-to-end test, and the check of what a save made of it.
//   CompressedState write FILE    writes an FCSX savestate, zlib-compressed
//   CompressedState edited FILE   exits 0 when FILE holds that savestate with P2's HP set
//                                 to 300 and nothing else changed: header but for the
//                                 stored size, and every other byte of the inflated payload

#include <cstdio>
#include <exception>
#include <string>

#include "FceLayoutFixture.h"

namespace {

using namespace savestate::tests;

constexpr unsigned Seed = 2;

Bytes TheSections(std::uint16_t secondHp) {
  Record party[savestate::SlotCount]{};
  for (int slot = 0; slot < savestate::SlotCount; ++slot)
    party[slot] = {static_cast<std::uint8_t>(slot + 1), 5, 100, 20, 1000};
  party[1].hp = secondHp;
  return Sections(RamWithParty(party, Seed), {CpuLayout::WithDataBank}, Seed);
}

int Edited(const std::string& file) {
  const Bytes saved = ReadFile(file);
  const FcsxParts parts = ReadFcsx(saved);
  const bool edited = parts.magic == "FCSX" && parts.version == FcsxVersion && parts.storedSize == saved.size() - 16 &&
                      parts.payload == TheSections(300);
  return edited ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::string command = argc == 3 ? argv[1] : "";
  if (command == "write") {
    WriteFile(argv[2], FcsxState(TheSections(100), 9));
    return 0;
  }
  if (command == "edited") return Edited(argv[2]);
  std::fprintf(stderr, "usage: CompressedState write|edited FILE\n");
  return 2;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
