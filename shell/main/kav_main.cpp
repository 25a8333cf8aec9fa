// The entry of the program kav.
#include <cstdio>
#include <cstdlib>

#include "foundation/formatter.h"
#include "foundation/sys.h"
#include "sat/sat_api.h"
#include "shell/init.h"
#include "shell/kav.h"
#include "shell/main/main.h"

int main(int argc, char** argv) {
  // In the program, a fatal condition of the satisfiability solver ends the
  // process with its message; a host of the library gets an exception instead.
  sat_exit_on_fatal = true;
  try {
    kav::init();
    kav::Sys::catch_break(true);
    kav::Main::main(argc, argv);
  } catch (...) {
    kav::Formatter::std_formatter().flush();
    std::fprintf(stderr, "Uncaught exception: %s\n",
                 kav::Kav::render(std::current_exception()).c_str());
    return 2;
  }
}
