#pragma once
// The folders where the emulators whose savestates the editor edits keep them, natively,
// from Flatpak and under the Steam Deck set-ups, for the open dialog's places.

#include <QList>
#include <QString>

namespace editor {

struct SavestatePlace {
  QString name;    // the emulator's, as the dialog shows it: "RetroArch (Flatpak)"
  QString path;    // the folder, without a trailing slash
  QString filter;  // the start of the dialog's filter for the emulator's files: "RetroArch savestates"
};

// The places whose folder exists in the home folder `home`, in a fixed order; nothing is
// created or stored.
QList<SavestatePlace> SavestatePlaces(const QString& home);

}  // namespace editor
