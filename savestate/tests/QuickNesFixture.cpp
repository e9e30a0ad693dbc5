// The state of RetroArch's QuickNES core: one "NESS" group of tagged blocks ended by
// "gend", the console RAM in the block "LRAM". Synthetic, or the state the core itself
// wrote of the emulator round trips' test ROM, its RAM replaced.
#include <fstream>
#include <iterator>
#include <optional>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

constexpr std::uint32_t GroupSize = 0xFFFFFFFF;

void AppendBlock(Bytes& state, std::string_view tag, ByteView data) {
  Append(state, tag);
  Append32(state, static_cast<std::uint32_t>(data.size()));
  Append(state, data);
}

// The offset of the data of the one block tagged `tag` at the group's top level.
std::optional<std::size_t> BlockAt(ByteView state, std::string_view tag) {
  Cursor at(state);
  at.Expect("NESS", "the group's tag");
  Check(at.U32("the group's size") == GroupSize, "the group's size is not 0xFFFFFFFF");
  std::optional<std::size_t> found;
  for (;;) {
    const std::string name = at.Text(4, "a block's tag");
    const std::uint32_t size = at.U32("block " + name + "'s size");
    if (name == "gend") break;
    Check(size != GroupSize, "a group inside the state");
    if (name == tag) {
      Check(!found, "two " + name + " blocks");
      Check(size == 0x800, "block " + name + " holds " + std::to_string(size) + " bytes");
      found = at.At();
    }
    at.Take(size, "block " + name);
  }
  return found;
}

Bytes WithRam(Bytes state, const Bytes& ram) {
  const std::optional<std::size_t> at = BlockAt(state, "LRAM");
  Check(at.has_value(), "no LRAM block");
  std::copy(ram.begin(), ram.end(), state.begin() + static_cast<std::ptrdiff_t>(*at));
  return state;
}

}  // namespace

Bytes QuickNesCore(const Bytes& ram) {
  Bytes state;
  Append(state, "NESS");
  Append32(state, GroupSize);
  for (const auto& [tag, size] : {std::pair<std::string_view, std::size_t>{"TIME", 8},
                                  {"CPUR", 8},
                                  {"PPUR", 52},
                                  {"APUR", 72},
                                  {"CTRL", 12},
                                  {"MAPR", 8}})
    AppendBlock(state, tag, RandomBytes(size, static_cast<unsigned>(size) + 60));
  AppendBlock(state, "LRAM", ram);
  AppendBlock(state, "SPRT", RandomBytes(0x100, 61));
  AppendBlock(state, "NTAB", RandomBytes(0x800, 62));
  AppendBlock(state, "SRAM", Bytes(0x2000, 0));
  AppendBlock(state, "gend", {});
  return state;
}

Bytes RealQuickNesCore(const Bytes& ram) {
  static const Bytes written = [] {
    std::ifstream in(std::string(ORVO_FIXTURE_DATA) + "/quicknes-core.state.gz", std::ios::binary);
    Check(in.good(), "the QuickNES state of the test ROM cannot be read");
    return Inflate(Bytes(std::istreambuf_iterator<char>(in), {}), true);
  }();
  return WithRam(written, ram);
}

std::size_t RamInQuickNesCore(ByteView core) {
  const std::optional<std::size_t> at = BlockAt(core, "LRAM");
  Check(at.has_value(), "no LRAM block");
  return *at;
}

Decoded ReadQuickNes(const Bytes& file) { return {file, RamInQuickNesCore(file)}; }

}  // namespace savestate::tests
