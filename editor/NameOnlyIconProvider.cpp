/*
 * Supplies icons and type names from a file's status and its name's extension, looked up in one
 * MIME database through GuessedType.
 */
#include "editor/NameOnlyIconProvider.h"

#include <QFileInfo>

namespace editor {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  const QMimeType type = GuessedType(info);
  // Falls back from the type's own theme icon to its generic theme icon, then to the plain file
  // icon.
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon(File)));
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  if (info.isDir()) return QFileIconProvider::type(info);  // "Drive" or "Folder", from the status alone
  const QMimeType type = GuessedType(info);
  return type.comment().isEmpty() ? type.name() : type.comment();
}

QMimeType NameOnlyIconProvider::GuessedType(const QFileInfo& info) const {
  return mimeTypes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

}  // namespace editor
