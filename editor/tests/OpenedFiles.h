#pragma once
// Watches which files the test process opens inside one folder. This test program's own
// open() and open64() stand in front of the C library's: while a watch is on, each open
// of something in the folder other than a folder is recorded and refused, so that a FIFO
// or a file whose read would block can never stall the test.

#include <QStringList>
#include <string>

namespace editor::tests {

class OpenedFiles {
public:
  explicit OpenedFiles(const std::string& folder);
  ~OpenedFiles();
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  // The paths opened so far, in order.
  QStringList paths() const;
};

}  // namespace editor::tests
