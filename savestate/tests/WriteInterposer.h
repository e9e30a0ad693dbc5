#pragma once
// Faults injected at a chosen write, flush or lock of this process: the test program's own
// pwrite, fsync and flock stand in front of the C library's, counting calls once armed.

#include <functional>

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

// Disarms whatever is armed.
void ResetWriteFaults();

}  // namespace savestate::tests
