// The logical context against z3 on random atom sequences. Every
// Inconsistent answer carries an explanation that is a subset of the
// context's atoms plus the new one and that z3 finds unsat; every Valid
// answer is implied; where the engine is complete (rational linear
// arithmetic, uninterpreted functions and both together) every Ok answer is
// satisfiable. Each mix runs under both proof modes and every cone setting.
// KAV_ORACLE_SCALE multiplies the number of sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/bitv.h"
#include "foundation/exc.h"
#include "inference/context.h"
#include "tests/support/z3.h"
#include "tests/unit/inference/context_support.h"
#include "theories/bitvector.h"
#include "theories/funarr.h"
#include "theories/pprod.h"

namespace kav {
namespace {

using context_test::ContextTest;
using context_test::Smt;
using Kind = Context::Status::Kind;

// Feeds random atoms to a growing context and has z3 judge the answers. Gen draws terms and atoms
// suited to one mix from a seeded generator, and decls declares the same symbols to z3.
// run_sequence sets the global proof and cone settings, adds the atoms one by one and records each
// judgement as a list of assertions with the expected verdict. These are sent to z3 in a single
// batch once the sequence is over, and answers are matched to checks by position. The test at the
// end runs this for each pairing of a mix with a setting.
int scale() {
  const char* s = std::getenv("KAV_ORACLE_SCALE");
  const int k = s ? std::atoi(s) : 1;
  // Text that is not a number reads as 0 through atoi, so it falls back to one, as do zero and
  // negative values.
  return k > 0 ? k : 1;
}

enum class Mix { Lra, Lia, Uf, LraUf, Arr, Bv, Nl };

// Random terms and atoms over four variables. The depth arguments bound the recursion: each nested
// call passes a smaller depth, and depth 0 yields a plain variable or array.
struct Gen {
  Mix mix;
  std::mt19937 rng;
  std::vector<Term> vars;

  Gen(Mix m, unsigned seed) : mix(m), rng(seed) {
    for (int i = 0; i < 4; ++i) {
      const std::string n = "x" + std::to_string(i);
      vars.push_back(m == Mix::Lia ? context_test::int_var(n) : context_test::var(n));
    }
  }
  // Uniform over 0 .. n - 1, both ends included, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool arith() const {
    return mix == Mix::Lra || mix == Mix::Lia || mix == Mix::LraUf || mix == Mix::Nl;
  }
  bool uf() const { return mix == Mix::Uf || mix == Mix::LraUf; }

