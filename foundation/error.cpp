/*
 * Renders exceptions as text: the render() methods build it, escaping string arguments through
 * quote_argument(), and what() keeps the latest text in the object so that the pointer it returns
 * outlives the call.
 */
#include "foundation/error.h"

#include <cstdio>

namespace kav {

std::string quote_argument(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char buf[8];
          // The code is decimal, padded to three digits: byte 1 becomes \001 and byte 195 becomes
          // \195.
          std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

const char* Error::what() const noexcept {
  try {
    // render() allocates and may throw, which must not leave a noexcept function; the fixed text
    // below needs no memory.
    what_ = render();
  } catch (...) {
    return "kav::Error";
  }
  return what_.c_str();
}

std::string MessageError::render() const {
  return std::string(name_) + "(" + quote_argument(message_) + ")";
}

std::string AssertFailure::render() const {
  return "File \"" + std::string(file_) + "\", line " + std::to_string(line_) +
         ", characters 0-0: Assertion failed";
}

}  // namespace kav
