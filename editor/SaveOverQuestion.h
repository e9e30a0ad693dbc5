#pragma once
// The question a save asks when the file's party has changed since it was loaded (another
// program, such as the emulator, saved newer progress into it).

#include <QString>

class QWidget;

namespace editor {

// "\"x.fc0\" has changed since it was loaded: ..." with &Save (Alt+S) and Cancel, Cancel the
// default. True when the user chose Save.
bool AskToSaveOver(QWidget* parent, const QString& fileName);

}  // namespace editor
