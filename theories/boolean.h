// The truth values as terms.
//
// True and false are the bit-vector constants of width 1 with bit 1 and
// bit 0, so no separate Boolean theory exists: an equation with true is an
// equation of the bit-vector theory.
#pragma once

#include "foundation/term.h"

namespace kav {
namespace Boolean {

// The width-1 constant with bit 1.
Term mk_true();
// The width-1 constant with bit 0.
Term mk_false();
// a is eq to mk_true(), to mk_false().
bool is_true(const Term& a);
bool is_false(const Term& a);

}  // namespace Boolean
}  // namespace kav
