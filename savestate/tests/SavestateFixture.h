#pragma once
// Synthetic savestates for the tests, written into a fresh temporary folder.

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "savestate/PartyTable.h"
#include "savestate/SlotPanels.h"

namespace savestate::tests {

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

// Puts a record into `bytes` (grown as needed) at slot k's place in a party table that
// starts at `tableOffset`: by default at the table's fixed place.
struct Record {
  std::uint8_t person = 0;
  std::uint8_t level = 0;
  std::uint16_t hp = 0;
  std::uint16_t ki = 0;
  std::uint16_t experience = 0;
};
void PutRecord(Bytes& bytes, int slot, const Record& record,
               std::size_t tableOffset = static_cast<std::size_t>(Offset(TableFirstPosition)));

// Enters a party into the panels as a user would: each slot's person selected (none when its
// code has no entry in the person list) and its four values typed as decimal text.
void EnterParty(SlotPanels& panels, std::span<const Record, SlotCount> party);

// Every value the panels hold, slot by slot: the person's text, then the four texts.
std::vector<std::string> PanelValues(const SlotPanels& panels);

// While alive, caps the size of files this process may write, so that writes past it fail
// as on a full disk. SIGXFSZ is ignored meanwhile, so that such a write fails with EFBIG.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
};

// How a child process ended: with the report it wrote, or by a signal.
struct ChildResult {
  std::string report;
  int signal = 0;

  static ChildResult Exited(std::string report) { return {std::move(report), 0}; }
  static ChildResult Killed(int signal) { return {{}, signal}; }
  friend bool operator==(const ChildResult&, const ChildResult&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ChildResult& result);
};

// A forked child process that runs `body` and ends as soon as it returns, reporting what
// `body` returned.
class Child {
public:
  explicit Child(const std::function<std::string()>& body);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  ChildResult Wait();

private:
  int pid_ = -1;
  int report_ = -1;  // the read end of the pipe the child reports through
};

inline ChildResult RunInChild(const std::function<std::string()>& body) { return Child(body).Wait(); }

// An environment variable set to `value`, or unset when it has none, while the object lives.
class EnvironmentVariable {
public:
  EnvironmentVariable(const char* name, const std::optional<std::string>& value);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
  const char* name_;
  std::optional<std::string> saved_;
};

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

}  // namespace savestate::tests
