#include "foundation/dynarray.h"

#include <climits>

namespace kav {

std::string DynarrayBase::InvalidArg::render() const {
  return "Dynarray.Invalid_arg(" + std::to_string(value_) + ", " + quote_argument(op_) + ", " +
         quote_argument(param_) + ")";
}

void DynarrayBase::invalid_arg(long n, const char* f, const char* p) { throw InvalidArg(n, f, p); }

namespace {

// The first x * 2^k above newlength, k >= 1. Doubling starts from 1 when the
// store is empty, since doubling 0 never gets anywhere.
long double_past(long x, long newlength) {
  if (x < 1) x = 1;
  do {
    if (x > LONG_MAX / 2) return newlength;
    x *= 2;
  } while (x <= newlength);
  return x;
}

// Halves x while the half still holds newlength; ends at 0 for newlength 0,
// where halving would otherwise never stop.
long halve_towards(long x, long newlength) {
  while (x > 0 && x / 2 >= newlength) x /= 2;
  return x;
}

}  // namespace

long DynarrayBase::conservative_exponential_resizer(long currslots, long oldlength,
                                                    long newlength) {
  if (currslots < newlength) return newlength == 1 ? 1 : double_past(currslots, newlength);
  if (oldlength < newlength) return halve_towards(currslots, newlength);
  return currslots;
}

long DynarrayBase::exponential_resizer(long currslots, long, long newlength) {
  if (newlength == 1) return 1;
  if (currslots < newlength) return double_past(currslots, newlength);
  return halve_towards(currslots, newlength);
}

DynarrayBase::Resizer DynarrayBase::step_resizer(long s) {
  if (s <= 0) invalid_arg(s, "step_resizer", "step");
  return [s](long currslots, long, long newlength) {
    if (currslots < newlength || newlength < currslots - s) return newlength + s - newlength % s;
    return currslots;
  };
}

}  // namespace kav
