#pragma once
// Every format's definition, one file each, gathered into the list by Formats.cpp; and the
// formats that are only ever found inside another one.

#include "savestate/formats/Format.h"

namespace savestate {

extern const Format FceuxFormat;
extern const Format ClassicFceFormat;
extern const Format RetroArchFormat;
extern const Format QuickNesFormat;
extern const Format NestopiaFormat;
extern const Format MednafenFormat;
extern const Format MesenFormat;
extern const Format Mesen2Format;
extern const Format Mesen2ResumeFormat;
extern const Format AresFormat;
extern const Format PunesFormat;
extern const Format ZlibDataFormat;
extern const Format ZipArchiveFormat;
extern const Format OtherFileFormat;

// Why a file of another kind is refused: "it is a PNG image, not a savestate".
inline constexpr std::string_view NotASavestate = ", not a savestate";

// The classic FCE layout as a libretro core stores it: its sections must lead to the RAM.
RamPlace LocateFceState(ByteSpan state);
// The state of the Mesen 0.9 libretro core ("MST"), which has no screenshot.
RamPlace LocateMesenCoreState(ByteSpan state);

}  // namespace savestate
