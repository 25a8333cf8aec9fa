// A program linked with libkav-static.o: it defines kav_error itself, as the
// static form of the library requires, and checks that failures reach it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capi/kav.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {
int reports = 0;
std::string last_function, last_message;
}  // namespace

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
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
