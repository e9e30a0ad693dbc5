// Writes a seed per savestate variant of the test fixture, and per kind the editor refuses,
// into the corpus folders of the RAM-locating and load-edit-save targets:
//   write_fuzz_seeds CORPUS_FOLDER
// A load-edit-save seed starts with a short edit script: two edits, then the file.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FormatFixture.h"

namespace {

using namespace savestate::tests;

constexpr Record Party[savestate::SlotCount] = {
    {1, 10, 100, 20, 300}, {2, 20, 200, 40, 500},  {3, 30, 300, 60, 700},
    {4, 40, 400, 80, 900}, {5, 50, 500, 99, 1100}, {6, 60, 600, 7, 1300},
    {7, 70, 700, 8, 1500}, {8, 80, 800, 9, 1700},  {0xFF, 90, 900, 10, 1900}};

// Slot 0's level set to "77", slot 4's person to code 3.
const Bytes EditScript{2, 0, 2, 2, '7', '7', 4, 0, 3};

std::string FileName(const char* name) {
  std::string text;
  for (const char* c = name; *c; ++c) text += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
  return text;
}

void WriteSeeds(const std::filesystem::path& corpus, const char* name, const Bytes& file) {
  WriteFile((corpus / "fuzz_locate_ram" / FileName(name)).string(), file);
  Bytes script = EditScript;
  script.insert(script.end(), file.begin(), file.end());
  WriteFile((corpus / "fuzz_load_edit_save" / FileName(name)).string(), script);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  for (const char* target : {"fuzz_locate_ram", "fuzz_load_edit_save"})
    std::filesystem::create_directories(corpus / target);
  for (const Variant& variant : Variants())
    WriteSeeds(corpus, variant.name, variant.write(RamWithParty(Party, 1, variant.ram)));
  const Bytes ram = RamWithParty(Party, 1);
  for (const RefusedKind& kind : RefusedKinds()) WriteSeeds(corpus, kind.name, kind.write(ram));
  return 0;
}
