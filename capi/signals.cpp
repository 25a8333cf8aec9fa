// Signal-handler switching around every call into the engine.
//
// The host and the engine each keep their own actions for SIGILL, SIGSEGV,
// SIGTRAP and SIGINT. Entering the engine installs the engine's saved
// actions and saves the host's; leaving installs the host's again and saves
// the engine's, so that an action either side installs in its own time is
// found again at its next turn. The sigstksz pair takes part in the calls
// with the number 8192, which is no signal: sigaction fails and the pair
// stays empty. Results of sigaction are ignored: a failing call changes
// neither the records nor the action.
#include <signal.h>

#include "capi/kav.h"

extern "C" {

int protect = 1;

struct sigaction lisp_sigill_handler, engine_sigill_handler;
struct sigaction lisp_sigstksz_handler, engine_sigstksz_handler;
struct sigaction lisp_sigsegv_handler, engine_sigsegv_handler;
struct sigaction lisp_sigtrap_handler, engine_sigtrap_handler;
struct sigaction lisp_sigint_handler, engine_sigint_handler;

}  // extern "C"

namespace {

constexpr int kSigstksz = 8192;

struct Pair {
  int signal;
  struct sigaction* lisp;
  struct sigaction* engine;
};

// In the order of the calls.
const Pair pairs[] = {
    {SIGILL, &lisp_sigill_handler, &engine_sigill_handler},
    {kSigstksz, &lisp_sigstksz_handler, &engine_sigstksz_handler},
    {SIGSEGV, &lisp_sigsegv_handler, &engine_sigsegv_handler},
    {SIGTRAP, &lisp_sigtrap_handler, &engine_sigtrap_handler},
    {SIGINT, &lisp_sigint_handler, &engine_sigint_handler},
};

// sigaction writes the old action only when the call succeeds; keep the
// record as it was otherwise.
void swap_in(int sig, const struct sigaction* install, struct sigaction* save) {
  struct sigaction old;
  if (sigaction(sig, install, &old) == 0) *save = old;
}

}  // namespace

extern "C" {

void set_engine_handlers(void) {
  if (!protect) return;
  for (const Pair& p : pairs) swap_in(p.signal, p.engine, p.lisp);
}

void restore_lisp_handlers(void) {
  if (!protect) return;
  for (const Pair& p : pairs) swap_in(p.signal, p.lisp, p.engine);
}

}  // extern "C"
