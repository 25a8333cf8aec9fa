// A program linked with libkav-static.o: it defines kav_error itself, as the
// static form of the library requires, and checks that failures reach it.
// The library's calls of sigaction are wrapped at link time, so that the
// order of the switches can be watched.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capi/kav.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {
int reports = 0;
std::string last_function, last_message;
std::vector<int> sigaction_calls;
}  // namespace

extern "C" int __real_sigaction(int sig, const struct sigaction* act, struct sigaction* old);
extern "C" int __wrap_sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  sigaction_calls.push_back(sig);
  return __real_sigaction(sig, act, old);
}

extern "C" void kav_error(const char* function_name, char* message) {
  ++reports;
  last_function = function_name;
  last_message = message ? message : "(null)";
}

int main() {
  int passed = 0, failed = 0;
  auto check = [&](bool ok, const char* what) {
    if (ok) {
      ++passed;
    } else {
      ++failed;
      std::fprintf(stderr, "failed: %s\n", what);
    }
  };
  kav_engine_startup();
  char* s = kav_term_to_string(kav_term_mk_var("x"));
  check(s != nullptr && std::strcmp(s, "x") == 0, "a term through the stubs");
  std::free(s);
  check(kav_head(kav_nil()) == nullptr, "head of nil fails");
  check(reports == 1 && last_function == "kav_head" && last_message == "Failure(\"hd\")",
        "the failure reached this program's kav_error");
  // Each switch: SIGILL, the sigstksz pair's 8192, SIGSEGV, SIGTRAP, SIGINT.
  const std::vector<int> one_switch = {SIGILL, 8192, SIGSEGV, SIGTRAP, SIGINT};
  sigaction_calls.clear();
  set_engine_handlers();
  check(sigaction_calls == one_switch, "the order of set_engine_handlers");
  sigaction_calls.clear();
  restore_lisp_handlers();
  check(sigaction_calls == one_switch, "the order of restore_lisp_handlers");
  sigaction_calls.clear();
  kav_flush();
  check(sigaction_calls.size() == 2 * one_switch.size(), "a stub switches there and back");
  // A SIGINT action that the host installs between calls survives the next
  // call: saved by its switch in, installed again by its switch out.
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  __real_sigaction(SIGINT, &mine, nullptr);
  kav_flush();
  struct sigaction now {};
  __real_sigaction(SIGINT, nullptr, &now);
  check(now.sa_handler == mine.sa_handler, "the host's SIGINT action is back after a call");
  check(lisp_sigint_handler.sa_handler == mine.sa_handler, "and saved in the host's record");
  protect = 0;
  sigaction_calls.clear();
  kav_flush();
  check(sigaction_calls.empty(), "with protect at 0 no switch calls sigaction");
  protect = 1;
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
