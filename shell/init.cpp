#include "shell/init.h"

#include "foundation/init.h"
#include "shell/istate.h"

namespace kav {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_foundation();
  Istate::init();
}

}  // namespace kav
