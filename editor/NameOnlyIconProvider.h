#pragma once
// Icons and type names for the open dialog's list, guessed from file names alone. Qt's
// own provider reads the start of each file to guess its type, which blocks for good on
// a FIFO or a file like /proc/kmsg; this one never opens a file.

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace editor {

class NameOnlyIconProvider : public QFileIconProvider {
public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

private:
  // The type a name suggests; FIFOs, sockets and devices are known from their status.
  QMimeType GuessedType(const QFileInfo& info) const;

  QMimeDatabase mimeTypes_;
};

}  // namespace editor
