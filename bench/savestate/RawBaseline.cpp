#include "RawBaseline.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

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

void Statx(int at, const char* path, int flags, unsigned mask, struct statx& status) {
  Check(::statx(at, path, flags, mask, &status) == 0, "statx");
}

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Field32(const Bytes& file, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, file.data() + at, sizeof value);  // little-endian, as the machine
  return value;
}

// The whole file and its payload inflated.
struct Compressed {
  Bytes file;
  Bytes payload;
};

Compressed ReadCompressed(const char* path) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  Check(descriptor >= 0, "open");
  struct statx status;
  Statx(descriptor, "", AT_EMPTY_PATH, STATX_SIZE, status);
  Compressed state{Bytes(status.stx_size), {}};
  Check(::pread(descriptor, state.file.data(), state.file.size(), 0) == static_cast<ssize_t>(state.file.size()),
        "pread");
  Check(::close(descriptor) == 0, "close");
  state.payload.resize(Field32(state.file, 4));
  uLongf length = state.payload.size();
  Check(::uncompress(state.payload.data(), &length, state.file.data() + 16, Field32(state.file, 12)) == Z_OK,
        "uncompress");
  return state;
}

// Where the bench's compressed savestate keeps its table: the payload's RAM from $0300.
std::size_t TableInPayload(const Bytes& payload) {
  constexpr char ram[] = {'R', 'A', 'M', 0, 0, 8, 0, 0};
  return static_cast<std::size_t>(std::search(payload.begin(), payload.end(), ram, ram + 8) - payload.begin()) + 8 +
         0x300;
}

void WriteFromTable(int descriptor, const Table& table, int position, std::size_t width) {
  const std::size_t index = static_cast<std::size_t>(position - TableFirstPosition);
  Check(::pwrite(descriptor, table.data() + index, width, Offset(position)) == static_cast<ssize_t>(width), "pwrite");
}

}  // namespace

void RawLoad(const char* path, Table& table) {
  struct statx status;
  Statx(AT_FDCWD, path, 0, STATX_TYPE, status);
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  Check(descriptor >= 0, "open");
  Statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE, status);
  std::uint8_t header[16];
  Check(::pread(descriptor, header, sizeof header, 0) >= 0, "pread");
  Check(::pread(descriptor, table.data(), table.size(), Offset(TableFirstPosition)) >= 0, "pread");
  Check(::close(descriptor) == 0, "close");
}

void RawSave(const char* path, const Table& table) {
  const int bytePass = OpenReadWrite(path);
  Check(::flock(bytePass, LOCK_EX) == 0, "flock");
  std::uint8_t header[16];
  Check(::pread(bytePass, header, sizeof header, 0) >= 0, "pread");
  Check(::posix_fallocate(bytePass, Offset(TableFirstPosition), TableSpan) == 0, "posix_fallocate");
  for (int slot = 0; slot < SlotCount; ++slot)
    for (SlotField field : {SlotField::Person, SlotField::Level})
      WriteFromTable(bytePass, table, Position(slot, field), 1);

  for (int slot = 0; slot < SlotCount; ++slot)
    for (TextField field : WordFields) {
      const int word = OpenReadWrite(path);
      WriteFromTable(word, table, Position(slot, field), 2);
      Check(::close(word) == 0, "close");
    }
  Check(::close(bytePass) == 0, "close");

  Table reloaded;
  RawLoad(path, reloaded);
}

void RawLoadCompressed(const char* path, Table& table) {
  const Compressed state = ReadCompressed(path);
  std::copy_n(state.payload.begin() + static_cast<std::ptrdiff_t>(TableInPayload(state.payload)), table.size(),
              table.begin());
}

void RawSaveCompressed(const char* path, const Table& table) {
  Compressed state = ReadCompressed(path);
  std::copy(table.begin(), table.end(),
            state.payload.begin() + static_cast<std::ptrdiff_t>(TableInPayload(state.payload)));
  Bytes replacement(16 + ::compressBound(state.payload.size()));
  uLongf length = replacement.size() - 16;
  Check(::compress2(replacement.data() + 16, &length, state.payload.data(), state.payload.size(),
                    Z_DEFAULT_COMPRESSION) == Z_OK,
        "compress2");
  std::copy_n(state.file.begin(), 12, replacement.begin());
  const auto stored = static_cast<std::uint32_t>(length);
  std::memcpy(replacement.data() + 12, &stored, sizeof stored);
  replacement.resize(16 + length);

  std::string temporary = std::string(path) + ".XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  Check(descriptor >= 0, "mkostemp");
  Check(::pwrite(descriptor, replacement.data(), replacement.size(), 0) == static_cast<ssize_t>(replacement.size()),
        "pwrite");
  Check(::fsync(descriptor) == 0, "fsync");
  Check(::close(descriptor) == 0, "close");
  Check(::rename(temporary.c_str(), path) == 0, "rename");

  Table reloaded;
  RawLoadCompressed(path, reloaded);
}

}  // namespace bench
