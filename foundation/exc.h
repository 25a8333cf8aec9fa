// The outcomes by which solvers and inference steps report an equation,
// constraint or context that has no solution, one that holds trivially, and
// a case they cannot decide.
#pragma once

#include "foundation/error.h"

namespace kav {
namespace Exc {

// No solution.
class Inconsistent : public NamedError {
 public:
  Inconsistent() : NamedError("Exc.Inconsistent") {}
};

// Holds trivially and adds nothing.
class Valid : public NamedError {
 public:
  Valid() : NamedError("Exc.Valid") {}
};

// The solver or inference step cannot decide or solve the case at hand.
class Incomplete : public NamedError {
 public:
  Incomplete() : NamedError("Exc.Incomplete") {}
};

}  // namespace Exc
}  // namespace kav
