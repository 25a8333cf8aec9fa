#include "theories/product.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/name.h"
#include "tests/unit/theories/theory_test_util.h"
#include "tests/unit/theories/z3_batch.h"
#include "theories/term_map.h"

namespace kav {
namespace {

using Product::Equation;
using Product::Solution;
using testing::var;

class ProductTest : public testing::TheoryTest {
 protected:
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
};

std::string str(const Term& t) { return Term::to_string(t); }

std::string str(const Solution& s) {
  return Pretty::to_string([&s](Formatter& f) { Term::Subst::pp(f, s); });
}

// s applied to t; the result of a correct solution does not depend on the
// order in which its pairs are used, as no left side occurs in a right side.
Term substitute(const Solution& s, const Term& t) { return Product::apply_to_trm(s, t); }

TEST_F(ProductTest, ConstructorsApplyThePairLaws) {
  const Term c = Product::mk_cons(x, y);
  EXPECT_TRUE(Term::eq(Product::mk_car(c), x));
  EXPECT_TRUE(Term::eq(Product::mk_cdr(c), y));
  EXPECT_TRUE(Product::mk_cons(Product::mk_car(x), Product::mk_cdr(x)).same(x));
  EXPECT_EQ(str(Product::mk_cons(Product::mk_car(x), Product::mk_cdr(y))), "cons(car(x), cdr(y))");
  EXPECT_EQ(str(Product::mk_cdr(Product::mk_car(x))), "cdr(car(x))");

  const std::vector<Term> one{x}, three{x, y, z};
  EXPECT_TRUE(Product::mk_tuple(one).same(x));
  const Term t = Product::mk_tuple(three);
  EXPECT_EQ(str(t), "cons(x, cons(y, z))");
  EXPECT_EQ(str(Product::mk_proj(0, t)), "x");
  EXPECT_EQ(str(Product::mk_proj(1, t)), "cons(y, z)");
  EXPECT_EQ(str(Product::mk_proj(2, t)), "z");
  EXPECT_EQ(str(Product::mk_proj(-3, t)), "x");
  EXPECT_EQ(str(Product::mk_proj(3, t)), "cdr(z)");
  EXPECT_THROW(Product::mk_tuple(std::vector<Term>{}), AssertFailure);
}

TEST_F(ProductTest, SigmaAndDestructors) {
  EXPECT_TRUE(Term::eq(Product::sigma(Sym::Product::mk_car(), {Product::mk_cons(x, y)}), x));
  EXPECT_TRUE(
      Product::sigma(Sym::Product::mk_cons(), {Product::mk_car(z), Product::mk_cdr(z)}).same(z));
  EXPECT_THROW(Product::sigma(Sym::Product::mk_car(), {x, y}), AssertFailure);
  EXPECT_THROW(Product::sigma(Sym::Product::mk_cons(), {x}), AssertFailure);

  const Term c = Product::mk_cons(x, y);
  EXPECT_TRUE(Product::is_cons(c));
  EXPECT_TRUE(Product::is_interp(Product::mk_car(x)));
  EXPECT_FALSE(Product::is_interp(x));
  EXPECT_TRUE(Product::d_cons(c).second.same(y));
  EXPECT_TRUE(Product::d_car(Product::mk_car(z)).same(z));
  EXPECT_THROW(Product::d_car(c), NotFound);
  EXPECT_THROW(Product::d_cdr(x), NotFound);
  EXPECT_THROW(Product::d_interp(x), NotFound);
  EXPECT_TRUE(Product::is_pure(Product::mk_cons(x, Product::mk_car(y))));
}

TEST_F(ProductTest, MapRebuildsAndKeepsIdentity) {
  const Term t = Product::mk_cons(Product::mk_car(x), y);
  EXPECT_TRUE(Product::map([](const Term& a) { return a; }, t).same(t));
  // Replacing x by a pair cancels the projection.
  EXPECT_EQ(str(Product::apply({x, Product::mk_cons(z, w)}, t)), "cons(z, y)");
  // A NotFound at x makes the function apply to car(x), its enclosing
  // product application.
  const Term r = Product::map(
      [&](const Term& a) -> Term {
        if (a.same(x)) throw NotFound();
        if (Product::is_interp(a)) return w;
        return a;
      },
      t);
  EXPECT_EQ(str(r), "cons(w, y)");
  EXPECT_THROW(Product::map([](const Term&) -> Term { throw NotFound(); }, x), NotFound);
}

// Mapping and substituting skip the parts they can tell unchanged from the
// summaries at the nodes; the plain walk over every node is the judge, on
// random terms of pairs that share their sub-terms, with leaf functions
// that change some variables and keep the others.
TEST_F(ProductTest, ShortcutsAgreeWithThePlainWalk) {
  std::vector<Term> vs;
  for (const char* n : {"v0", "v1", "v2", "v3", "v4", "v5"}) vs.push_back(var(n));
  auto plain = [](const std::function<Term(const Term&)>& f, const Term& a) {
    auto is_node = [](const Term& t) {
      return Product::is_cons(t) ||
             (t.is_app() && t.args().size() == 1 &&
              (Sym::Product::is_car(t.sym()) || Sym::Product::is_cdr(t.sym())));
    };
    auto rebuild = [](const Term& t, std::vector<Term> args) {
      if (Product::is_cons(t)) return Product::mk_cons(args[0], args[1]);
      return Sym::Product::is_car(t.sym()) ? Product::mk_car(args[0]) : Product::mk_cdr(args[0]);
    };
    return TermMap::map(a, is_node, rebuild, f);
  };
  std::mt19937 rng(5);
  int kept = 0, changed = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<Term> pool = {vs[rng() % vs.size()], vs[rng() % vs.size()]};
    for (int k = 0; k < 10; ++k) {
      const Term& a = pool[rng() % pool.size()];
      switch (rng() % 4) {
        case 0:
          pool.push_back(Product::mk_car(a));
          break;
        case 1:
          pool.push_back(Product::mk_cdr(a));
          break;
        default:
          pool.push_back(Product::mk_cons(a, pool[rng() % pool.size()]));
      }
    }
    const Term& t = pool.back();
    Solution s;
    for (const Term& v : vs)
      if (rng() % 4 == 0) s.emplace_back(v, pool[rng() % 3]);
    auto leaf = [&s](const Term& u) {
      for (const auto& [lhs, rhs] : s)
        if (Term::eq(lhs, u)) return rhs;
      return u;
    };
    const Term want = plain(leaf, t);
    const Term got = Product::map(leaf, t);
    ASSERT_TRUE(Term::eq(got, want)) << str(t) << " under " << str(s);
    ASSERT_EQ(got.same(t), want.same(t)) << str(t);
    (want.same(t) ? kept : changed)++;
    ASSERT_TRUE(Term::eq(Product::apply_to_trm(s, t), want)) << str(t) << " under " << str(s);
    if (!s.empty()) {
      const Term one =
          plain([&s](const Term& u) { return Term::eq(u, s[0].first) ? s[0].second : u; }, t);
      ASSERT_TRUE(Term::eq(Product::apply(s[0], t), one)) << str(t);
    }
    auto [abs, rho] = Product::Subst::abstract(t, Product::Subst::empty());
    if (!Term::has_proj(t)) {
      ASSERT_TRUE(abs.same(t)) << str(t);
      ASSERT_TRUE(rho.empty());
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(changed, 0);
}

// The variables of a term once, by index.
std::set<long> vars_of(const Term& t) {
  std::set<long> out;
  Term::iter_once([&out](const Term& y) { out.insert(y.index()); }, t);
  return out;
}

// The rows of a chain of pairs, each the first component of the next, are
// rewritten by one memo in a scrambled order: each result is eq to map's,
// the results share as the rows did (so that the next substitution meets
// each node once), and what var_delta says came and went agrees with a
// walk of both sides: exactly what went, and what came among perhaps some
// that the row had. Projections and foreign leaves are not told.
TEST_F(ProductTest, MemoMapOverAChainSharesAndTellsTheMovedVariables) {
  std::vector<Term> vs;
  for (int i = 0; i < 8; ++i) vs.push_back(var(("v" + std::to_string(i)).c_str()));
  std::vector<Term> rows{Product::mk_cons(x, vs[0])};
  for (int k = 1; k < 8; ++k) rows.push_back(Product::mk_cons(rows.back(), vs[k]));
  const Term fx = Term::App::mk_app(Sym::Uninterp::make(Name::of_string("f")), {x});
  // b, and whether its rows are told.
  const std::pair<Term, bool> values[] = {{Product::mk_cons(z, vs[3]), true},
                                          {w, true},
                                          {Product::mk_cons(x, z), true},
                                          {Product::mk_cdr(z), false}};
  for (const auto& [b, told] : values) {
    auto replace = [&](const Term& a) { return Term::eq(a, x) ? b : a; };
    auto memo = Product::memo_map(replace);
    auto delta = Product::var_delta(x, b);
    std::vector<Term> out(rows.size());
    for (size_t k : {5, 2, 7, 0, 3, 1, 6, 4}) {
      out[k] = memo(rows[k]);
      ASSERT_TRUE(Term::eq(out[k], Product::map(replace, rows[k]))) << str(rows[k]);
      std::optional<TermMap::VarDelta> d = delta(rows[k], out[k]);
      ASSERT_EQ(d.has_value(), told) << str(rows[k]) << " under " << str(b);
      if (!d) continue;
      const std::set<long> v0 = vars_of(rows[k]), v1 = vars_of(out[k]);
      std::set<long> came, went;
      for (const Term& v : d->came) EXPECT_TRUE(came.insert(v.index()).second);
      for (const Term& v : d->went) EXPECT_TRUE(went.insert(v.index()).second);
      std::set<long> want_went;
      for (long v : v0)
        if (!v1.count(v)) want_went.insert(v);
      EXPECT_EQ(went, want_went) << str(rows[k]) << " -> " << str(out[k]);
      for (long v : v1)
        EXPECT_TRUE(v0.count(v) || came.count(v)) << str(rows[k]) << " -> " << str(out[k]);
      for (long v : came) EXPECT_TRUE(v1.count(v)) << str(rows[k]) << " -> " << str(out[k]);
    }
    for (size_t k = 1; k < rows.size(); ++k)
      EXPECT_TRUE(out[k].args()[0].same(out[k - 1])) << k << " under " << str(b);
  }
  auto delta = Product::var_delta(x, z);
  for (const Term& c : {Product::mk_cons(Product::mk_car(x), y), Product::mk_cons(fx, x)})
    EXPECT_FALSE(delta(c, Product::map([&](const Term& a) { return a.same(x) ? z : a; }, c)))
        << str(c);
}

TEST_F(ProductTest, SolvedFormsFromTheSolver) {
  EXPECT_TRUE(Product::solve({x, x}).empty());
  // Between two variables the greater one is solved for.
  const auto [x1, z1] = Term::orient(x, z);
  const auto [y1, w1] = Term::orient(y, w);
  EXPECT_EQ(str(Product::solve({Product::mk_cons(x, y), Product::mk_cons(z, w)})),
            "[" + str(y1) + " |-> " + str(w1) + "; " + str(x1) + " |-> " + str(z1) + "]");
  EXPECT_EQ(str(Product::solve({Product::mk_cons(x, y), z})), "[z |-> cons(x, y)]");
  // The non-fresh y goes left of y = k1.
  EXPECT_EQ(str(Product::solve({Product::mk_car(x), y})), "[y |-> p!0; x |-> cons(p!0, p!1)]");
  EXPECT_EQ(Product::fresh.size(), 2u);
  EXPECT_THROW(Product::solve({x, Product::mk_cons(x, y)}), Exc::Inconsistent);
  EXPECT_THROW(Product::solve({Product::mk_car(x), x}), Exc::Inconsistent);
}

// Solving car(car z) = y abstracts car(z) by k1 and car(k1) by k3; the pair
// of k1 must reach the pair of z, or car(car z) = y is lost with it.
TEST_F(ProductTest, NestedProjectionsKeepEveryFact) {
  const Term lhs = Product::mk_car(Product::mk_car(z));
  const Solution s = Product::solve({lhs, y});
  EXPECT_EQ(str(s), "[y |-> p!2; z |-> cons(cons(p!2, p!3), p!1)]");
  EXPECT_TRUE(Term::eq(substitute(s, lhs), substitute(s, y)));

  // car(car z) = y and cdr(cdr z) = x: both survive in z's pair.
  const Term pair = Product::mk_cons(lhs, Product::mk_cdr(Product::mk_cdr(z)));
  const Term rhs = Product::mk_cons(y, x);
  Term::Var::k = -1;
  const Solution s2 = Product::solve({pair, rhs});
  EXPECT_EQ(str(s2), "[x |-> p!5;  y |-> p!2;  z |-> cons(cons(p!2, p!3), cons(p!4, p!5))]");
  EXPECT_TRUE(Term::eq(substitute(s2, pair), substitute(s2, rhs)));
}

TEST_F(ProductTest, SubstitutionRecord) {
  auto [t, rho] = Product::Subst::abstract(
      Product::mk_cons(Product::mk_car(x), Product::mk_cdr(Product::mk_car(x))),
      Product::Subst::empty());
  EXPECT_EQ(str(t), "cons(p!0, p!3)");
  EXPECT_EQ(Pretty::to_string([&rho](Formatter& f) { Product::Subst::pp(f, rho); }),
            "[p!0 |-> (p!2,p!3); x |-> (p!0,p!1)]");
  EXPECT_TRUE(Product::Subst::lookup(rho, x).first.same(t.args()[0]));
  EXPECT_THROW(Product::Subst::lookup(rho, y), NotFound);
  auto [k1, k2, rho2] = Product::Subst::represents(x, rho);
  EXPECT_EQ(rho2.size(), rho.size());
  const std::string order = Product::Subst::fold(
      [](const Term& a, const Term&, const Term&, std::string acc) { return acc + str(a) + " "; },
      rho, std::string());
  EXPECT_EQ(order, "x p!0 ");
}

// Random pure tuple equations: every solution substituted back makes both
// sides identical, and z3 agrees on which equations have a solution (a
// projected term is a pair, as the canonizer's laws say).
class RandomTuples {
 public:
  explicit RandomTuples(unsigned seed) : rng_(seed) {
    vars_ = {var("x"), var("y"), var("z"), var("w")};
  }

  Term term(int depth) {
    std::uniform_int_distribution<int> pick(0, 9);
    const int k = pick(rng_);
    if (depth == 0 || k < 3) return vars_[k % vars_.size()];
    if (k < 6) return Product::mk_cons(term(depth - 1), term(depth - 1));
    if (k < 8) return Product::mk_car(term(depth - 1));
    return Product::mk_cdr(term(depth - 1));
  }

 private:
  std::mt19937 rng_;
  std::vector<Term> vars_;
};

// The SMT-LIB form of t; every projected subterm is added to guards.
std::string smt(const Term& t, std::set<std::string>& guards) {
  if (t.is_var()) return str(t);
  const std::vector<Term>& a = t.args();
  if (Product::is_cons(t)) return "(cons " + smt(a[0], guards) + " " + smt(a[1], guards) + ")";
  const std::string arg = smt(a[0], guards);
  guards.insert(arg);
  return std::string(Product::d_interp(t).first.op() == Sym::Op::Car ? "(car " : "(cdr ") + arg +
         ")";
}

TEST_F(ProductTest, RandomEquationsAgainstSubstitutionAndZ3) {
  RandomTuples gen(20261231);
  const std::string decls =
      "(declare-datatypes ((P 0)) (((cons (car P) (cdr P)) (atom (id Int)))))\n"
      "(declare-const x P) (declare-const y P) (declare-const z P) (declare-const w P)\n";
  testing::random_equations(
      300, decls,
      [&gen] {
        return std::optional<std::pair<Term, Term>>({gen.term(3), gen.term(3)});
      },
      [](const Term& a, const Term& b) {
        return Product::solve({a, b});
      },
      substitute,
      [](const Solution& s) {
        std::set<long> lhs;
        for (const auto& [v, t] : s) {
          EXPECT_FALSE(Product::is_fresh(v)) << str(s);
          EXPECT_TRUE(lhs.insert(v.index()).second) << str(s);
        }
      },
      [](const Term& a, const Term& b) {
        std::set<std::string> guards;
        const std::string eq = "(= " + smt(a, guards) + " " + smt(b, guards) + ")";
        std::string query;
        for (const std::string& g : guards) query += "(assert ((_ is cons) " + g + "))\n";
        return query + "(assert " + eq + ")";
      });
}

TEST_F(ProductTest, ProjectionsBeyondTheBoundAreRefused) {
  struct Bound {
    long saved = Product::max_index;
    Bound() { Product::max_index = 3; }
    ~Bound() { Product::max_index = saved; }
  } bound;
  EXPECT_EQ(str(Product::mk_proj(3, x)), "cdr(cdr(cdr(x)))");
  try {
    Product::mk_proj(1073741823, x);
    ADD_FAILURE();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.render(), "Invalid_argument(\"proj[1073741823]: index beyond the bound of 3\")");
  }
  EXPECT_THROW(Product::mk_proj(4, x), InvalidArgument);
}

TEST_F(ProductTest, DeepTermsAreSafe) {
  constexpr int n = 200000;
  std::vector<Term> elems;
  for (int i = 0; i < n; ++i) elems.push_back(i % 2 ? x : y);
  const Term t = Product::mk_tuple(elems);
  EXPECT_TRUE(Term::eq(Product::mk_proj(n - 1, t), x));
  const Term u = Product::apply({x, z}, t);
  EXPECT_TRUE(Term::eq(Product::mk_proj(n - 1, u), z));
  const Solution s = Product::solve({w, u});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].second.same(u));
}

}  // namespace
}  // namespace kav
