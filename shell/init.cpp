#include "shell/init.h"

#include "inference/engine.h"
#include "sat/prop_sat.h"
#include "shell/help.h"
#include "shell/istate.h"
#include "shell/published.h"

namespace kav {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  // The engine's modules bottom-up, then the interactor state.
  init_engine();
  PropSat::init();
  Istate::init();
  Command::init();
  // The solver's callbacks, then the operations published by name, over
  // every module above.
  PropSat::init();
  Kav::publish();
}

}  // namespace kav
