/*
 * Builds both truth values through the bit-vector constructors and recognises them by comparing
 * with a newly built constant.
 */
#include "theories/boolean.h"

#include "theories/bitvector.h"

namespace kav {
namespace Boolean {

Term mk_true() { return Bitvector::mk_one(1); }
Term mk_false() { return Bitvector::mk_zero(1); }
bool is_true(const Term& a) { return Term::eq(a, mk_true()); }
bool is_false(const Term& a) { return Term::eq(a, mk_false()); }

}  // namespace Boolean
}  // namespace kav
