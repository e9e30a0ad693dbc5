#pragma once
// Faults injected at a chosen write, flush, lock or rename of this process: the test
// program's own pwrite, fsync, flock, rename, open and flistxattr stand in front of the C
// library's, counting calls once armed.

#include <functional>
#include <string>
#include <vector>

namespace savestate::tests {

// Runs `action` just before the `n`th pwrite from now on (counting from 1), once.
void BeforeWrite(int n, std::function<void()> action);

// Makes the `n`th pwrite from now on report that it wrote nothing, writing nothing.
void WriteNothingAt(int n);

// Makes the `n`th pwrite from now on fail with `error`, writing nothing, as a full disk does.
void FailWriteAt(int n, int error);

// Makes the `n`th fsync from now on fail with EIO, once.
void FailSyncAt(int n);

// Makes every flock fail with `error` until disarmed.
void FailLocks(int error);

// Makes every rename fail with `error` until disarmed.
void FailRenames(int error);

// Acts as a file system without unnamed files (O_TMPFILE answers EOPNOTSUPP) and without
// extended attributes (ENOTSUP) until disarmed.
void ActAsBareFileSystem();

// Logs, until disarmed, each flush and each naming of a file: "flush file", "flush
// folder", "rename" (a rename over a name), "name" (a new name given to a file).
void LogFlushesAndNames(std::vector<std::string>& log);

// Disarms whatever is armed.
void ResetWriteFaults();

}  // namespace savestate::tests
