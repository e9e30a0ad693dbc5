#include "savestate/formats/Formats.h"

#include <algorithm>
#include <array>

#include "savestate/formats/AllFormats.h"

namespace savestate {

std::span<const Format> Formats() {
  // FCEUX before the classic layout, whose magic is a prefix of its own.
  static const std::array list{FceuxFormat,    ClassicFceFormat, RetroArchFormat,    QuickNesFormat, NestopiaFormat,
                               MednafenFormat, Mesen2Format,     Mesen2ResumeFormat, AresFormat,     ZlibDataFormat};
  return list;
}

const Format* ClaimingFormat(ByteSpan first) {
  const auto formats = Formats();
  const auto format = std::find_if(formats.begin(), formats.end(), [&](const Format& f) { return f.claims(first); });
  return format == formats.end() ? nullptr : &*format;
}

}  // namespace savestate
