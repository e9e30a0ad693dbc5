// Writes the test ROM of the emulator round trips: orvo3-test-rom OUTPUT.nes
#include <fstream>
#include <iostream>

#include "TestRom.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " OUTPUT.nes\n";
    return 2;
  }
  const auto rom = savestate::tests::emulators::TestRom();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
