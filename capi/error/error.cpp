// Error reporting to the host: the host's error function, taken from the
// host's lisp_call_address, and kav_error, which calls it. This unit is left
// out of libkav-static, whose user defines kav_error itself.
#include <cstdio>

#include "capi/kav.h"

namespace {

using ErrorFunction = void (*)(const char*, char*);

ErrorFunction lisp_error_function_address = nullptr;

}  // namespace

extern "C" {

// Weak, so that a host without it can still load the library; it then has
// no error function to register.
__attribute__((weak)) void* lisp_call_address(int index);

void register_lisp_error_function(int index) {
  if (lisp_call_address == nullptr) return;
  lisp_error_function_address = reinterpret_cast<ErrorFunction>(lisp_call_address(index));
}

void kav_error(const char* function_name, char* message) {
  if (lisp_error_function_address != nullptr) {
    lisp_error_function_address(function_name, message);
    return;
  }
  // No host function yet: the failure must not pass unseen.
  std::fprintf(stderr, "%s: %s\n", function_name, message ? message : "(no message)");
}

}  // extern "C"
