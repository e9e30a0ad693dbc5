#pragma once
// The number a text begins with, read the way the editor reads every field.
//
// Blanks (space, tab, line feed) are skipped wherever they stand. A decimal number is an
// optional sign, digits with at most one ".", and an optional exponent (E or D, either
// case). "&H" / "&O" read a whole hexadecimal / octal number: one that fits 16 bits is
// taken as signed 16-bit ("&HFFFF" is -1), one that fits 32 bits as signed 32-bit. A text
// that does not begin with a number has the value 0.

#include <string_view>

namespace savestate {

// The value of `text`, or +/-infinity for a number beyond the range of a double (or a
// hexadecimal/octal number beyond 32 bits, which counts as +infinity).
double ReadNumber(std::string_view text);

// ReadNumber, with an out-of-range number an overflow Failure instead of an infinity.
double TextValue(std::string_view text);

}  // namespace savestate
