// Combine::Is: the combined inference system. Each operation of the
// interface of the inference systems is dispatched to the theory it
// concerns, or to all theories in a fixed order; the loop of Combine drives
// it.
//
// - `initialize` installs a configuration as the running state: the pending
//   input Infsys::g (holding the one fact to process), a copy of the
//   partition in Infsys::p, and each theory's current set. Copies are O(1)
//   and each theory copies on its first change, so the configuration given
//   is never changed.
// - `Keep` saves the theories' running sets and puts them back on the way
//   out of a run.
#pragma once

#include <memory>

#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/combine.h"
#include "inference/fact.h"
#include "inference/la.h"
#include "inference/u.h"

namespace kav {
namespace Combine {
namespace Is {

// Infsys::g := a fresh input holding fct only; then initialize0.
void initialize(const Fact& fct, const E& e, const Partition& p);
// Infsys::p := p; each theory's set from e, in the order u, la, nl, p, cop,
// cl, arr, pset, bv.
void initialize0(const E& e, const Partition& p);
// The theories' current sets (e's for a theory without a system) and the
// running partition.
Config finalize(const E& e);

// Theory i names t by a variable and replaces t by it in the pending facts.
void abstract(Th i, const Term& t);
// An equality of pure terms of theory i.
void merge(Th i, const Fact::Equal& e);
// A new variable equality of the partition, to every theory.
void propagate(const Fact::Equal& e);
// A disequality of pure terms of theory i.
void dismerge(Th i, const Fact::Diseq& d);
// A new variable disequality of the partition, to every theory.
void propagate_diseq(const Fact::Diseq& d);
void nonneg(const Fact::Nonneg& c);
void pos(const Fact::Pos& c);

// Saves the running sets of the theories and puts them back when it goes
// out of scope.
class Keep {
 public:
  Keep();
  ~Keep();
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace Is
}  // namespace Combine
}  // namespace kav
