#include "TestRom.h"

#include <algorithm>
#include <stdexcept>

namespace savestate::tests::emulators {
namespace {

constexpr std::uint16_t PrgBase = 0x8000;
constexpr std::size_t PrgSize = 0x4000;
constexpr std::size_t ChrSize = 0x2000;

// The pattern byte of page p, offset x: x EOR the page's key.
constexpr std::array<std::uint8_t, 8> PageKeys{0x00, 0x3C, 0x5A, 0x96, 0xC3, 0x69, 0xA5, 0xF0};

// A minimal 6502 assembler: bytes at $8000 on, with backward branches to labels.
class Program {
public:
  std::uint16_t Here() const { return static_cast<std::uint16_t>(PrgBase + code_.size()); }
  void Op(std::uint8_t opcode) { code_.push_back(opcode); }
  void Op(std::uint8_t opcode, std::uint8_t operand) { code_.insert(code_.end(), {opcode, operand}); }
  void OpAbs(std::uint8_t opcode, std::uint16_t address) {
    code_.insert(code_.end(), {opcode, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)});
  }
  // A relative branch back to `target`.
  void Branch(std::uint8_t opcode, std::uint16_t target) {
    const int distance = target - (Here() + 2);
    if (distance < -128) throw std::logic_error("branch out of range");
    Op(opcode, static_cast<std::uint8_t>(distance));
  }
  const Bytes& Code() const { return code_; }

private:
  Bytes code_;
};

// clang-format off
enum Opcode : std::uint8_t {
  SEI = 0x78, CLD = 0xD8, LDX_IMM = 0xA2, TXS = 0x9A, LDA_IMM = 0xA9, STA_ABS = 0x8D,
  TXA = 0x8A, EOR_IMM = 0x49, STA_ABSX = 0x9D, LDA_ABSX = 0xBD, INX = 0xE8, CPX_IMM = 0xE0,
  BNE = 0xD0, JMP_ABS = 0x4C, RTI = 0x40,
};
// clang-format on

// Copies `count` bytes from `from`,X to `to`,X: LDX #0; loop: LDA from,X; STA to,X; INX; CPX; BNE.
void EmitCopy(Program& program, std::uint16_t from, std::uint16_t to, std::uint8_t count) {
  program.Op(LDX_IMM, 0);
  const std::uint16_t loop = program.Here();
  program.OpAbs(LDA_ABSX, from);
  program.OpAbs(STA_ABSX, to);
  program.Op(INX);
  program.Op(CPX_IMM, count);
  program.Branch(BNE, loop);
}

}  // namespace

