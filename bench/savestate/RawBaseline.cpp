/*
 * Implements the raw baselines. For a plain file, the table is read and written at fixed offsets
 * with direct system calls. For a compressed file, a RawCodec pair reads fields at the offsets its
 * format gives and calls zlib directly, without range checks. Codecs nest through `inner`:
 * DecodeAll unwraps them recursively. RawSaveDecoded keeps every decoded layer, then encodes from
 * the innermost outward, and each encode uses the old bytes of its layer as the template for its
 * header. Field reads assume a little-endian machine, and any failed call becomes a
 * std::system_error through Check.
 */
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

// Throws std::system_error with errno and `what` when `ok` is false; every system call and zlib
// step of the baselines passes through it.
void Check(bool ok, const char* what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

int OpenReadWrite(const char* path) {
  // O_CREAT creates a missing file with 0666, as reduced by the umask.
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
  // An empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself, not a name.
  Statx(descriptor, "", AT_EMPTY_PATH, STATX_SIZE, status);
  Bytes file(status.stx_size);
  // The whole file is read with one pread; a short read throws.
  Check(::pread(descriptor, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()), "pread");
  Check(::close(descriptor) == 0, "close");
  return file;
}

// `size` bytes inflated from the stream at `stream`; window bits 15 for zlib, 31 for gzip.
Bytes Inflated(const std::uint8_t* stream, std::size_t streamSize, std::size_t size, int windowBits) {
  // The output is sized in advance from a field of the format. inflate with Z_FINISH must reach
  // the stream's end within exactly `size` bytes, and otherwise Check throws.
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

// `bytes` deflated, at zlib's default level unless told, and appended to `to`.
void AppendDeflated(Bytes& to, const std::uint8_t* bytes, std::size_t size, int windowBits,
                    int level = Z_DEFAULT_COMPRESSION) {
  z_stream z{};
  // Uses memLevel 8 and the default strategy. windowBits alone chooses the wrapper: 15 for zlib,
  // 31 for gzip and -15 for raw deflate.
  Check(::deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
  const std::size_t at = to.size();
  // deflateBound gives the worst-case output size, so a single deflate call with Z_FINISH
  // completes; the vector is then cut back to total_out.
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
constexpr int RawDeflate = -15;

// In FCEUX's header, the inflated size is at byte 4 and the compressed size is at byte 12, and the
// stream starts at byte 16.
Bytes DecodeFceux(const Bytes& file) { return Inflated(file.data() + 16, Field32(file, 12), Field32(file, 4), Zlib); }

Bytes EncodeFceux(const Bytes& file, const Bytes& sections) {
  // The inflated size at byte 4 is copied unchanged. It stays right only while the new sections
  // keep the old length, as a table replacement does.
  Bytes bytes(file.begin(), file.begin() + 16);
  AppendDeflated(bytes, sections.data(), sections.size(), Zlib);
  PutField32(bytes, 12, static_cast<std::uint32_t>(bytes.size() - 16));
  return bytes;
}

// RZIP: an 8-byte magic, the chunk size, a 64-bit total, then size-prefixed streams.
Bytes DecodeRzip(const Bytes& file) {
  // Reads the chunk size at byte 8 and the low 32 bits of the total at byte 12; the streams begin
  // at byte 20, after the 8 + 4 + 8 header bytes.
  const std::size_t chunk = Field32(file, 8);
  const std::size_t total = Field32(file, 12);
  Bytes data;
  for (std::size_t at = 20; data.size() < total;) {
    const std::size_t size = Field32(file, at);
    // Each chunk inflates to the chunk size, or to what remains on the last one. With chunk 1 and
    // total 3, three streams of one byte each are read.
    const Bytes part = Inflated(file.data() + at + 4, size, std::min(chunk, total - data.size()), Zlib);
    data.insert(data.end(), part.begin(), part.end());
    at += 4 + size;
  }
  return data;
}

Bytes EncodeRzip(const Bytes& file, const Bytes& data) {
  const std::size_t chunk = Field32(file, 8);
  // The header, including the total, is copied unchanged, which holds because the data keeps its
  // length.
  Bytes bytes(file.begin(), file.begin() + 20);
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t sizeAt = bytes.size();
    // Reserves the 4-byte length first and fills it in once the stream's deflated size is known.
    bytes.resize(sizeAt + 4);
    AppendDeflated(bytes, data.data() + at, std::min(chunk, data.size() - at), Zlib);
    PutField32(bytes, sizeAt, static_cast<std::uint32_t>(bytes.size() - sizeAt - 4));
  }
  return bytes;
}

// The gzip trailer ends with the inflated size modulo 2^32, which here sizes the output.
Bytes DecodeGzip(const Bytes& file) { return Inflated(file.data(), file.size(), Field32(file, file.size() - 4), Gzip); }

// The old file is not needed: zlib writes the whole gzip header and trailer itself.
Bytes EncodeGzip(const Bytes&, const Bytes& data) {
  Bytes bytes;
  AppendDeflated(bytes, data.data(), data.size(), Gzip);
  return bytes;
}

// Mesen 2: the header to byte 15, the preview (five 32-bit fields, the last its length),
// the ROM's name (length-prefixed), a flag, the raw and packed sizes, the stream.
std::size_t Mesen2StreamAt(const Bytes& file) {
  // Skips the header up to byte 15 and four 32-bit preview fields, which leaves `at` on the
  // preview's length. It then skips the preview and the length-prefixed ROM name, and finally the
  // flag byte and the two 32-bit sizes.
  std::size_t at = 15 + 16;
  at += 4 + Field32(file, at);
  at += 4 + Field32(file, at);
  return at + 1 + 8;
}

Bytes DecodeMesen2(const Bytes& file) {
  const std::size_t at = Mesen2StreamAt(file);
  // The packed size is at at - 4 and the raw size at at - 8.
  return Inflated(file.data() + at, Field32(file, at - 4), Field32(file, at - 8), Zlib);
}

Bytes EncodeMesen2(const Bytes& file, const Bytes& records) {
  const std::size_t at = Mesen2StreamAt(file);
  Bytes bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  AppendDeflated(bytes, records.data(), records.size(), Zlib);
  // Only the packed size is rewritten; the raw size stays valid because the records keep their
  // length.
  PutField32(bytes, at - 4, static_cast<std::uint32_t>(bytes.size() - at));
  return bytes;
}

std::uint16_t Field16(const Bytes& file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

// Mesen 2's resume file: the screenshot's entry, then the savestate's, each a 30-byte local
// header, its name and the deflated data; the central directory, whose offset the end
// record's last fields give.
std::size_t ZipDataAt(const Bytes& file, std::size_t entryAt) {
  // A zip local header has 30 fixed bytes, with the name's length at 26 and the extra field's
  // length at 28; the data follows them.
  return entryAt + 30 + Field16(file, entryAt + 26) + Field16(file, entryAt + 28);
}
// The first entry's compressed size, at 18 of its header, added to its data start gives the second
// entry's local header.
std::size_t StateEntryAt(const Bytes& file) { return ZipDataAt(file, 0) + Field32(file, 18); }

Bytes DecodeZipEntry(const Bytes& file) {
  const std::size_t at = StateEntryAt(file);
  // A local header holds the compressed size at 18 and the inflated size at 22; zip stores raw
  // deflate, without the zlib wrapper.
  return Inflated(file.data() + ZipDataAt(file, at), Field32(file, at + 18), Field32(file, at + 22), RawDeflate);
}

// The entry deflated at level 9 as libzip and Mesen 2 do, its CRC-32 and sizes set in both
// headers, the entries after it and the directory moved.
Bytes EncodeZipEntry(const Bytes& file, const Bytes& state) {
  const std::size_t at = StateEntryAt(file);
  const std::size_t dataAt = ZipDataAt(file, at);
  const std::size_t oldEnd = dataAt + Field32(file, at + 18);
  // The end record is taken as the file's last 22 bytes, with no comment, so its directory offset,
  // at 16 within the record, sits at size - 6.
  const std::size_t directoryAt = Field32(file, file.size() - 6);
  Bytes bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(dataAt));
  AppendDeflated(bytes, state.data(), state.size(), RawDeflate, 9);
  // Zip's CRC-32 covers the inflated bytes.
  const auto crc = static_cast<std::uint32_t>(::crc32(0, state.data(), static_cast<uInt>(state.size())));
  const auto packed = static_cast<std::uint32_t>(bytes.size() - dataAt);
  // In the local header, the CRC is at 14, the compressed size at 18 and the inflated size at 22.
  PutField32(bytes, at + 14, crc);
  PutField32(bytes, at + 18, packed);
  PutField32(bytes, at + 22, static_cast<std::uint32_t>(state.size()));
  const std::size_t shift = bytes.size() - oldEnd;  // modulo 2^64 when it shrank, as the offsets are
  bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(oldEnd), file.end());
  // Walks the central directory records: each has 46 fixed bytes plus the name, extra and comment
  // lengths found at 28, 30 and 32. The walk stops where the shifted end record begins.
  for (std::size_t record = directoryAt + shift; record < file.size() - 22 + shift;
       record += 46 + Field16(bytes, record + 28) + Field16(bytes, record + 30) + Field16(bytes, record + 32)) {
    const std::uint32_t localAt = Field32(bytes, record + 42);
    // Adding the wrapped shift and then truncating to 32 bits moves an offset correctly either
    // way. For example, a state 10 bytes shorter turns offset 500 into 490.
    if (localAt > at) PutField32(bytes, record + 42, static_cast<std::uint32_t>(localAt + shift));
    // Only the state's own record also gets its CRC at 16 and its sizes at 20 and 24.
    if (localAt != at) continue;
    PutField32(bytes, record + 16, crc);
    PutField32(bytes, record + 20, packed);
    PutField32(bytes, record + 24, static_cast<std::uint32_t>(state.size()));
  }
  // Points the end record at the directory's new place.
  PutField32(bytes, bytes.size() - 6, static_cast<std::uint32_t>(directoryAt + shift));
  return bytes;
}

// The open that a load and a save make alike: a statx of the name's type, the open, and a
// statx of the descriptor's type, as the name may have been swapped between the two.
int OpenChecked(const char* path, int flags) {
  struct statx status;
  Statx(AT_FDCWD, path, 0, STATX_TYPE, status);
  const int descriptor = ::open(path, flags | O_CLOEXEC, 0666);
  Check(descriptor >= 0, "open");
  Statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE, status);
  return descriptor;
}

void WriteFromTable(int descriptor, const Table& table, int position, std::size_t width) {
  // The table index counts from TableFirstPosition, so that position writes table[0] at
  // Offset(TableFirstPosition).
  const std::size_t index = static_cast<std::size_t>(position - TableFirstPosition);
  Check(::pwrite(descriptor, table.data() + index, width, Offset(position)) == static_cast<ssize_t>(width), "pwrite");
}

}  // namespace

