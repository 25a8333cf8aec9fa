// Split: the case splits that a consistent logical context leaves open.
//
// Processing answers a context consistent when it found no contradiction,
// which is not yet a model: a read over a write whose indices have no known
// relation, an integer variable whose value in the tableau's basic solution
// is a fraction, or two integer terms that the basic solution makes equal
// while the context keeps them apart (or while another theory could tell
// them apart) can each hide one. `open` names what is left to decide.
//
// Every split is a disjunction of atoms that holds in every model of the
// theories, whatever the context: [j = i, j <> i]; [x <= k, x >= k + 1]
// and [x = y, x >= y + 1, y >= x + 1] for integers. So a search may keep
// them, and learn from them, on every path. The splits are offered in
// rounds of one kind: arrays and combinatory conditionals first, then
// fractional integers, then integer disequalities and the arrangement of
// shared integer variables; the next kind is looked at only when the
// previous ones have nothing open. A row of the tableau whose integer
// variables can take no integer values at all (a fact no split finds out)
// is reported as the one disjunction of the negated atoms of the context
// that it rests on, and so is an equality atom over integers that no
// integers satisfy. Names that the engine made up are branched on only when
// no other integer is fractional: their meaning changes from path to path.
//
// Where the relaxation is unbounded, branching on variables can walk
// outwards for ever, each bound moving the fractional point one step on.
// So once a search has asked for kDeepRound rounds, the rows are also
// taken together: the combinations of rows in which every leaf that need
// not be an integer cancels are equations over integers, decided exactly;
// a system with no integer solution is refuted by the atoms its rows rest
// on. A combination whose part over the user's variables has a fractional
// value and a bounded range is split as a linear form (x - 2z <= -2 or
// x - 2z >= -1), before any variable; so is, next, such a combination in
// which real leaves of bounded range (slacks of bounds) are left standing,
// which bound the form (i + k = -9/7 - 3/7·s with 0 <= s <= 1/3 gives
// i + k <= -2 or i + k >= -1). Likewise, integers that lean on the
// slack of a strict bound held at its value are split on such a form of
// bounded range (k - j = 2, k - j >= 3 or k - j <= 1) before any of them.
//
// Before a context is taken to have a model, every atom of it over integer
// variables is evaluated in the basic solution: a strict bound or a
// disequality that linear arithmetic keeps over names of its own, which
// need not be integers, may be met at 0 there, and is then split like an
// integer one.
//
// A context with nothing open has a model, except where nonlinear products
// are not fixed by the basic solution: then the answer is that the question
// cannot be settled. Arrays are not extensional: two arrays are never split
// over an index where they differ.
#pragma once

#include <optional>
#include <vector>

#include "foundation/atom.h"
#include "inference/context.h"

namespace kav {
namespace Split {

// The disjunctions of atoms still to decide in s: empty when s has a model,
// none when that cannot be settled. rounds counts the rounds of splits that
// the search asking has already made; from kDeepRound on, checks that cost
// more are made too. of_arrays, when given, tells whether every split of
// the round is one of a read over a write: those are over the index terms
// of the store alone, so a search cannot make them for ever, whereas
// branching on integers or unfolding conditionals can.
std::optional<std::vector<std::vector<Atom>>> open(const Context& s, long rounds = 0,
                                                   bool* of_arrays = nullptr);

// The round from which open looks for integer infeasibility beyond single
// rows: before it, branching usually ends quicker.
inline constexpr long kDeepRound = 8;

// Splits offered in one round, at most.
inline constexpr std::size_t kMaxPerRound = 16;

}  // namespace Split
}  // namespace kav
