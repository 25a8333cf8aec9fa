#include "foundation/init.h"

#include "foundation/mpa.h"
#include "foundation/pretty.h"
#include "foundation/trace.h"

namespace kav {

void init_foundation() {
  static bool done = false;
  if (done) return;
  done = true;
  // Bottom-up: numbers, printing, then tracing, which registers a reset.
  Mpa::init();
  Pretty::init();
  Trace::init();
}

}  // namespace kav
