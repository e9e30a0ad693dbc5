#pragma once
// All or nothing for writes into an existing file: what was there is kept in memory and
// written back when a write fails.

#include <functional>

namespace savestate {

// Runs `write`; when it throws a Failure, runs `restore`, which puts the file back as it
// was, then throws the first failure, its message telling when the restore failed too.
void WriteOrRestore(const std::function<void()>& write, const std::function<void()>& restore);

}  // namespace savestate
