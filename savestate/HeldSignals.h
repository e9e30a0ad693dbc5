#pragma once
// Keeps signals from cutting a save in half.

#include <signal.h>

#include <array>

namespace savestate {

// While alive, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait: one that arrives acts when the object
// goes, after the save has ended. SIGXFSZ is ignored meanwhile, so that a write past the
// file-size limit fails like any other write instead of ending the program.
class HeldSignals {
public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

private:
  std::array<struct sigaction, 5> saved_{};
};

}  // namespace savestate