void RawLoad(const char* path, Table& table) {
  const int descriptor = OpenChecked(path, O_RDONLY);
  std::uint8_t header[16];
  // Only a failure throws; a read that returns fewer bytes passes, because the bytes themselves
  // are not used.
  Check(::pread(descriptor, header, sizeof header, 0) >= 0, "pread");
  Check(::pread(descriptor, table.data(), table.size(), Offset(TableFirstPosition)) >= 0, "pread");
  Check(::close(descriptor) == 0, "close");
}

void RawSave(const char* path, const Table& table) {
  const int bytePass = OpenChecked(path, O_RDWR | O_CREAT);
  Check(::flock(bytePass, LOCK_EX) == 0, "flock");
  struct statx status;
  constexpr unsigned Version = STATX_INO | STATX_SIZE | STATX_CTIME;
  Statx(bytePass, "", AT_EMPTY_PATH, Version, status);
  std::uint8_t header[16];
  Check(::pread(bytePass, header, sizeof header, 0) >= 0, "pread");
  Table original;
  Check(::pread(bytePass, original.data(), original.size(), Offset(TableFirstPosition)) >= 0, "pread");
  Statx(AT_FDCWD, path, 0, Version, status);
  // Reserves disk blocks for the table's span before the writes, so they cannot run short of
  // space.
  Check(::posix_fallocate(bytePass, Offset(TableFirstPosition), TableSpan) == 0, "posix_fallocate");
  for (int slot = 0; slot < SlotCount; ++slot)
    for (SlotField field : {SlotField::Person, SlotField::Level})
      WriteFromTable(bytePass, table, Position(slot, field), 1);

  for (int slot = 0; slot < SlotCount; ++slot)
    for (TextField field : WordFields) {
      // Each word gets its own descriptor, opened and closed around a single two-byte pwrite.
      const int word = OpenReadWrite(path);
      Statx(word, "", AT_EMPTY_PATH, STATX_INO, status);
      WriteFromTable(word, table, Position(slot, field), 2);
      Check(::close(word) == 0, "close");
    }
  Check(::close(bytePass) == 0, "close");

  Table reloaded;
  // The reload's bytes are discarded; the call adds the cost of RawLoad.
  RawLoad(path, reloaded);
}

