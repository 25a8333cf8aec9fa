#include "foundation/init.h"

#include "foundation/atom.h"
#include "foundation/mpa.h"
#include "foundation/pretty.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/trace.h"

namespace kav {

void init_foundation() {
  static bool done = false;
  if (done) return;
  done = true;
  // Bottom-up: numbers, printing, tracing, then symbols, terms and atoms,
  // each of which registers its reset after the previous one's.
  Mpa::init();
  Pretty::init();
  Trace::init();
  Sym::init();
  Term::init();
  Atom::init();
}

}  // namespace kav
