/*
 * Delays SIGINT, SIGTERM, SIGHUP and SIGQUIT while a HeldSignals object lives. The constructor
 * installs a handler that only records an arrival and ignores SIGXFSZ. The destructor restores
 * every saved action and then re-raises each recorded signal. saved_ holds one entry per held
 * signal plus a last one for SIGXFSZ.
 */
#include "savestate/HeldSignals.h"

#include <csignal>

namespace savestate {
namespace {

constexpr std::array<int, 4> Held{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Flags are shared by all instances and cleared by each constructor.
volatile std::sig_atomic_t arrived[Held.size()];

extern "C" void NoteArrival(int signal) {
  for (std::size_t i = 0; i < Held.size(); ++i)
    if (Held[i] == signal) arrived[i] = 1;
}

}  // namespace

HeldSignals::HeldSignals() {
  struct sigaction note {};
  note.sa_handler = NoteArrival;
  // Calls interrupted by a held signal resume rather than failing with EINTR.
  note.sa_flags = SA_RESTART;
  sigemptyset(&note.sa_mask);
  for (std::size_t i = 0; i < Held.size(); ++i) {
    arrived[i] = 0;
    sigaction(Held[i], &note, &saved_[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of killing the
  // process.
  sigaction(SIGXFSZ, &ignore, &saved_[Held.size()]);
}

HeldSignals::~HeldSignals() {
  sigaction(SIGXFSZ, &saved_[Held.size()], nullptr);
  for (std::size_t i = 0; i < Held.size(); ++i) {
    sigaction(Held[i], &saved_[i], nullptr);
    // Raised only after its own action is restored, so the signal takes its usual effect rather
    // than reaching NoteArrival again.
    if (arrived[i]) std::raise(Held[i]);  // now acts as it would have
  }
}

}  // namespace savestate
