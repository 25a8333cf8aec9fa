#include "foundation/init.h"

#include "foundation/mpa.h"
#include "foundation/pretty.h"

namespace kav {

void init_foundation() {
  static bool done = false;
  if (done) return;
  done = true;
  Mpa::init();
  Pretty::init();
}

}  // namespace kav
