#pragma once
// All or nothing for writes into an existing file: what was there is kept in memory and
// written back when a write fails.

#include <functional>

namespace savestate {

// Runs `write`; when it throws anything (a Failure, memory running out), runs `restore`,
// which puts the file back as it was, then throws the first exception again, or a Failure
// telling that the restore failed too. Everything `restore` needs is made before the call,
// so that nothing can fail between the first write and this guard.
void WriteOrRestore(const std::function<void()>& write, const std::function<void()>& restore);

}  // namespace savestate
