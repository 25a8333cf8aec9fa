/*
 * Checks how formulas are built, shared, printed and normalised by LPFormulaManager. A formula is
 * handled as a signed integer: a positive value is its id, the negated value is its negation, and
 * 1 and -1 stand for true and false. Because equal formulas come back with equal ids, the tests
 * compare plain integers, and often build the expected formula in the same manager. The random
 * test has no expected formula to name, so it compares truth values through the evaluation helpers
 * instead.
 */
#include "sat/formula_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/sat/formula_eval.h"

namespace kav {
namespace {

class FormulaManagerTest : public ::testing::Test {
 protected:
  LPFormulaManager m{16, 16, 16};
  // m must stay declared before p, q and r, because members are initialised in declaration order
  // and these three are created in it.
  int p = m.create_proposition("p");
  int q = m.create_proposition("q");
  int r = m.create_proposition("r");

  std::string dump(int lit) {
    std::ostringstream os;
    m.dump_literal(os, lit);
    return os.str();
  }
  // lit has to be positive here: the cast to unsigned would turn a negated literal into an id far
  // out of range.
  std::vector<int> args(int lit) {
    std::vector<int> out;
    for (unsigned i = 0; i < m.formula(static_cast<unsigned>(lit)).num_args; ++i)
      out.push_back(m.arg(static_cast<unsigned>(lit), i));
    return out;
  }
};

TEST_F(FormulaManagerTest, RewriteTable) {
  struct Case {
    const char* what;
    std::function<int()> built;
    std::function<int()> expected;
  };
  auto or_ = [this](std::vector<int> v) {
    return m.create_or(static_cast<unsigned>(v.size()), v.data());
  };
  // The vector is taken by value because create_and negates the array it receives; the copy
  // absorbs that.
  auto and_ = [this](std::vector<int> v) {
    return m.create_and(static_cast<unsigned>(v.size()), v.data());
  };
  // An if-then-else with a constant branch becomes a disjunction. For example, ite(p, -1, r) says
  // that p is false and r is true, which is the negation of p or -r, so the result is
  // -create_or(p, -r).
  std::vector<Case> cases = {
      {"or of nothing", [&] { return or_({}); }, [] { return -1; }},
      {"and of nothing", [&] { return and_({}); }, [] { return 1; }},
      {"or x -x y",
       [&] {
         return or_({p, -p, q});
       },
       [] { return 1; }},
      {"or -1 -1",
       [&] {
         return or_({-1, -1});
       },
       [] { return -1; }},
      {"or -1 x",
       [&] {
         return or_({-1, p});
       },
       [&] { return p; }},
      {"or x x",
       [&] {
         return or_({p, p});
       },
       [&] { return p; }},
      {"or 1 x",
       [&] {
         return or_({q, 1});
       },
       [] { return 1; }},
      {"and x -x",
       [&] {
         return and_({p, -p});
       },
       [] { return -1; }},
      {"and 1 x",
       [&] {
         return and_({1, p});
       },
       [&] { return p; }},
      {"iff x x", [&] { return m.create_iff(p, p); }, [] { return 1; }},
      {"iff x -x", [&] { return m.create_iff(p, -p); }, [] { return -1; }},
      {"iff 1 y", [&] { return m.create_iff(1, q); }, [&] { return q; }},
      {"iff y -1", [&] { return m.create_iff(q, -1); }, [&] { return -q; }},
      {"iff q p", [&] { return m.create_iff(q, p); }, [&] { return m.create_iff(p, q); }},
      {"ite c t t", [&] { return m.create_ite(p, q, q); }, [&] { return q; }},
      {"ite 1 t e", [&] { return m.create_ite(1, q, r); }, [&] { return q; }},
      {"ite -1 t e", [&] { return m.create_ite(-1, q, r); }, [&] { return r; }},
      {"ite c 1 e", [&] { return m.create_ite(p, 1, r); }, [&] { return m.create_or(p, r); }},
      {"ite c -1 e", [&] { return m.create_ite(p, -1, r); }, [&] { return -m.create_or(p, -r); }},
      {"ite c t 1", [&] { return m.create_ite(p, q, 1); }, [&] { return m.create_or(-p, q); }},
      {"ite c t -1", [&] { return m.create_ite(p, q, -1); }, [&] { return -m.create_or(-p, -q); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built(), c.expected()) << c.what;
  // Signs of an equivalence are kept: (-p <=> q) and -(p <=> q) are distinct.
  EXPECT_NE(m.create_iff(-p, q), -m.create_iff(p, q));
}

TEST_F(FormulaManagerTest, DisjunctionsAreSortedAndShared) {
  int abc[3] = {r, -p, q};
  int cab[3] = {q, r, -p};
  int a = m.create_or(3, abc);
  EXPECT_EQ(abc[0], r);  // the caller's array is untouched
  EXPECT_EQ(m.create_or(3, cab), a);
  EXPECT_EQ(args(a), (std::vector<int>{-p, q, r}));
  unsigned used = m.args_pool_used();
  EXPECT_EQ(m.create_or(3, cab), a);
  EXPECT_EQ(m.args_pool_used(), used);  // an existing disjunction costs no pool slots
  int conj[2] = {p, q};
  // A conjunction is stored as the negated disjunction of its negated arguments, so p and q gives
  // -(-p or -q).
  EXPECT_EQ(m.create_and(2, conj), -m.create_or(-p, -q));
  EXPECT_EQ(conj[0], -p);  // negated in place
}

TEST_F(FormulaManagerTest, AtomAndItsNegationShareARecord) {
  int a = m.create_atom(7, 8);
  // Swapping the two atom numbers describes the negation, so (8, 7) finds the record of (7, 8) and
  // returns its id with a minus sign.
  EXPECT_EQ(m.create_atom(8, 7), -a);
  EXPECT_EQ(m.create_atom(7, 8), a);
  EXPECT_EQ(m.formula(static_cast<unsigned>(a)).atom, 7);
  EXPECT_EQ(m.formula(static_cast<unsigned>(a)).negated_atom, 8);
  // A proposition named "true" is not the constant.
  EXPECT_NE(m.create_proposition("true"), 1);
  EXPECT_EQ(m.create_proposition("p"), p);
}

TEST_F(FormulaManagerTest, PrintedForms) {
  int a = m.create_atom(7, 8);
  int d = m.create_or(p, -a);
  EXPECT_EQ(dump(d), "(OR p (~ (ATOM 7)))");
  int i = m.create_iff(q, m.create_ite(p, q, -r));
  EXPECT_EQ(dump(-i), "(~ (IFF q (ITE p q (~ r))))");
  EXPECT_EQ(dump(m.create_atom(-3, 4)), "(ATOM -3)");
  LPFormulaManager small(8, 8, 8);
  int x = small.create_proposition("x");
  small.create_or(x, small.create_atom(2, 3));
  std::ostringstream os;
  os << small;
  EXPECT_EQ(os.str(),
            "Formula Manager\n---------------\n\tnumber of formulas: 4\n\t1: true\n\t2: x\n"
            "\t3: (ATOM 2)\n\t4: (OR x (ATOM 2))\n");
}

TEST(FormulaManagerMemTest, MemoryReport) {
  LPFormulaManager m(131072, 131072, 131072);
  // The expected 4 formulas are the constant true, a, b and their disjunction, whose two arguments
  // are the 2 in the report.
  int a = m.create_proposition("a");
  m.create_or(a, m.create_proposition("b"));
  testing::internal::CaptureStdout();
  m.dump_mem_info();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[memory] Formula manager memory info: \n  formula array size: 131072\n"
            "  number of formulas: 4\n  argument array size: 131072\n  number of arguments: 2\n"
            "  pool size: 3\n  memory consumed: 2048 Kb\n");
}

TEST(FormulaManagerGrowthTest, AMillionFormulasKeepTheirIds) {
  // Starting from room for 4, the tables must grow many times to hold a million atoms and 500000
  // disjunctions. Asking for an atom again must still return its first id, so lookups have to
  // survive the growth.
  LPFormulaManager m(4, 4, 4);
  constexpr int kAtoms = 1000000;
  std::vector<int> ids(kAtoms);
  for (int i = 0; i < kAtoms; ++i) ids[i] = m.create_atom(2 * i, 2 * i + 1);
  std::vector<int> ors;
  for (int i = 0; i + 1 < kAtoms; i += 2) ors.push_back(m.create_or(ids[i], -ids[i + 1]));
  EXPECT_GE(m.formulas_size(), m.next_id());
  EXPECT_GT(m.args_pool_size(), m.args_pool_used());
  for (int i = 0; i < kAtoms; ++i) {
    ASSERT_EQ(m.create_atom(2 * i, 2 * i + 1), ids[i]);
    ASSERT_EQ(m.formula(static_cast<unsigned>(ids[i])).atom, 2 * i);
  }
  for (std::size_t k = 0; k < ors.size(); ++k) {
    unsigned id = static_cast<unsigned>(ors[k]);
    ASSERT_EQ(m.formula(id).num_args, 2u);
    ASSERT_EQ(m.arg(id, 0), ids[2 * k]);
    ASSERT_EQ(m.arg(id, 1), -ids[2 * k + 1]);
  }
}

TEST_F(FormulaManagerTest, NormalizationFlattensAndSimplifies) {
  // create_or sees the inner disjunction as one argument and misses the clash; flattening yields
  // p, q, -p, which is true.
  EXPECT_EQ(m.normalize_formula(m.create_or(p, m.create_or(q, -p))), 1);
  int qr = m.create_or(q, r);
  int flat[3] = {p, q, r};
  EXPECT_EQ(m.normalize_formula(m.create_or(p, qr)), m.create_or(3, flat));
  // A negated disjunction is a leaf: -(q or r) is not flattened.
  int nested = m.create_or(p, -qr);
  EXPECT_EQ(m.normalize_formula(nested), nested);
  // An if-then-else normalising to a negative literal, shared twice.
  int ite = m.create_ite(p, -m.create_or(q, m.create_or(r, -q)), r);  // ite(p, false, r)
  int twice = m.create_or(m.create_iff(ite, q), m.create_or(ite, -r));
  int n = m.normalize_formula(twice);
  int expected_ite = -m.create_or(p, -r);
  int e2[3] = {expected_ite, -r, m.create_iff(expected_ite, q)};
  EXPECT_EQ(n, m.create_or(3, e2));
}

TEST(FormulaManagerDeepTest, DeepFormulasNormaliseAndPrint) {
  LPFormulaManager m(16, 16, 16);
  constexpr int kDepth = 100000;
  std::vector<int> v;
  for (int i = 0; i < 4; ++i) v.push_back(m.create_proposition(("v" + std::to_string(i)).c_str()));
  int f = v[0];
  int g = v[0];
  for (int i = 1; i < kDepth; ++i) {
    // v[0] already starts the chain, so v[1] stands in for it afterwards; the flattened result has
    // the four variables once each, whatever the depth.
    f = m.create_or(v[i % 4] == v[0] ? v[1] : v[i % 4], f);  // positive chain: flattens
    g = m.create_ite(v[i % 4], -g, v[(i + 1) % 4]);
  }
  int nf = m.normalize_formula(f);
  EXPECT_EQ(m.formula(static_cast<unsigned>(nf)).num_args, 4u);
  // Nothing in the nested if-then-else chain can be simplified, so normalising must give back the
  // same id with its sign.
  int ng = m.normalize_formula(-g);
  EXPECT_EQ(ng, -g);
  std::ostringstream os;
  m.dump_literal(os, g);
  EXPECT_EQ(os.str().size() > 100000, true);
}

TEST(FormulaManagerRandomTest, NormalizationPreservesMeaning) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    LPFormulaManager m(8, 8, 8);
    std::vector<int> pool;
    constexpr int kVars = 5;
    for (int i = 0; i < kVars; ++i)
      pool.push_back(m.create_proposition(("x" + std::to_string(i)).c_str()));
    pool.push_back(m.create_atom(1, 2));
    auto pick = [&] {
      int l = pool[rng() % pool.size()];
      return rng() % 2 ? l : -l;
    };
    for (int k = 0; k < 25; ++k) {
      int kind = static_cast<int>(rng() % 3);
      int made;
      if (kind == 0) {
        std::vector<int> a(2 + rng() % 3);
        for (int& x : a) x = pick();
        made = m.create_or(static_cast<unsigned>(a.size()), a.data());
      } else if (kind == 1) {
        made = m.create_iff(pick(), pick());
      } else {
        made = m.create_ite(pick(), pick(), pick());
      }
      pool.push_back(made);
    }
    int root = pick();
    // The bound is read before normalising, which may add formulas; the atomic ids lie below it,
    // and the search starts at 2 because 1 is the constant.
    unsigned before = m.next_id();
    int n = m.normalize_formula(root);
    std::vector<unsigned> atomic_ids;
    for (unsigned id = 2; id < before; ++id)
      if (m.formula(id).is_atomic()) atomic_ids.push_back(id);
    // Bit j of bits is the value of the j-th atomic formula. Five propositions and one atom give 6
    // bits, hence 64 assignments a round.
    for (unsigned bits = 0; bits < (1u << atomic_ids.size()); ++bits) {
      std::vector<char> asg(m.next_id(), 0);
      for (std::size_t j = 0; j < atomic_ids.size(); ++j) asg[atomic_ids[j]] = (bits >> j) & 1;
      ASSERT_EQ(test::evaluate(m, root, asg), test::evaluate(m, n, asg)) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace kav
