// Chain: the abstraction of a long chain of pairs, injections and array
// writes in one pass, naming its sub-terms in the order and with the
// effects of the combination loop, without rebuilding the chain at every
// step.
//
// A chain is an application of the theories p, cop and arr, kept as it is
// by its canonizer, whose arguments are variables, constants of the
// theories la and bv (the slots: list elements, write indices and values)
// and at most one chain. The loop's scan of such a right side meets its
// first offender on the way down to the lowest part that is pure: a slot
// before the chain argument of a node above that part, else the part
// itself when it is of another theory than the node above it, else a slot
// of that node after its chain argument. Naming a slot replaces every slot
// of the same constant; naming the part (the lowest run) makes the node
// above it the bottom of the chain. At each step the loop rebuilds the
// whole chain around the new name and interns the fact's new atom, which
// makes the processing of an equality or disequality with a chain of n
// nodes cost n^2 in time and in memory. Here each step costs its run or
// its slot: the sub-term to name is built from its run alone, and the
// fact's atom is described (`Atom::Described`) rather than built, so it
// takes the index that the loop would give it without its terms.
//
// The canonizers of the chain symbols look only at their arguments and at
// those of a chain argument, and a variable is never one of their redexes
// unless it meets its own copy (two writes at one index): a node that
// comes back from its canonizer as it is stays so while its slots and its
// chain argument become names, except where two names coincide, which each
// step checks on the nodes it touched and their parents.
#pragma once

#include "inference/fact.h"

namespace kav {
namespace Chain {

// Runs the combination loop's steps on fct, an equality or disequality just
// taken from the pending input, while they are abstractions of the slots
// and runs of a chain: lhs and rhs are its sides as the loop orients them,
// and the loop classified them Mixed with the offender t. Names, stores,
// atoms, justifications and the calls of propagate (the loop's
// propagation) are those of the loop. Ends by putting the fact, built,
// into the pending input, where the loop would have it: when its right
// side has become pure, when the partition has something to propagate
// (which may change the pending input), or when a naming added pending
// facts or a rebuilt node would not come back from its canonizer as it
// is (then the step is finished as the loop finishes it). false, having
// done nothing, when lhs is no variable, rhs no chain whose first offender
// is t, or when other facts are pending.
bool abstract(const Fact& fct, const Term& lhs, const Term& rhs, const Term& t,
              void (*propagate)());

}  // namespace Chain
}  // namespace kav
