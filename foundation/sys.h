// Interrupts and system errors.
//
// SIGINT does not end the process while interrupt catching is on: the handler
// only records that an interrupt is pending, and the next check point
// (check_break, called by the command loops, by blocking reads and inside
// long engine work) raises Sys::Break there. A blocking read returns early
// with EINTR because the handler is installed without SA_RESTART.
//
// The engine's check points sit in every loop whose length depends on the
// input: the SAT search (each decision and conflict), the combination loop
// (each fact and each propagated equality), the simplex and the searches of
// linear arithmetic, the work lists of the theory solvers and canonizers, the
// cone of influence, and the parser (each token, each step of folding an
// operator chain). A check point is only placed where an exception may
// already pass (an inconsistency, a budget running out), so an interrupt
// leaves the engine as such an exception does: the running step's copies are
// dropped and the contexts are untouched.
#pragma once

#include <csignal>
#include <string>

#include "foundation/error.h"

namespace kav::Sys {

// The interrupt, raised at the first check point after SIGINT.
class Break : public NamedError {
 public:
  Break() : NamedError("Sys.Break") {}
};

// A failure of the operating system, such as a file that cannot be opened;
// the message names the object and the reason ("f.kav: No such file or
// directory").
class SysError : public MessageError {
 public:
  explicit SysError(std::string message) : MessageError("Sys_error", std::move(message)) {}
};

// Switches interrupt catching on (SIGINT records a pending interrupt) or off
// (SIGINT gets its default action again). Throws SysError when the handler
// cannot be installed.
void catch_break(bool on);

// True when an interrupt arrived and has not yet been raised.
bool break_pending();

namespace detail {
// Set by the SIGINT handler, cleared when the interrupt is raised.
extern volatile std::sig_atomic_t break_flag;
// Clears the flag and throws Break.
[[noreturn]] void raise_break();
}  // namespace detail

// Raises Break when an interrupt is pending, and clears it; otherwise does
// nothing. One load of a flag, so that inner loops can afford it.
inline void check_break() {
  if (detail::break_flag) [[unlikely]]
    detail::raise_break();
}

// Throws SysError with "<what>: <strerror(errnum)>".
[[noreturn]] void raise_errno(const std::string& what, int errnum);

}  // namespace kav::Sys
