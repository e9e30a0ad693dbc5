#include "savestate/formats/Formats.h"

#include <algorithm>
#include <array>

#include "savestate/formats/AllFormats.h"

namespace savestate {

std::span<const Format> Formats() {
  // FCEUX before the classic layout, whose magic is a prefix of its own; the savestates before
  // the files of other kinds, so that a savestate stored as a zip is claimed as such.
  static const std::array list{FceuxFormat,    ClassicFceFormat, RetroArchFormat,  QuickNesFormat,     NestopiaFormat,
                               MednafenFormat, MesenFormat,      Mesen2Format,     Mesen2ResumeFormat, AresFormat,
                               PunesFormat,    ZlibDataFormat,   ZipArchiveFormat, OtherFileFormat};
  return list;
}

namespace {

const Format* FirstClaiming(ByteSpan first) {
  const auto formats = Formats();
  const auto format = std::find_if(formats.begin(), formats.end(), [&](const Format& f) { return f.claims(first); });
  return format == formats.end() ? nullptr : &*format;
}

}  // namespace

const Format* ClaimingFormat(ByteSpan first) {
  const Format* format = FirstClaiming(first);
  if (format || first.size() >= ClaimSize) return format;
  return FirstClaiming(PaddedFirstBytes(first));
}

std::string WhatItIs(const Format& claimant, const Unreadable& why) {
  const std::string_view description = why.description().empty() ? claimant.description : why.description();
  const std::string_view reason = why.what();
  return "it is " + std::string(description) + (reason.starts_with(',') ? "" : " ") + std::string(reason);
}

std::array<std::uint8_t, ClaimSize> PaddedFirstBytes(ByteSpan file) {
  std::array<std::uint8_t, ClaimSize> first{};
  std::copy_n(file.begin(), std::min(file.size(), ClaimSize), first.begin());
  return first;
}

}  // namespace savestate
