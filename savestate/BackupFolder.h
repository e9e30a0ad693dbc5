#pragma once
// Where the editor keeps its backups, by the XDG base directory rules.

#include <string>

namespace savestate {

// "$XDG_DATA_HOME/orvo3-editor/backups", or "$HOME/.local/share/orvo3-editor/backups" when
// XDG_DATA_HOME is unset, empty or relative (the rules say to ignore a relative one). Empty
// when no absolute home folder is known either.
std::string BackupFolder();

}  // namespace savestate
