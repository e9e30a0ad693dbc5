#pragma once
// Faults injected at a chosen write of this process: the test program's own pwrite stands
// in front of the C library's, counting calls once armed.

#include <functional>

namespace savestate::tests {

// Runs `action` just before the `n`th pwrite from now on (counting from 1), once.
void BeforeWrite(int n, std::function<void()> action);

// Makes the `n`th pwrite from now on report that it wrote nothing, writing nothing.
void WriteNothingAt(int n);

// Disarms whatever is armed.
void ResetWriteFaults();

}  // namespace savestate::tests
