// The entry of the program kav.
#include <cstdio>
#include <cstdlib>

#include "foundation/formatter.h"
#include "foundation/sys.h"
#include "shell/init.h"
#include "shell/kav.h"
#include "shell/main/main.h"

int main(int argc, char** argv) {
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
