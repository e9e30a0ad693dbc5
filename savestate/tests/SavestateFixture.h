#pragma once
// Synthetic savestates for the tests, written into a fresh temporary folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace savestate::testing {

using Bytes = std::vector<std::uint8_t>;

// A temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

// `size` bytes from a seeded generator, so every run sees the same file.
Bytes RandomBytes(std::size_t size, unsigned seed);

void WriteFile(const std::string& fileName, const Bytes& bytes);
Bytes ReadFile(const std::string& fileName);

// Puts a record into `bytes` (grown as needed) at slot k's place in the party table.
struct Record {
  std::uint8_t person = 0;
  std::uint8_t level = 0;
  std::uint16_t hp = 0;
  std::uint16_t ki = 0;
  std::uint16_t experience = 0;
};
void PutRecord(Bytes& bytes, int slot, const Record& record);

// While alive, the process acts as an unprivileged user when run as root, so that file
// permissions apply to it; does nothing otherwise.
class Unprivileged {
public:
  Unprivileged();
  ~Unprivileged();
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

private:
  bool dropped_ = false;
};

}  // namespace savestate::testing
