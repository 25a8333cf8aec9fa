// Chain: the abstraction of a long chain of pairs and injections in one
// pass, naming its sub-terms in the order and with the effects of the
// combination loop, without rebuilding the chain at every step.
//
// A chain is an application of the theories p and cop, kept as it is by
// its canonizer, whose arguments are variables except at most one, itself a
// chain. Along a chain the symbols fall into runs of one theory; the
// loop's first offender is the top of the lowest run, and naming it makes
// the top of the run above the next one, up to the run at the root. At
// each step the loop rebuilds the whole chain around the new name and
// interns the fact's new atom, which makes the processing of an equality
// or disequality with a chain of n runs cost n^2 in time and in memory.
// Here each step costs its run: the sub-term to name is built from its run
// alone, and the fact's atom is described (`Atom::Described`) rather than
// built, so it takes the index that the loop would give it without its
// terms.
//
// The canonizers of pairs and injections look only at the top symbols of
// their arguments, and a variable is never one of their redexes: a chain
// that its canonizer keeps as it is stays so while the loop replaces its
// lower parts by names, which is what lets a step leave the rest alone.
#pragma once

#include "inference/fact.h"

namespace kav {
namespace Chain {

// Runs the combination loop's steps on fct, an equality or disequality just
// taken from the pending input, while they are abstractions of the runs of
// a chain: lhs and rhs are its sides as the loop orients them, and the loop
// classified them Mixed with the offender t. Names, stores, atoms,
// justifications and the calls of propagate (the loop's propagation) are
// those of the loop. Ends by putting the fact, built, into the pending
// input, where the loop would have it: when its right side is down to the
// run at the root, or when the partition has something to propagate (which
// may change the pending input). false, having done nothing, when lhs is
// no variable or rhs no chain of two runs or more whose lowest run starts
// at t, or when other facts are pending.
bool abstract_runs(const Fact& fct, const Term& lhs, const Term& rhs, const Term& t,
                   void (*propagate)());

}  // namespace Chain
}  // namespace kav
