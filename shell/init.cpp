#include "shell/init.h"

#include "foundation/init.h"
#include "shell/help.h"
#include "shell/istate.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/propset.h"

namespace kav {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_foundation();
  // The theories' tables and trace levels, then the interactor state.
  Arith::init();
  Bitvector::init();
  Propset::init();
  Apply::init();
  Istate::init();
  Command::init();
}

}  // namespace kav