const RawCodec RawFceux{DecodeFceux, EncodeFceux};
const RawCodec RawRzip{DecodeRzip, EncodeRzip};
const RawCodec RawGzip{DecodeGzip, EncodeGzip};
const RawCodec RawMesen2{DecodeMesen2, EncodeMesen2};
// Its inner codec is RawMesen2, so the zip entry is unwrapped first and then the Mesen 2 stream
// inside it.
const RawCodec RawMesen2Resume{DecodeZipEntry, EncodeZipEntry, &RawMesen2};

Bytes DecodeAll(const RawCodec& codec, const Bytes& file) {
  const Bytes data = codec.decode(file);
  return codec.inner ? DecodeAll(*codec.inner, data) : data;
}

void RawLoadDecoded(const BenchFile& file, Table& table) {
  const Bytes data = DecodeAll(*file.codec, ReadWhole(file.path.c_str()));
  // Copies the table from tableOffset of the innermost data.
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(file.tableOffset), table.size(), table.begin());
}

void RawSaveDecoded(const BenchFile& file, const Table& table) {
  const int locked = OpenReadWrite(file.path.c_str());
  Check(::flock(locked, LOCK_EX) == 0, "flock");
  struct statx status;
  Statx(locked, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MODE | STATX_UID | STATX_GID, status);
  Bytes old(status.stx_size);
  Check(::pread(locked, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()), "pread");
  // Each layer's decoded bytes, from the file inwards; then each encoded again around the
  // new bytes of the layer inside it.
  std::vector<Bytes> layers;
  layers.push_back(std::move(old));
  std::vector<const RawCodec*> codecs;
  for (const RawCodec* codec = file.codec; codec; codec = codec->inner) {
    codecs.push_back(codec);
    layers.push_back(codec->decode(layers.back()));
  }
  // The new table overwrites the innermost layer at tableOffset, which is the offset AddCompressed
  // found.
  std::copy(table.begin(), table.end(), layers.back().begin() + static_cast<std::ptrdiff_t>(file.tableOffset));
  // Encodes from the inside outward, each layer using its old bytes as the template. For the Mesen
  // 2 resume file, the new records first yield a new state, and that state yields a new zip file.
  for (std::size_t layer = codecs.size(); layer > 0; --layer)
    layers[layer - 1] = codecs[layer - 1]->encode(layers[layer - 1], layers[layer]);
  const Bytes& replacement = layers.front();

  std::string temporary = file.path + ".XXXXXX";
  // The temporary file sits in the same folder as the target, which the rename needs in order to
  // stay on one file system.
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  Check(descriptor >= 0, "mkostemp");
  // Gives the copy the old file's permission bits, including setuid, setgid and sticky.
  Check(::fchmod(descriptor, status.stx_mode & 07777) == 0, "fchmod");
  // flistxattr with a zero size returns the length of the attribute list. Requiring 0 means a file
  // with extended attributes throws instead of being replaced without them.
  Check(::flistxattr(locked, nullptr, 0) == 0, "flistxattr");
  Check(::posix_fallocate(descriptor, 0, static_cast<off_t>(replacement.size())) == 0, "posix_fallocate");
  Check(::pwrite(descriptor, replacement.data(), replacement.size(), 0) == static_cast<ssize_t>(replacement.size()),
        "pwrite");
  // The new contents are flushed before the rename, so the name never points at unwritten data.
  Check(::fsync(descriptor) == 0, "fsync");
  Check(::close(descriptor) == 0, "close");
  Check(::rename(temporary.c_str(), file.path.c_str()) == 0, "rename");
  const std::string folder = file.path.substr(0, file.path.rfind('/'));
  const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(folderDescriptor >= 0, "open the folder");
  // Flushing the folder makes the rename itself durable.
  Check(::fsync(folderDescriptor) == 0, "fsync the folder");
  Check(::close(folderDescriptor) == 0, "close the folder");
  // The lock is held on the old inode, and it is released only now, after the replacement.
  Check(::close(locked) == 0, "close");

  Table reloaded;
  RawLoadDecoded(file, reloaded);
}

}  // namespace bench