Bytes RomTable() {
  Bytes table(TableBytes);
  for (int slot = 0; slot < SlotCount; ++slot) {
    std::uint8_t* record = &table[static_cast<std::size_t>(slot * SlotStride)];
    const auto word = [&](int at, unsigned value) {
      record[at] = static_cast<std::uint8_t>(value);
      record[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    record[0] = static_cast<std::uint8_t>(slot + 1);       // persons 1..9
    record[1] = static_cast<std::uint8_t>(7 + slot * 11);  // level
    word(2, 120u + static_cast<unsigned>(slot) * 37u);     // HP
    word(4, 45u + static_cast<unsigned>(slot) * 29u);      // Ki
    word(6, 1500u + static_cast<unsigned>(slot) * 4321u);  // experience
    for (int i = 8; i < SlotStride; ++i) record[i] = static_cast<std::uint8_t>(0xB0 + slot * 16 + i);
  }
  return table;
}

Bytes ExpectedRam() {
  Bytes ram(ConsoleRamSize);
  for (std::size_t address = 0; address < ram.size(); ++address)
    ram[address] = static_cast<std::uint8_t>((address & 0xFF) ^ PageKeys[address >> 8]);
  std::copy(Markers.begin(), Markers.end(), ram.begin() + MarkerAddress);
  const Bytes table = RomTable();
  std::copy(table.begin(), table.end(), ram.begin() + TableAddress);
  std::copy(table.begin(), table.end(), ram.begin() + MirrorAddress);
  return ram;
}

bool GameRan(const Bytes& ram) {
  return ram.size() == ConsoleRamSize && std::equal(Markers.begin(), Markers.end(), ram.begin() + MarkerAddress) &&
         std::equal(ram.begin() + TableAddress, ram.begin() + TableAddress + TableBytes, ram.begin() + MirrorAddress);
}

Bytes TestRom() {
  Program program;
  program.Op(SEI);
  program.Op(CLD);
  program.Op(LDX_IMM, 0xFF);
  program.Op(TXS);
  program.Op(LDA_IMM, 0x00);
  program.OpAbs(STA_ABS, 0x2000);  // no NMI
  program.OpAbs(STA_ABS, 0x2001);  // no rendering
  program.OpAbs(STA_ABS, 0x4010);  // no DMC IRQ
  program.Op(LDA_IMM, 0x40);
  program.OpAbs(STA_ABS, 0x4017);  // no frame IRQ
  // The pattern over all eight pages.
  program.Op(LDX_IMM, 0);
  const std::uint16_t fill = program.Here();
  for (std::size_t page = 0; page < PageKeys.size(); ++page) {
    program.Op(TXA);
    program.Op(EOR_IMM, PageKeys[page]);
    program.OpAbs(STA_ABSX, static_cast<std::uint16_t>(page << 8));
  }
  program.Op(INX);
  program.Branch(BNE, fill);

  // Data follows the code; its address is known once the code's length is. Two passes.
  // The table, one pass of the mirror, and only then the markers: a state that holds them
  // holds the whole image. Then the mirror forever.
  const auto emitRest = [](Program& p, std::uint16_t markers, std::uint16_t table) {
    EmitCopy(p, table, TableAddress, TableBytes);
    EmitCopy(p, TableAddress, MirrorAddress, TableBytes);
    EmitCopy(p, markers, MarkerAddress, Markers.size());
    const std::uint16_t forever = p.Here();
    EmitCopy(p, TableAddress, MirrorAddress, TableBytes);
    p.OpAbs(JMP_ABS, forever);
  };
  Program probe = program;
  emitRest(probe, 0, 0);
  const std::uint16_t markersAt = probe.Here();
  const auto tableAt = static_cast<std::uint16_t>(markersAt + Markers.size());
  emitRest(program, markersAt, tableAt);

  Bytes prg = program.Code();
  prg.insert(prg.end(), Markers.begin(), Markers.end());
  const Bytes table = RomTable();
  prg.insert(prg.end(), table.begin(), table.end());
  const std::uint16_t interrupt = static_cast<std::uint16_t>(PrgBase + prg.size());
  prg.push_back(RTI);
  prg.resize(PrgSize, 0xFF);
  // The vectors: NMI, RESET, IRQ/BRK at $FFFA (the 16 KiB are mirrored at $C000).
  const auto vector = [&](std::size_t at, std::uint16_t address) {
    prg[at] = static_cast<std::uint8_t>(address);
    prg[at + 1] = static_cast<std::uint8_t>(address >> 8);
  };
  vector(PrgSize - 6, interrupt);
  vector(PrgSize - 4, PrgBase);
  vector(PrgSize - 2, interrupt);

  // iNES: one 16 KiB PRG bank, one 8 KiB CHR bank (all zeros), mapper 0, horizontal mirroring.
  constexpr std::array<std::uint8_t, 16> header{'N', 'E', 'S', 0x1A, 1, 1};
  Bytes rom(header.size() + PrgSize + ChrSize, 0);
  std::copy(header.begin(), header.end(), rom.begin());
  std::copy(prg.begin(), prg.end(), rom.begin() + header.size());
  return rom;
}

}  // namespace savestate::tests::emulators
