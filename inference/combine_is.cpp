#include "inference/combine_is.h"

#include "foundation/exc.h"
#include "inference/g.h"
#include "inference/infsys.h"

namespace kav {
namespace Combine {
namespace Is {

namespace {

// The theories that take part in a run without an inference system of
// their own yet: nothing can be added to them.
[[noreturn]] void missing() { throw Exc::Incomplete(); }

}  // namespace

void initialize0(const E& e, const Partition& p) {
  Infsys::p = p.copy();
  U::initialize(e.u);
  La::initialize(e.la.copy());
}

void initialize(const Fact& fct, const E& e, const Partition& p) {
  G g = G::empty().copy();
  g.put(fct);
  Infsys::g = g;
  initialize0(e, p);
}

Config finalize(const E& e) {
  Config out{e, Infsys::p};
  out.e.u = U::finalize();
  out.e.la = La::finalize();
  return out;
}

void abstract(Th i, const Term& t) {
  if (i == Th::u) return U::abstract(t);
  if (i == Th::la) return La::abstract(t);
  missing();
}

void merge(Th i, const Fact::Equal& e) {
  if (i == Th::u) return U::merge(e);
  if (i == Th::la) return La::merge(e);
  missing();
}

void propagate(const Fact::Equal& e) {
  if (!U::current().is_empty()) U::propagate(e);
  La::propagate(e);
}

void dismerge(Th i, const Fact::Diseq& d) {
  if (i == Th::u) return U::dismerge(d);
  if (i == Th::la) return La::dismerge(d);
  missing();
}

void propagate_diseq(const Fact::Diseq& d) { La::propagate_diseq(d); }

void nonneg(const Fact::Nonneg& c) { La::nonneg(c); }
void pos(const Fact::Pos& c) { La::pos(c); }

Keep::Keep() : u_(U::s), u_protected_(U::protected_), la_(La::s) {}

Keep::~Keep() {
  U::s = u_;
  U::protected_ = u_protected_;
  La::s = la_;
}

}  // namespace Is
}  // namespace Combine
}  // namespace kav
