#include "foundation/sys.h"

#include <csignal>
#include <cstring>

namespace kav::Sys {

namespace detail {

volatile std::sig_atomic_t break_flag = 0;

void raise_break() {
  break_flag = 0;
  throw Break();
}

}  // namespace detail

namespace {

extern "C" void on_sigint(int) { detail::break_flag = 1; }

}  // namespace

void catch_break(bool on) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on ? on_sigint : SIG_DFL;
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read must come back to check
  if (sigaction(SIGINT, &sa, nullptr) != 0) raise_errno("sigaction", errno);
}

bool break_pending() { return detail::break_flag != 0; }

void raise_errno(const std::string& what, int errnum) {
  throw SysError(what + ": " + std::strerror(errnum));
}

}  // namespace kav::Sys
