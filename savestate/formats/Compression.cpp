#include "savestate/formats/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <string_view>

#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

constexpr std::string_view GzipMagic{"\x1f\x8b", 2};

// Both ends of every stream here fit zlib's 32-bit counts: the formats bound them far below.
uInt Count(std::size_t size) {
  if (size > std::numeric_limits<uInt>::max()) throw Unreadable("whose compressed data is too large");
  return static_cast<uInt>(size);
}

void CheckMemory(int result) {
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
}

// Why zlib stopped reading a stream, given its message.
Unreadable Damaged(std::string_view message) {
  // zlib checks the checksum only once every byte has come out right.
  if (message == "incorrect data check" || message == "incorrect length check")
    return Unreadable("whose checksum does not match its data");
  return Unreadable("whose compressed data is damaged");
}

// One zlib state for inflating, ended with its owner.
struct Inflating {
  z_stream z{};
  explicit Inflating(int windowBits) {
    if (::inflateInit2(&z, windowBits) != Z_OK) throw std::bad_alloc();
  }
  ~Inflating() { ::inflateEnd(&z); }
  Inflating(const Inflating&) = delete;
  Inflating& operator=(const Inflating&) = delete;
};

// One zlib state for deflating at the default level, ended with its owner.
struct Deflating {
  z_stream z{};
  Deflating(int windowBits, int memoryLevel) {
    if (::deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~Deflating() { ::deflateEnd(&z); }
  Deflating(const Deflating&) = delete;
  Deflating& operator=(const Deflating&) = delete;

  // Appends `bytes` to `to` as one new stream.
  void Append(ByteSpan bytes, Bytes& to) {
    CheckMemory(::deflateReset(&z));
    const std::size_t at = to.size();
    to.resize(at + ::deflateBound(&z, Count(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = Count(bytes.size());
    z.next_out = to.data() + at;
    z.avail_out = Count(to.size() - at);
    const int result = ::deflate(&z, Z_FINISH);
    to.resize(at + z.total_out);
    if (result != Z_STREAM_END) throw std::bad_alloc();  // with deflateBound's room, only memory can run out
  }
};

// The smallest power of two, as its exponent, that is at least `size`.
int BitsFor(std::size_t size) { return static_cast<int>(std::bit_width(std::max<std::size_t>(size, 1) - 1)); }

// What inflating a gzip file's members gave.
struct GzipRun {
  Bytes data;
  std::size_t headerSize = 0;  // of the first member
  std::size_t end = 0;         // where the last member ends
  bool whole = false;          // every member whole and checked, within `most` bytes
  std::string_view message;    // zlib's own, a static text, when it stopped at a fault
};

// Inflates the members of `file` one after another as gzread does, into at most `most` bytes.
GzipRun RunGzip(ByteSpan file, std::size_t most) {
  GzipRun run;
  Inflating inflating(16 + MAX_WBITS);
  z_stream& z = inflating.z;
  z.next_in = const_cast<Bytef*>(file.data());
  z.avail_in = Count(file.size());
  // Asked to stop at a block, inflate returns right after the first member's header.
  Bytef none = 0;
  z.next_out = &none;
  int result = ::inflate(&z, Z_BLOCK);
  const bool headed = result == Z_OK && (z.data_type & 128) != 0;
  if (headed) run.headerSize = z.total_in;
  std::size_t produced = 0;
  const std::size_t first = std::min(most, std::max<std::size_t>(4096, file.size() * 4));
  while (headed) {
    if (produced == run.data.size()) {
      if (produced == most) break;
      run.data.resize(std::min(most, std::max(first, produced * 2)));
    }
    z.next_out = run.data.data() + produced;
    z.avail_out = Count(run.data.size() - produced);
    result = ::inflate(&z, Z_NO_FLUSH);
    produced = run.data.size() - z.avail_out;
    if (result == Z_STREAM_END) {
      run.end = file.size() - z.avail_in;
      if (!StartsWith(file.subspan(run.end), GzipMagic)) {
        run.whole = true;
        break;
      }
      result = ::inflateReset(&z);
    }
    if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_out == 0)) break;
  }
  CheckMemory(result);
  run.data.resize(produced);
  if (z.msg) run.message = z.msg;
  return run;
}

// Inflates `z`'s input into scratch space until it is used up, the stream ends or fails.
int InflateThrough(z_stream& z) {
  std::array<Bytef, 4096> scratch;
  int result = Z_OK;
  // A full output buffer may hold back input that was read but not yet decoded.
  while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
    z.next_out = scratch.data();
    z.avail_out = Count(scratch.size());
    result = ::inflate(&z, Z_NO_FLUSH);
  }
  return result;
}

}  // namespace

struct Inflater::State : Inflating {
  explicit State(Framing framing) : Inflating(framing == Framing::Raw ? -MAX_WBITS : MAX_WBITS) {}
};

Inflater::Inflater(Framing framing) : state_(std::make_unique<State>(framing)) {}

Inflater::~Inflater() = default;

void Inflater::Into(ByteSpan stream, std::span<std::uint8_t> out) {
  z_stream& z = state_->z;
  CheckMemory(::inflateReset(&z));
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = Count(stream.size());
  z.next_out = out.data();
  z.avail_out = Count(out.size());
  const int result = ::inflate(&z, Z_FINISH);
  CheckMemory(result);
  if (result != Z_STREAM_END || z.avail_out != 0) throw Damaged(z.msg ? z.msg : "");
}

// A window and a hash table no larger than the streams need; zlib's defaults for larger ones.
struct Deflater::State : Deflating {
  explicit State(std::size_t most)
      : Deflating(std::clamp(BitsFor(most), 9, MAX_WBITS), std::clamp(BitsFor(most) - 6, 1, 8)) {}
};

Deflater::Deflater(std::size_t most) : state_(std::make_unique<State>(most)) {}

Deflater::~Deflater() = default;

void Deflater::Append(ByteSpan bytes, Bytes& to) { state_->Append(bytes, to); }

Bytes Inflate(ByteSpan stream, std::size_t size, Framing framing) {
  if (size / MostPacked > stream.size()) throw Unreadable("whose compressed data is damaged");
  Bytes bytes(size);
  Inflater(framing).Into(stream, bytes);
  return bytes;
}

Bytes Deflate(ByteSpan bytes) {
  Bytes stream;
  Deflater(bytes.size()).Append(bytes, stream);
  return stream;
}

bool BeginsZlibStream(ByteSpan start) {
  constexpr std::uint8_t PresetDictionary = 0x20;  // in the header's second byte
  constexpr std::size_t HeaderSize = 2;
  constexpr std::size_t DictionaryIdSize = 4;
  constexpr std::size_t CheckSize = 4;
  if (start.size() < HeaderSize) return false;
  const bool presetDictionary = (start[1] & PresetDictionary) != 0;
  const std::size_t header = presetDictionary ? HeaderSize + DictionaryIdSize : HeaderSize;

  Inflating inflating(MAX_WBITS);
  z_stream& z = inflating.z;
  z.next_in = const_cast<Bytef*>(start.data());
  z.avail_in = Count(start.size());
  int result = InflateThrough(z);
  if (result == Z_NEED_DICT) {
    // Without the dictionary the checksum cannot be checked, but the deflate data can.
    static const std::array<Bytef, 1u << MAX_WBITS> zeros{};
    result = ::inflateReset2(&z, -MAX_WBITS);
    if (result == Z_OK) result = ::inflateSetDictionary(&z, zeros.data(), Count(zeros.size()));
    if (result == Z_OK) result = InflateThrough(z);
    // The deflate data ends here only when the checksum follows and nothing else.
    if (result == Z_STREAM_END && z.avail_in != CheckSize) result = Z_DATA_ERROR;
  }
  CheckMemory(result);
  // A header alone has not begun any data yet.
  return result == Z_STREAM_END || ((result == Z_OK || result == Z_BUF_ERROR) && start.size() > header);
}

GzipFile ReadGzip(ByteSpan file, std::size_t most) {
  GzipRun run = RunGzip(file, most + 1);
  if (run.data.size() > most) throw Unreadable("whose data is larger than any savestate holds");
  if (!run.whole) throw Damaged(run.message);
  auto frame = std::make_shared<GzipFrame>();
  frame->header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(run.headerSize));
  frame->trailing.assign(file.begin() + static_cast<std::ptrdiff_t>(run.end), file.end());
  return {std::move(run.data), std::move(frame)};
}

Bytes GzipStart(ByteSpan file, std::size_t most) { return RunGzip(file, most).data; }

Bytes WriteGzip(const GzipFrame& frame, ByteSpan data) {
  // Raw deflate between the header as it was and a trailer of the new data's checksum and length.
  Bytes bytes = frame.header;
  Deflating(-MAX_WBITS, 8).Append(data, bytes);
  const uLong crc = ::crc32(::crc32(0, nullptr, 0), data.data(), Count(data.size()));
  bytes.resize(bytes.size() + 8);
  PutLittleEndian32(bytes, bytes.size() - 8, static_cast<std::uint32_t>(crc));
  PutLittleEndian32(bytes, bytes.size() - 4, static_cast<std::uint32_t>(data.size()));
  bytes.insert(bytes.end(), frame.trailing.begin(), frame.trailing.end());
  return bytes;
}

}  // namespace savestate
