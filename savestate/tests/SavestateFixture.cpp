/*
 * Builds the scaffolding the savestate tests run on: synthetic file bytes laid out as a party
 * table, entering a party into slot panels and reading it back, and scoped guards. Each guard
 * changes one piece of process state in its constructor and undoes it in its destructor: a
 * temporary folder, a file-size limit, an environment variable and the effective user. Child forks
 * a process, runs a body there and collects the body's string through a pipe, so a test can see a
 * crash or signal without losing its own process.
 */
#include "SavestateFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace savestate::tests {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvo3-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern holds the created folder's name only
  // after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Reachable by the unprivileged user of Unprivileged.
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempFolder::~TempFolder() {
  // Passing an error code keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  // A fixed seed yields the same sequence, hence the same bytes, on every run.
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
  return bytes;
}

void WriteFile(const std::string& fileName, const Bytes& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + fileName);
}

Bytes ReadFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + fileName);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutRecord(Bytes& bytes, int slot, const Record& record, std::size_t tableOffset) {
  // Maps a field's position in the table to an index in bytes, shifted so the table begins at
  // tableOffset.
  const auto at = [&](SlotField field) {
    return tableOffset + static_cast<std::size_t>(Position(slot, field) - TableFirstPosition);
  };
  // Grows the buffer so the two-byte Experience word fits before any write; added bytes are zero.
  if (bytes.size() < at(SlotField::Experience) + 2) bytes.resize(at(SlotField::Experience) + 2);
  // Stores each word little-endian: 0x1234 becomes 0x34 followed by 0x12.
  const auto putWord = [&](SlotField field, std::uint16_t word) {
    bytes[at(field)] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[at(field) + 1] = static_cast<std::uint8_t>(word >> 8);
  };
  bytes[at(SlotField::Person)] = record.person;
  bytes[at(SlotField::Level)] = record.level;
  putWord(SlotField::HP, record.hp);
  putWord(SlotField::Ki, record.ki);
  putWord(SlotField::Experience, record.experience);
}

void EnterParty(SlotPanels& panels, std::span<const Record, SlotCount> party) {
  for (int slot = 0; slot < SlotCount; ++slot) {
    const Record& record = party[static_cast<std::size_t>(slot)];
    // Codes at or past PersonCount have no list entry, so the slot is cleared instead of selected.
    if (record.person < PersonCount) panels.SelectPerson(slot, record.person);
    else panels.ClearPerson(slot);
    panels.SetText(slot, TextField::Level, std::to_string(record.level));
    panels.SetText(slot, TextField::HP, std::to_string(record.hp));
    panels.SetText(slot, TextField::Ki, std::to_string(record.ki));
    panels.SetText(slot, TextField::Experience, std::to_string(record.experience));
  }
}

std::vector<std::string> PanelValues(const SlotPanels& panels) {
  std::vector<std::string> values;
  for (int slot = 0; slot < SlotCount; ++slot) {
    values.push_back(panels.PersonText(slot));
    // The order follows TextFields, giving for each slot the person text and then one entry per
    // text field.
    for (TextField field : TextFields) values.push_back(panels.Text(slot, field));
  }
  return values;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
  // limit back to its saved value.
  const rlimit limit{bytes, saved_.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot set a file-size limit");
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, SIG_DFL);
}

std::ostream& operator<<(std::ostream& out, const ChildResult& result) {
  if (result.signal != 0)
    return out << "killed by signal " << result.signal << " (" << ::strsignal(result.signal) << ")";
  return out << "exited reporting \"" << result.report << '"';
}

Child::Child(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(channel[0]);
    const std::string report = body();
    // The report goes out in one write, then _exit ends the child without running exit handlers or
    // flushing streams copied from the parent.
    [[maybe_unused]] const ssize_t written = ::write(channel[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  // The parent's write end was closed just above, so Wait's reads see end of file once the child's
  // end closes.
  report_ = channel[0];
}

Child::~Child() {
  if (pid_ > 0) Wait();
}

ChildResult Child::Wait() {
  std::string report;
  char buffer[256];
  // Draining the pipe before waitpid keeps a child with a report larger than the pipe buffer from
  // blocking forever on its write.
  for (ssize_t n; (n = ::read(report_, buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(report_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Marks the child as reaped so the destructor does not wait a second time.
  pid_ = -1;
  if (WIFSIGNALED(status)) return ChildResult::Killed(WTERMSIG(status));
  return ChildResult::Exited(report);
}

EnvironmentVariable::EnvironmentVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
  // The old value is copied, since a later setenv may replace the string getenv returned.
  if (const char* old = std::getenv(name)) saved_ = old;
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

EnvironmentVariable::~EnvironmentVariable() {
  if (saved_) ::setenv(name_, saved_->c_str(), 1);
  else ::unsetenv(name_);
}

Unprivileged::Unprivileged() {
  constexpr uid_t nobody = 65534;
  if (::geteuid() == 0) {
    // The group changes first: once the effective user is nobody, the process may no longer change
    // its group.
    if (::setegid(nobody) != 0 || ::seteuid(nobody) != 0) throw std::runtime_error("seteuid failed");
    dropped_ = true;
  }
}

Unprivileged::~Unprivileged() {
  if (dropped_) {
    // Root is regained first, since only then may the group be set back to 0.
    [[maybe_unused]] const int user = ::seteuid(0);
    [[maybe_unused]] const int group = ::setegid(0);
  }
}

}  // namespace savestate::tests
