// The messages by which the C interface reports an exception to its host.
//
// The form differs from the command loops' rendering: the exception's name
// (qualified by its module for the engine's own, bare for the basic kinds),
// then, when it carries arguments, "(", the arguments separated by ", ",
// ")", where an integer is written in decimal, a string between double
// quotes with its bytes as they are, and any other value as "_". At most 255
// characters are kept.
#pragma once

#include <exception>
#include <string>

namespace kav::Capi {

// The message of an exception, cut to 255 characters.
std::string format_engine_exception(const std::exception_ptr& e);

// Hands the message of e to the host's error function (kav_error) under the
// name of the exported function that failed, then frees it.
void report(const char* name, const std::exception_ptr& e);

}  // namespace kav::Capi
