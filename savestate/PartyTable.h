#pragma once
// Where the party lives inside a savestate: nine records of 24 bytes each, of which
// only the first eight bytes are edited. Positions are 1-based, as the user and the
// load/save procedures count them; Offset() turns one into a 0-based file offset.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace savestate {

inline constexpr int SlotCount = 9;
inline constexpr int FirstPosition = 853;  // person byte of slot 0
inline constexpr int SlotStride = 24;

enum class SlotField { Person, Level, HP, Ki, Experience };

// The four fields the user edits as text, in the order a record stores them.
enum class TextField { Level, HP, Ki, Experience };
inline constexpr std::array<TextField, 4> TextFields{TextField::Level, TextField::HP, TextField::Ki,
                                                     TextField::Experience};
// The three 16-bit fields, in record order.
inline constexpr std::array<TextField, 3> WordFields{TextField::HP, TextField::Ki, TextField::Experience};

constexpr int RelativePosition(SlotField field) {
  switch (field) {
    case SlotField::Person: return 0;
    case SlotField::Level: return 1;
    case SlotField::HP: return 2;
    case SlotField::Ki: return 4;
    case SlotField::Experience: return 6;
  }
  return 0;
}

// The text fields follow the person in both enums, in the same order.
constexpr SlotField AsSlotField(TextField field) { return static_cast<SlotField>(static_cast<int>(field) + 1); }
static_assert(AsSlotField(TextField::Level) == SlotField::Level && AsSlotField(TextField::HP) == SlotField::HP &&
              AsSlotField(TextField::Ki) == SlotField::Ki &&
              AsSlotField(TextField::Experience) == SlotField::Experience);

// 1-based position of a field of slot k (0..8).
constexpr int Position(int slot, SlotField field) {
  return FirstPosition + SlotStride * slot + RelativePosition(field);
}
constexpr int Position(int slot, TextField field) { return Position(slot, AsSlotField(field)); }

constexpr std::int64_t Offset(int position) { return position - 1; }

// The table lies in the console's work RAM from $0300 on, whichever emulator keeps that
// RAM. A file with no savestate format the editor knows has it at FirstPosition.
inline constexpr std::size_t TableInRam = 0x300;

// The span of the file that holds every field: from slot 0's person byte to the last
// byte of slot 8's experience word.
inline constexpr int TableFirstPosition = FirstPosition;
inline constexpr int TableLastPosition = Position(SlotCount - 1, SlotField::Experience) + 1;
inline constexpr int TableSpan = TableLastPosition - TableFirstPosition + 1;

// Entry n of the person list stands for person code n; its text starts with n.
// clang-format off
inline constexpr std::array<std::string_view, 12> PersonList{
    "0-Nothing",  "1-Arlo",     "2-Bramble",     "3-Corvid",         "4-Dunmor",
    "5-Elsket",   "6-Fenwick",  "7-Gar Tol Vey", "8-Hollo-pi",       "9-A.V Arlo",
    "10-A.V Corvid", "11-A.V Merrow(?)"};
// clang-format on
inline constexpr int PersonCount = static_cast<int>(PersonList.size());

// Names used in messages and accessible names: "person", "HP", ...
std::string_view FieldName(SlotField field);
inline std::string_view FieldName(TextField field) { return FieldName(AsSlotField(field)); }
// The tab caption of a slot: "P1" for slot 0.
std::string SlotName(int slot);

}  // namespace savestate
