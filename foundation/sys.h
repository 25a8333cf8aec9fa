// Interrupts and system errors.
//
// SIGINT does not end the process while interrupt catching is on: the handler
// only records that an interrupt is pending, and the next check point
// (check_break, called by the command loops, by blocking reads and inside
// long engine work) raises Sys::Break there. A blocking read returns early
// with EINTR because the handler is installed without SA_RESTART.
#pragma once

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

// Raises Break when an interrupt is pending, and clears it; otherwise does
// nothing. Cheap enough for inner loops.
void check_break();

// Throws SysError with "<what>: <strerror(errnum)>".
[[noreturn]] void raise_errno(const std::string& what, int errnum);

}  // namespace kav::Sys
