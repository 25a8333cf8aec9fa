/*
 * Routes each step of the combination loop to the theories' own inference systems, which keep
 * their state in shared static cells. A run goes through initialize or initialize0, then the
 * loop's calls to abstract, merge, dismerge, nonneg, pos and the two propagate functions, then
 * finalize, which reads the cells back. Operations taking a Th pick one system and throw
 * InvalidArgument when none matches, while the propagate functions visit several in turn. Keep
 * must be built before initialization and outlive finalize, since its destructor overwrites the
 * cells.
 */
#include "inference/combine_is.h"

#include "foundation/exc.h"
#include "inference/arr.h"
#include "inference/bv.h"
#include "inference/cop.h"
#include "inference/g.h"
#include "inference/infsys.h"
#include "inference/l.h"
#include "inference/nl.h"
#include "inference/p.h"
#include "inference/pset.h"

namespace kav {
namespace Combine {
namespace Is {

namespace {

// The combinatory-logic system is traced: its wrapper is an object, built
// once (it reads Infsys::tracing_disabled when it is built).
kav::L::Infsys& cl() {
  static kav::L::Infsys sys;
  return sys;
}

// Every theory has its case above.
[[noreturn]] void missing() { throw InvalidArgument("Combine.Is: no such theory"); }

}  // namespace

// Leaves Infsys::g alone, so the caller must set the pending input itself: initialize puts one
// fact there, is_sat an empty G.
void initialize0(const E& e, const Partition& p) {
  Infsys::p = p.copy();
  U::initialize(e.u);
  La::initialize(e.la.copy());
  kav::Nl::Infsys::initialize(e.nl);
  kav::P::Infsys::initialize(e.p);
  kav::Cop::Infsys::initialize(e.cop);
  cl().initialize(e.cl);
  kav::Arr::Infsys::initialize(e.arr);
  kav::Arr::T::reset();
  kav::Pset::Infsys::initialize(e.set);
  kav::Bv::Infsys::initialize(e.bv);
}

void initialize(const Fact& fct, const E& e, const Partition& p) {
  G g = G::empty().copy();
  g.put(fct);
  Infsys::g = g;
  initialize0(e, p);
}

Config finalize(const E& e) {
  // Starts as a copy of e, then each of the nine sets is overwritten from its system; the
  // partition comes from the running cell, not from the caller.
  Config out{e, Infsys::p};
  out.e.u = U::finalize();
  out.e.la = La::finalize();
  out.e.nl = kav::Nl::Infsys::finalize();
  out.e.p = kav::P::Infsys::finalize();
  out.e.cop = kav::Cop::Infsys::finalize();
  out.e.cl = cl().finalize();
  out.e.arr = kav::Arr::Infsys::finalize();
  out.e.set = kav::Pset::Infsys::finalize();
  out.e.bv = kav::Bv::Infsys::finalize();
  return out;
}

// The loop puts the fact being processed back into Infsys::g before calling this, so the
// replacement reaches that fact too.
void abstract(Th i, const Term& t) {
  if (i == Th::u) return U::abstract(t);
  if (i == Th::la) return La::abstract(t);
  if (i == Th::nl) return kav::Nl::Infsys::abstract(t);
  if (i == Th::p) return kav::P::Infsys::abstract(t);
  if (i == Th::cop) return kav::Cop::Infsys::abstract(t);
  if (i == Th::cl) return cl().abstract(t);
  if (i == Th::arr) return kav::Arr::Infsys::abstract(t);
  if (i == Th::pset) return kav::Pset::Infsys::abstract(t);
  if (i == Th::bv) return kav::Bv::Infsys::abstract(t);
  missing();
}

void merge(Th i, const Fact::Equal& e) {
  if (i == Th::u) return U::merge(e);
  if (i == Th::la) {
    La::merge(e);
    // A linear equality also goes to nl, but only while nl holds equations, and after La::merge
    // has returned; if that throws, nl does not see it.
    if (!kav::Nl::Infsys::current().is_empty()) kav::Nl::merge(e);
    return;
  }
  if (i == Th::nl) return kav::Nl::merge(e);
  if (i == Th::p) return kav::P::Infsys::merge(e);
  if (i == Th::cop) return kav::Cop::Infsys::merge(e);
  if (i == Th::cl) return cl().merge(e);
  if (i == Th::arr) return kav::Arr::Infsys::merge(e);
  if (i == Th::pset) return kav::Pset::Infsys::merge(e);
  if (i == Th::bv) return kav::Bv::Infsys::merge(e);
  missing();
}

void propagate(const Fact::Equal& e) {
  // Only u is skipped when its set is empty; the other systems are called regardless.
  if (!U::current().is_empty()) U::propagate(e);
  La::propagate(e);
  kav::Bv::Infsys::propagate(e);
  kav::P::Infsys::propagate(e);
  kav::Cop::Infsys::propagate(e);
  cl().propagate(e);
  kav::Pset::Infsys::propagate(e);
  kav::Nl::propagate(e);
  kav::Arr::Infsys::propagate(e);
}

void dismerge(Th i, const Fact::Diseq& d) {
  if (i == Th::u) return U::dismerge(d);
  if (i == Th::la) return La::dismerge(d);
  if (i == Th::nl) return kav::Nl::dismerge(d);
  if (i == Th::p) return kav::P::Infsys::dismerge(d);
  if (i == Th::cop) return kav::Cop::Infsys::dismerge(d);
  if (i == Th::cl) return cl().dismerge(d);
  if (i == Th::arr) return kav::Arr::Infsys::dismerge(d);
  if (i == Th::pset) return kav::Pset::Infsys::dismerge(d);
  if (i == Th::bv) return kav::Bv::Infsys::dismerge(d);
  missing();
}

// Neither u nor nl is called here, unlike in propagate.
void propagate_diseq(const Fact::Diseq& d) {
  La::propagate_diseq(d);
  kav::Bv::Infsys::propagate_diseq(d);
  kav::P::Infsys::propagate_diseq(d);
  kav::Cop::Infsys::propagate_diseq(d);
  cl().propagate_diseq(d);
  kav::Pset::Infsys::propagate_diseq(d);
  kav::Arr::Infsys::propagate_diseq(d);
}

// No theory index is needed: eval1 passes only variables or terms pure in la, and abstracts other
// terms first.
void nonneg(const Fact::Nonneg& c) { La::nonneg(c); }
void pos(const Fact::Pos& c) { La::pos(c); }

namespace {

template <class I>
struct Saved {
  typename I::T s = I::s;
  // Saved and restored together with the set, so the flag always matches the set it was read with.
  bool protected_ = I::protected_;
  void restore() {
    I::s = s;
    I::protected_ = protected_;
  }
};

}  // namespace

// The member initializers take the snapshot, so constructing this struct is the save. La is held
// apart as a bare set, without a flag.
struct Keep::Saved {
  Is::Saved<U> u;
  Is::Saved<kav::Nl::C> nl;
  Is::Saved<kav::P::Infsys> p;
  Is::Saved<kav::Cop::Infsys> cop;
  Is::Saved<kav::L::Generic> cl;
  Is::Saved<kav::Arr::Infsys> arr;
  Is::Saved<kav::Pset::Infsys> set;
  Is::Saved<kav::Bv::Infsys> bv;
  La::S la = La::s;
};

Keep::Keep() : saved_(std::make_unique<Saved>()) {}

// Also runs while an exception such as Jst::Inconsistent unwinds. Infsys::g and Infsys::p are not
// covered here; the loop's RunningState restores them.
Keep::~Keep() {
  saved_->u.restore();
  saved_->nl.restore();
  saved_->p.restore();
  saved_->cop.restore();
  saved_->cl.restore();
  saved_->arr.restore();
  saved_->set.restore();
  saved_->bv.restore();
  La::s = saved_->la;
}

}  // namespace Is
}  // namespace Combine
}  // namespace kav
