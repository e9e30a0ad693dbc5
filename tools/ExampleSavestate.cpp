// Writes the example savestate of the README: a file of filler bytes with a party of
// seven stored in its party table by the editor's own save. The first slot, the one shown
// after a load, holds five-digit values in a narrow field as well as in the wide one.
//   orvo3-example-savestate examples/party.fc0

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

namespace {

using savestate::TextField;

struct Member {
  int person;
  const char* level;
  const char* hp;
  const char* ki;
  const char* experience;
};

constexpr Member Party[] = {
    {1, "24", "312", "20480", "18250"}, {3, "22", "275", "198", "16400"}, {2, "21", "296", "64", "15120"},
    {5, "19", "188", "230", "12775"},   {6, "17", "240", "90", "10050"},  {7, "15", "205", "120", "8400"},
    {8, "12", "150", "75", "5210"},     {0, "0", "0", "0", "0"},          {0, "0", "0", "0", "0"},
};

// 2 KiB that stand for the rest of a savestate: a line of text, then a fixed pattern.
std::vector<char> Filler() {
  constexpr std::string_view header = "Orvo 3 Editor example savestate (synthetic)\n";
  std::vector<char> bytes(2048);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = i < header.size() ? header[i] : static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: orvo3-example-savestate FILE\n";
    return 2;
  }
  const std::string fileName = argv[1];
  const std::vector<char> filler = Filler();
  std::ofstream(fileName, std::ios::binary | std::ios::trunc)
      .write(filler.data(), static_cast<std::streamsize>(filler.size()));

  savestate::MemorySlotPanels panels;
  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    const Member& member = Party[slot];
    panels.SelectPerson(slot, member.person);
    panels.SetText(slot, TextField::Level, member.level);
    panels.SetText(slot, TextField::HP, member.hp);
    panels.SetText(slot, TextField::Ki, member.ki);
    panels.SetText(slot, TextField::Experience, member.experience);
  }
  try {
    Process::SaveSavestate(fileName, panels);
  } catch (const savestate::Failure& failure) {
    std::cerr << savestate::KindName(failure.kind()) << ": " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