  Term leaf() { return vars[pick(static_cast<int>(vars.size()))]; }
  // Arrays a0, a1 over the elements x0 .. x3.
  Term array(int depth) {
    const Term a = context_test::var("a" + std::to_string(pick(2)));
    if (depth == 0 || pick(2) == 0) return a;
    // element(0) is a plain variable, so a constant array holds x0 .. x3 and the recursion stops
    // here.
    if (pick(4) == 0) return Funarr::Flat::mk_create(element(0));
    return Funarr::Flat::mk_update(array(depth - 1), leaf(), element(depth - 1));
  }
  Term element(int depth) {
    if (depth == 0 || pick(2) == 0) return leaf();
    return Funarr::Flat::mk_select(array(depth - 1), leaf());
  }
  // Vectors of width 4 over x0 .. x3.
  Term vector4() {
    switch (pick(4)) {
      case 0:
        return leaf();
      case 1:
        return Bitvector::mk_const(Bitv::init(4, [this](long) { return pick(2) == 1; }));
      case 2: {
        // i and j are at most 2, so the inclusive slices i .. i + 1 and j .. j + 1 stay within
        // bits 0 .. 3, and 2 + 2 bits give width 4 again.
        const long i = pick(3), j = pick(3);
        return Bitvector::mk_conc(2, 2, Bitvector::mk_sub(4, i, i + 1, leaf()),
                                  Bitvector::mk_sub(4, j, j + 1, leaf()));
      }
      default: {
        // One bit at i and three bits from j: j is at most 1, so the upper slice ends at bit 3 at
        // the latest, and 1 + 3 makes width 4.
        const long i = pick(4), j = pick(2);
        return Bitvector::mk_conc(1, 3, Bitvector::mk_sub(4, i, i, leaf()),
                                  Bitvector::mk_sub(4, j, j + 2, leaf()));
      }
    }
  }
  Term uterm(int depth) {
    if (depth == 0 || pick(3) == 0) return leaf();
    if (pick(3) == 0) return context_test::app("g", {uterm(depth - 1), uterm(depth - 1)});
    // A linear argument under f makes arithmetic and uninterpreted functions share terms. lin(0)
    // takes only variables as its summands, so it does not come back here.
    return context_test::app("f", {mix == Mix::LraUf && pick(3) == 0 ? lin(0) : uterm(depth - 1)});
  }
  Term atom_leaf() {
    if (mix == Mix::Nl && pick(2) == 0) return Pprod::mk_mult(leaf(), leaf());
    return uf() ? uterm(2) : leaf();
  }
  // c0 + c1·t1 (+ c2·t2).
  Term lin(int depth) {
    // Constant and coefficients lie in -2 .. 2. Zero is allowed, so a summand can vanish and a
    // side can shrink to a constant.
    Term t = context_test::num(pick(5) - 2);
    const int n = 1 + pick(2);
    for (int i = 0; i < n; ++i) {
      const Term u = depth > 0 && uf() ? uterm(depth) : mix == Mix::Nl ? atom_leaf() : leaf();
      t = Arith::mk_add(t, Arith::mk_multq(Mpa::Q::of_int(pick(5) - 2), u));
    }
    return t;
  }
  Term side() {
    if (!arith()) return atom_leaf();
    if (pick(2) == 0) return atom_leaf();
    return lin(uf() ? 1 : 0);
  }
  Atom atom() {
    if (mix == Mix::Arr) {
      // One draw decides for both sides, so an array is compared with an array and an element with
      // an element, as z3's sorts demand.
      const bool arrays = pick(3) == 0;
      const Term a = arrays ? array(2) : element(2), b = arrays ? array(2) : element(2);
      return pick(2) == 0 ? Atom::mk_equal(a, b) : Atom::mk_diseq(a, b);
    }
    if (mix == Mix::Bv) {
      const Term a = vector4(), b = vector4();
      return pick(2) == 0 ? Atom::mk_equal(a, b) : Atom::mk_diseq(a, b);
    }
    const Term a = side(), b = side();
    // With arithmetic, six draws give equalities and disequalities a third each and the two
    // inequalities a sixth each. Without it only 0 .. 2 occur, so the inequality cases, which
    // subtract the sides, are not reached.
    const int k = arith() ? pick(6) : pick(3);
    switch (k) {
      case 0:
      case 1:
        return Atom::mk_equal(a, b);
      case 2:
      case 3:
        return Atom::mk_diseq(a, b);
      case 4:
        return Atom::mk_nonneg(Arith::mk_sub(a, b));
      default:
        return Atom::mk_pos(Arith::mk_sub(a, b));
    }
  }
};

// The names are quoted with bars exactly as Smt prints them, and the sort must fit the mix: width
// 4 matches vector4, and Int goes with the ints flag of Smt. A symbol newly used by Gen has to be
// declared here too.
std::string decls(Mix mix) {
  const bool ints = mix == Mix::Lia;
  std::string s = ints ? "(set-logic QF_LIA)\n" : "";
  const std::string sort = ints ? "Int" : mix == Mix::Bv ? "(_ BitVec 4)" : "Real";
  for (int i = 0; i < 4; ++i) s += "(declare-fun |x" + std::to_string(i) + "| () " + sort + ")\n";
  if (mix == Mix::Arr)
    s += "(declare-fun |a0| () (Array Real Real))(declare-fun |a1| () (Array Real Real))\n";
  if (mix == Mix::Uf || mix == Mix::LraUf) {
    s += "(declare-fun |f| (Real) Real)\n(declare-fun |g| (Real Real) Real)\n";
  }
  return s;
}

// The order of the fields matters, as the settings table fills them by position.
struct Setting {
  Jst::Mode mode;
  int coi, sem, syn;
};

// Runs one random sequence and judges every answer.
void run_sequence(Mix mix, unsigned seed, int length, const Setting& st) {
  // All four globals are set anew for every sequence, since additions can themselves raise the
  // semantic minimum.
  Jst::Mode::set(st.mode);
  Context::coi_enabled = st.coi;
  Context::semantic_coi_min = st.sem;
  Context::syntactic_coi_min = st.syn;
  Gen gen(mix, seed);
  Smt smt{mix == Mix::Lia};
  // Integers, arrays, bit vectors and products may need case splits, which a context
  // does not make: their Ok answers are not judged.
  const bool complete = mix == Mix::Lra || mix == Mix::Uf || mix == Mix::LraUf;

  struct Check {
    std::vector<std::string> asserts;
    std::string expect;
    std::string what;
  };
  std::vector<Check> checks;
  Context ctx;
  std::vector<Atom> asserted;
  int incomplete = 0;
  for (int i = 0; i < length; ++i) {
    const Atom a = gen.atom();
    std::optional<Context::Status> got;
    try {
      // An Incomplete answer leaves ctx and asserted untouched and the sequence goes on; the count
      // is held against zero after the loop.
      got = Context::add(ctx, a);
    } catch (const Exc::Incomplete&) {
      ++incomplete;
      continue;
    }
    const Context::Status& ans = *got;
    std::vector<std::string> here;
    // Only the atoms accepted before this step; each case below adds the new atom, or its
    // negation, as it needs.
    for (const Atom& b : asserted) here.push_back(smt.atom(b));
    const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(i) +
                             " atom " + Atom::to_string(a);
    switch (ans.kind()) {
      case Kind::Inconsistent: {
        std::vector<std::string> expl;
        // z3 gets the explanation alone, not the whole context, so an explanation that leaves out
        // a needed atom shows up as sat. The context stays as it was, and the next atom is tried
        // against it.
        Jst::axioms_of(ans.jst()).iter([&](const Atom& b) {
          bool known = Atom::equal(b, a);
          for (const Atom& c : asserted) known = known || Atom::equal(b, c);
          EXPECT_TRUE(known) << what << ": " << Atom::to_string(b) << " was never asserted";
          expl.push_back(smt.atom(b));
        });
        checks.push_back({expl, "unsat", what + " explanation " + Jst::to_string(ans.jst())});
        break;
      }
      case Kind::Valid: {
        // The atom is implied exactly when the accepted atoms together with its negation are
        // unsatisfiable.
        here.push_back("(not " + smt.atom(a) + ")");
        checks.push_back({here, "unsat", what + " valid"});
        // The justification alone implies the atom: the SAT layer learns
        // clauses from it.
        std::vector<std::string> why{"(not " + smt.atom(a) + ")"};
        Jst::axioms_of(ans.jst()).iter([&](const Atom& b) { why.push_back(smt.atom(b)); });
        if (!Jst::Mode::is_none())
          checks.push_back({why, "unsat", what + " valid by " + Jst::to_string(ans.jst())});
        break;
      }
      case Kind::Ok:
        if (complete) {
          here.push_back(smt.atom(a));
          checks.push_back({here, "sat", what + " ok"});
        }
        // Both advance together, so asserted lists the atoms added to ctx. A Valid atom is added
        // to neither.
        ctx = ans.context();
        asserted.push_back(a);
        break;
    }
  }
  EXPECT_EQ(incomplete, 0) << "seed " << seed;
  // Without z3 the membership of explanations and the count of Incomplete answers are still
  // tested.
  if (!testing::z3_available()) return;
  std::vector<std::vector<std::string>> scripts;
  for (const Check& c : checks) scripts.push_back(c.asserts);
  const std::vector<std::string> answers = context_test::z3_many(decls(mix), scripts);
  // Must stop on a mismatch, because the loop below indexes answers by check. An error line from
  // z3 shifts the count, so the first two lines are shown.
  ASSERT_EQ(answers.size(), checks.size())
      << "z3 answered " << answers.size() << ": " << (answers.empty() ? "" : answers[0])
      << (answers.size() > 1 ? answers[1] : "");
  for (size_t i = 0; i < checks.size(); ++i)
    EXPECT_EQ(answers[i], checks[i].expect) << checks[i].what;
}

class ContextOracle : public ContextTest {};

TEST_F(ContextOracle, RandomSequencesAgainstZ3) {
  const std::vector<Setting> settings = {{Jst::Mode::Dep, 0, 3, -1}, {Jst::Mode::Dep, 1, 3, -1},
                                         {Jst::Mode::Dep, 2, 3, -1}, {Jst::Mode::Dep, 0, -1, -1},
                                         {Jst::Mode::No, 0, 3, -1},  {Jst::Mode::No, 1, 3, -1},
                                         {Jst::Mode::No, 2, 3, -1},  {Jst::Mode::No, 0, -1, 0}};
  const std::vector<std::tuple<Mix, std::string>> mixes = {
      {Mix::Lra, "lra"},      {Mix::Lia, "lia"}, {Mix::Uf, "uf"},
      {Mix::LraUf, "lra+uf"}, {Mix::Arr, "arr"}, {Mix::Bv, "bv"}};
  // At scale 1 this makes 3 sequences for each of 8 settings and 6 mixes: 144 sequences of 14
  // atoms, 2016 additions in all.
  const int seqs = 3 * scale();
  for (const auto& [mix, name] : mixes) {
    for (size_t k = 0; k < settings.size(); ++k) {
      for (int i = 0; i < seqs; ++i) {
        SCOPED_TRACE(name + " setting " + std::to_string(k));
        // Setting k starts at seed 1000k, so setting 2 with i = 1 runs seed 2001. The mixes reuse
        // the same seeds, so a failure is repeated from mix, setting and seed together.
        run_sequence(mix, 1000u * static_cast<unsigned>(k) + static_cast<unsigned>(i), 14,
                     settings[k]);
      }
    }
  }
}

}  // namespace
}  // namespace kav
