#include "editor/SavestatePlaces.h"

#include <QDir>
#include <QFileInfo>

namespace editor {
namespace {

struct KnownFolder {
  const char* name;
  const char* pathInHome;
  const char* filter;
  bool sortedByCore;  // RetroArch's: with sorting on, one subfolder per core
};

constexpr const char* RetroArchFilter = "RetroArch savestates";

constexpr KnownFolder KnownFolders[] = {
    {"FCEUX", ".fceux/fcs", "FCE Ultra Savestates", false},
    {"RetroArch", ".config/retroarch/states", RetroArchFilter, true},
    {"RetroArch (Flatpak)", ".var/app/org.libretro.RetroArch/config/retroarch/states", RetroArchFilter, true},
    {"Nestopia UE", ".local/share/nestopia/state", "Nestopia savestates", false},
    {"Nestopia UE (Flatpak)", ".var/app/ca._0ldsk00l.Nestopia/data/nestopia/state", "Nestopia savestates", false},
    {"Mednafen", ".mednafen/mcs", "Mednafen savestates", false},
    {"Mesen", ".config/mesen/SaveStates", "Mesen savestates", false},
    {"Mesen 2", ".config/Mesen2/SaveStates", "Mesen 2 savestates", false},
    // The resume files, which its start screen loads by default.
    {"Mesen 2 (resume)", ".config/Mesen2/RecentGames", "Mesen 2 savestates", false},
    {"puNES", ".local/share/puNES/save", "puNES savestates", false},
    // EmuDeck links its folder to the Flatpak RetroArch's; RetroDECK's RetroArch saves here.
    {"EmuDeck (RetroArch)", "Emulation/saves/retroarch/states", RetroArchFilter, true},
    {"RetroDECK", "retrodeck/states", RetroArchFilter, true},
};

// The subfolders RetroArch names after the NES cores whose states the editor reads.
constexpr const char* RetroArchCores[] = {"FCEUmm", "Mesen", "Nestopia", "QuickNES"};

}  // namespace

QList<SavestatePlace> SavestatePlaces(const QString& home) {
  QList<SavestatePlace> places;
  const auto addIfFolder = [&](const QString& name, const QString& path, const char* filter) {
    if (QFileInfo(path).isDir()) places.append({name, QDir::cleanPath(path), QString::fromLatin1(filter)});
  };
  for (const KnownFolder& known : KnownFolders) {
    const QString path = home + u'/' + QLatin1StringView(known.pathInHome);
    const QString name = QString::fromUtf8(known.name);
    addIfFolder(name, path, known.filter);
    if (!known.sortedByCore) continue;
    for (const char* core : RetroArchCores)
      addIfFolder(name + QStringLiteral(" – ") + QLatin1StringView(core), path + u'/' + QLatin1StringView(core),
                  known.filter);
  }
  return places;
}

}  // namespace editor
