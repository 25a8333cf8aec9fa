// The toplevel's use of the terminal: its description in the terminfo
// database, apart from the engine's headers, whose names the curses macros
// would clash with.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>

namespace {

bool usable(const char* cap) { return cap != nullptr && cap != reinterpret_cast<char*>(-1); }

}  // namespace

std::string kavtop_bold(const std::string& text) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return text;
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return text;
  const char* bold = tigetstr(const_cast<char*>("bold"));
  const char* normal = tigetstr(const_cast<char*>("sgr0"));
  if (!usable(bold) || !usable(normal)) return text;
  return std::string(bold) + text + normal;
}
