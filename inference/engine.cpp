#include "inference/engine.h"

#include "foundation/init.h"
#include "inference/context.h"
#include "inference/nl.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/propset.h"

namespace kav {

void init_engine() {
  static bool done = false;
  if (done) return;
  done = true;
  init_foundation();
  // The theories in the order of their dependencies: arithmetic before bit
  // vectors and sets, combinatory logic last, as it reflects into the rest.
  Arith::init();
  Bitvector::init();
  Propset::init();
  Apply::init();
  // Nonlinear multiplication hooks into linear arithmetic.
  Nl::init();
  Context::init();
}

}  // namespace kav
