#include "RawBaseline.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

std::uint32_t Field32(const Bytes& file, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, file.data() + at, sizeof value);  // little-endian, as the machine
  return value;
}

void PutField32(Bytes& file, std::size_t at, std::uint32_t value) {
  std::memcpy(file.data() + at, &value, sizeof value);
}

Bytes ReadWhole(const char* path) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  Check(descriptor >= 0, "open");
  struct statx status;
  Statx(descriptor, "", AT_EMPTY_PATH, STATX_SIZE, status);
  Bytes file(status.stx_size);
  Check(::pread(descriptor, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()), "pread");
  Check(::close(descriptor) == 0, "close");
  return file;
}

// `size` bytes inflated from the stream at `stream`; window bits 15 for zlib, 31 for gzip.
Bytes Inflated(const std::uint8_t* stream, std::size_t streamSize, std::size_t size, int windowBits) {
  Bytes bytes(size);
  z_stream z{};
  Check(::inflateInit2(&z, windowBits) == Z_OK, "inflateInit2");
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = static_cast<uInt>(streamSize);
  z.next_out = bytes.data();
  z.avail_out = static_cast<uInt>(size);
  Check(::inflate(&z, Z_FINISH) == Z_STREAM_END, "inflate");
  ::inflateEnd(&z);
  return bytes;
}

// `bytes` deflated at zlib's default level and appended to `to`.
void AppendDeflated(Bytes& to, const std::uint8_t* bytes, std::size_t size, int windowBits) {
  z_stream z{};
  Check(::deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK,
        "deflateInit2");
  const std::size_t at = to.size();
  to.resize(at + ::deflateBound(&z, size));
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = to.data() + at;
  z.avail_out = static_cast<uInt>(to.size() - at);
  Check(::deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
  to.resize(at + z.total_out);
  ::deflateEnd(&z);
}

constexpr int Zlib = 15;
constexpr int Gzip = 31;

Bytes DecodeFceux(const Bytes& file) { return Inflated(file.data() + 16, Field32(file, 12), Field32(file, 4), Zlib); }

Bytes EncodeFceux(const Bytes& file, const Bytes& sections) {
  Bytes bytes(file.begin(), file.begin() + 16);
  AppendDeflated(bytes, sections.data(), sections.size(), Zlib);
  PutField32(bytes, 12, static_cast<std::uint32_t>(bytes.size() - 16));
  return bytes;
}

// RZIP: an 8-byte magic, the chunk size, a 64-bit total, then size-prefixed streams.
Bytes DecodeRzip(const Bytes& file) {
  const std::size_t chunk = Field32(file, 8);
  const std::size_t total = Field32(file, 12);
  Bytes data;
  for (std::size_t at = 20; data.size() < total;) {
    const std::size_t size = Field32(file, at);
    const Bytes part = Inflated(file.data() + at + 4, size, std::min(chunk, total - data.size()), Zlib);
    data.insert(data.end(), part.begin(), part.end());
    at += 4 + size;
  }
  return data;
}

Bytes EncodeRzip(const Bytes& file, const Bytes& data) {
  const std::size_t chunk = Field32(file, 8);
  Bytes bytes(file.begin(), file.begin() + 20);
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t sizeAt = bytes.size();
    bytes.resize(sizeAt + 4);
    AppendDeflated(bytes, data.data() + at, std::min(chunk, data.size() - at), Zlib);
    PutField32(bytes, sizeAt, static_cast<std::uint32_t>(bytes.size() - sizeAt - 4));
  }
  return bytes;
}

Bytes DecodeGzip(const Bytes& file) { return Inflated(file.data(), file.size(), Field32(file, file.size() - 4), Gzip); }

Bytes EncodeGzip(const Bytes&, const Bytes& data) {
  Bytes bytes;
  AppendDeflated(bytes, data.data(), data.size(), Gzip);
  return bytes;
}

// Mesen 2: the header to byte 15, the preview (five 32-bit fields, the last its length),
// the ROM's name (length-prefixed), a flag, the raw and packed sizes, the stream.
std::size_t Mesen2StreamAt(const Bytes& file) {
  std::size_t at = 15 + 16;
  at += 4 + Field32(file, at);
  at += 4 + Field32(file, at);
  return at + 1 + 8;
}

Bytes DecodeMesen2(const Bytes& file) {
  const std::size_t at = Mesen2StreamAt(file);
  return Inflated(file.data() + at, Field32(file, at - 4), Field32(file, at - 8), Zlib);
}

Bytes EncodeMesen2(const Bytes& file, const Bytes& records) {
  const std::size_t at = Mesen2StreamAt(file);
  Bytes bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  AppendDeflated(bytes, records.data(), records.size(), Zlib);
  PutField32(bytes, at - 4, static_cast<std::uint32_t>(bytes.size() - at));
  return bytes;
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

const RawCodec RawFceux{DecodeFceux, EncodeFceux};
const RawCodec RawRzip{DecodeRzip, EncodeRzip};
const RawCodec RawGzip{DecodeGzip, EncodeGzip};
const RawCodec RawMesen2{DecodeMesen2, EncodeMesen2};

void RawLoadDecoded(const BenchFile& file, Table& table) {
  const Bytes data = file.codec->decode(ReadWhole(file.path.c_str()));
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(file.tableOffset), table.size(), table.begin());
}

void RawSaveDecoded(const BenchFile& file, const Table& table) {
  const int locked = OpenReadWrite(file.path.c_str());
  Check(::flock(locked, LOCK_EX) == 0, "flock");
  struct statx status;
  Statx(locked, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MODE | STATX_UID | STATX_GID, status);
  Bytes old(status.stx_size);
  Check(::pread(locked, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()), "pread");
  Bytes data = file.codec->decode(old);
  std::copy(table.begin(), table.end(), data.begin() + static_cast<std::ptrdiff_t>(file.tableOffset));
  const Bytes replacement = file.codec->encode(old, data);

  std::string temporary = file.path + ".XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  Check(descriptor >= 0, "mkostemp");
  Check(::fchmod(descriptor, status.stx_mode & 07777) == 0, "fchmod");
  Check(::flistxattr(locked, nullptr, 0) == 0, "flistxattr");
  Check(::posix_fallocate(descriptor, 0, static_cast<off_t>(replacement.size())) == 0, "posix_fallocate");
  Check(::pwrite(descriptor, replacement.data(), replacement.size(), 0) == static_cast<ssize_t>(replacement.size()),
        "pwrite");
  Check(::fsync(descriptor) == 0, "fsync");
  Check(::close(descriptor) == 0, "close");
  Check(::rename(temporary.c_str(), file.path.c_str()) == 0, "rename");
  const std::string folder = file.path.substr(0, file.path.rfind('/'));
  const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(folderDescriptor >= 0, "open the folder");
  Check(::fsync(folderDescriptor) == 0, "fsync the folder");
  Check(::close(folderDescriptor) == 0, "close the folder");
  Check(::close(locked) == 0, "close");

  Table reloaded;
  RawLoadDecoded(file, reloaded);
}

}  // namespace bench
