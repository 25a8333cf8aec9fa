/*
 * These tests check a partition of terms, meaning equivalence classes joined by merges plus
 * disequalities between classes, against a deliberately simple model. The randomized test sends
 * the same merges and dismerges to both sides, and after an accepted step compares what the
 * partition answers with what the model holds. Justifications are judged separately, by rebuilding
 * equality from their atoms alone, so a right answer with a wrong reason still fails. The model is
 * updated only after the partition has accepted an operation, because its prediction of a
 * contradiction needs the state before it. The shorter tests then pin down queue contents,
 * traversal order, printed text, proof-free mode and differences with small fixed examples.
 */
#include "inference/partition.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"

namespace kav::testing {
namespace {

// An independent judge of justifications: a union-find over the equality
// atoms of a justification alone.
struct Closure {
  std::map<long, long> parent;  // term index to parent index
  // A term missing from the map is its own root, so terms need no registration before a query. The
  // write after the recursion shortens the path for later lookups.
  long root(long i) {
    auto it = parent.find(i);
    if (it == parent.end() || it->second == i) return i;
    long r = root(it->second);
    parent[i] = r;
    return r;
  }
  // Joining two terms that already share a root r stores r as its own parent, which root() also
  // accepts as the end of a path, so repeated equalities cause no endless recursion.
  void join(long a, long b) { parent[root(a)] = root(b); }
  bool connected(const Term& a, const Term& b) { return root(a.index()) == root(b.index()); }
};

Closure closure_of(const Jst& rho) {
  Closure c;
  // Only equality atoms shape the closure. Disequalities are left to the callers, which test them
  // against the finished classes.
  for (const Atom& a : Jst::axioms_of(rho).elements())
    if (a.kind() == Atom::Kind::Equal) c.join(a.atom().a.index(), a.atom().b.index());
  return c;
}

// rho's equalities imply a = b.
bool implies_equal(const Jst& rho, const Term& a, const Term& b) {
  return closure_of(rho).connected(a, b);
}

// rho's atoms imply a <> b.
bool implies_diseq(const Jst& rho, const Term& a, const Term& b) {
  Closure c = closure_of(rho);
  for (const Atom& at : Jst::axioms_of(rho).elements()) {
    if (at.kind() != Atom::Kind::Diseq) continue;
    const Term& u = at.atom().a;
    const Term& v = at.atom().b;
    // The atom may be stated in either orientation and about other members of the two classes.
    // With atoms x = y and x <> z, the query y, z succeeds because y is connected to x and z to
    // itself.
    if ((c.connected(a, u) && c.connected(b, v)) || (c.connected(a, v) && c.connected(b, u)))
      return true;
  }
  return false;
}

// The naive model: a flat union-find with the disequalities of classes.
struct Model {
  // Indexed by variable number and kept flat: rep[i] is directly a representative, so rep[rep[i]]
  // == rep[i] must hold after each join.
  std::vector<int> rep;
  std::set<std::pair<int, int>> diseq;  // between representatives, both ways
  // The representative itself is left out, to match the inverse lookup that check() compares with.
  // The output pointer may be null when only the count is wanted.
  int members_of(int r, std::vector<int>* out) const {
    int n = 0;
    for (int i = 0; i < static_cast<int>(rep.size()); ++i)
      if (rep[i] == r && i != r) {
        ++n;
        if (out) out->push_back(i);
      }
    return n;
  }
  bool is_diseq(int i, int j) const { return diseq.count({rep[i], rep[j]}) > 0; }
  // Joins the class of representative l into that of representative s.
  void join(int l, int s) {
    for (int& r : rep)
      if (r == l) r = s;
    // Set elements cannot be edited in place, so the pairs are rebuilt with l renamed to s. Pairs
    // that become equal collapse: joining 2 into 5 turns (2,7) and (5,7) into the single (5,7).
    // The two classes must not be disequal beforehand, or a pair (s,s) would appear.
    std::set<std::pair<int, int>> moved;
    for (auto [a, b] : diseq) moved.insert({a == l ? s : a, b == l ? s : b});
    diseq = moved;
  }
};

class PartitionJudge : public InferenceTest {
 protected:
  void SetUp() override {
    InferenceTest::SetUp();
    // Variables 0 and 3 are declared integer, 6 real and 5 non-integer, while 1, 2, 4 and 7 stay
    // unconstrained. Joining the classes of 0 and 5 therefore has to clash, whereas joining 0 and
    // 3 does not.
    const Dom doms[] = {Dom::Int, Dom::Real, Dom::Nonint};
    for (int i = 0; i < 8; ++i) {
      std::string n = "x" + std::to_string(i);
      if (i == 0 || i == 3) {
        decl.push_back(Var::Cnstrnt::mk_real(doms[0]));
      } else if (i == 6) {
        decl.push_back(Var::Cnstrnt::mk_real(doms[1]));
      } else if (i == 5) {
        decl.push_back(Var::Cnstrnt::mk_real(doms[2]));
      } else {
        decl.push_back(std::nullopt);
      }
      xs.push_back(decl.back() ? var(n, *decl.back()) : var(n));
      // Positions in xs, decl and the model coincide. This map leads from a term's own index back
      // to that position.
      index_of[xs.back().index()] = i;
    }
  }

  // The constraint of the model class of representative r; none when it has
  // none; throws Var::Cnstrnt::Empty when the declared ones clash.
  std::optional<Var::Cnstrnt> class_cnstrnt(const Model& m, int r, int extra = -1) const {
    std::optional<Var::Cnstrnt> c;
    for (int i = 0; i < 8; ++i) {
      // Passing a second representative as extra intersects over two classes at once, which
      // predicts the outcome of a merge before it is made. The default of -1 matches no class.
      if ((m.rep[i] != r && (extra < 0 || m.rep[i] != extra)) || !decl[i]) continue;
      c = c ? Var::Cnstrnt::inter(*c, *decl[i]) : *decl[i];
    }
    return c;
  }

  // rho's atoms with the declared constraints imply false.
  bool implies_false(const Jst& rho) const {
    Closure c = closure_of(rho);
    // Declared constraints are not atoms of the justification, so they are brought in here. Two
    // connected variables whose constraints have an empty intersection are already a
    // contradiction.
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        if (decl[i] && decl[j] && c.connected(xs[i], xs[j])) {
          try {
            Var::Cnstrnt::inter(*decl[i], *decl[j]);
          } catch (const Var::Cnstrnt::Empty&) {
            return true;
          }
        }
    // The other way to reach false is a disequality atom whose two sides the equality atoms
    // connect.
    for (const Atom& at : Jst::axioms_of(rho).elements())
      if (at.kind() == Atom::Kind::Diseq && c.connected(at.atom().a, at.atom().b)) return true;
    return false;
  }

  // Everything the partition answers agrees with the model, and every
  // justification is sound.
  void check(const Partition& p, const Model& m) const {
    // A fatal assertion only returns from the function or lambda it stands in, so the caller must
    // test HasFatalFailure() afterwards to stop the sequence.
    for (int i = 0; i < 8; ++i) {
      auto [r, rho] = p.find(xs[i]);
      ASSERT_TRUE(r.same(xs[m.rep[i]])) << "x" << i;
      ASSERT_TRUE(implies_equal(rho, xs[i], r));
      ASSERT_EQ(p.is_canonical(xs[i]), m.rep[i] == i);
      ASSERT_TRUE(p.find(r).first.same(r)) << "flat";
      if (m.rep[i] == i) {
        std::vector<int> want;
        m.members_of(i, &want);
        std::set<long> got;
        for (const Term& z : p.v_of().inv(xs[i]).elements()) got.insert(index_of.at(z.index()));
        ASSERT_EQ(got, std::set<long>(want.begin(), want.end()));
      }
      std::optional<Var::Cnstrnt> c = class_cnstrnt(m, m.rep[i]);
      try {
        // An unconstrained class is reported by NotFound rather than by a value, so both outcomes
        // are compared with the optional from the model.
        auto got = p.cnstrnt(xs[i]);
        ASSERT_TRUE(c && got.first == *c) << "x" << i;
      } catch (const NotFound&) {
        ASSERT_FALSE(c) << "x" << i;
      }
      for (int j = 0; j < 8; ++j) {
        auto eq = p.is_equal(xs[i], xs[j]);
        ASSERT_EQ(eq.has_value(), m.rep[i] == m.rep[j]);
        if (eq) {
          ASSERT_TRUE(implies_equal(*eq, xs[i], xs[j]));
        }
        auto de = p.is_diseq(xs[i], xs[j]);
        ASSERT_EQ(de.has_value(), m.is_diseq(i, j)) << i << " " << j;
        if (de) {
          ASSERT_TRUE(implies_diseq(*de, xs[i], xs[j]));
        }
        Jst::Three t = p.is_equal_or_diseq(xs[i], xs[j]);
        // The expected value follows from the two separate queries: Yes if equal, No if disequal,
        // and X if neither is known.
        ASSERT_EQ(t.kind(), eq ? Jst::Three::Yes : de ? Jst::Three::No : Jst::Three::X);
      }
    }
    // The disequalities of each class, justified from each member.
    for (int i = 0; i < 8; ++i) {
      std::set<int> got;
      p.diseqs(xs[i]).iter([&](const D::Set::Elt& zt) {
        int z = index_of.at(zt.first.index());
        got.insert(z);
        // The stored disequality is between representatives, so for a member that is not one, the
        // justification must also contain the equalities leading from it to its representative.
        EXPECT_TRUE(implies_diseq(zt.second, xs[i], zt.first));
      });
      std::set<int> want;
      for (auto [a, b] : m.diseq)
        if (a == m.rep[i]) want.insert(b);
      ASSERT_EQ(got, want) << "x" << i;
    }
    // The stored disequalities: symmetric, between representatives only.
    p.d_of().map().iter([&](const Term& k, const D::Set& s) {
      // A key whose set became empty must be gone from the map, and each entry must have its
      // mirror image with an equal justification.
      ASSERT_FALSE(s.is_empty());
      ASSERT_TRUE(p.is_canonical(k));
      s.iter([&](const D::Set::Elt& yr) {
        auto back = p.d_of().is_diseq(yr.first, k);
        ASSERT_TRUE(back && Jst::equal(*back, yr.second));
      });
    });
  }

  std::vector<Term> xs;
  std::vector<std::optional<Var::Cnstrnt>> decl;
  std::map<long, int> index_of;
};

TEST_F(PartitionJudge, RandomMergesAndDismergesAgreeWithANaiveUnionFind) {
  // How often each kind of contradiction came up: the sequences must meet
  // every kind.
  int diseq_clashes = 0, cnstrnt_clashes = 0, same_class_clashes = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // The Mersenne Twister's output is fixed by the C++ standard and is reduced with a plain
    // modulo, so a reported seed and step replay the same sequence.
    std::mt19937 rng(seed);
    Partition p;
    Model m;
    for (int i = 0; i < 8; ++i) m.rep.push_back(i);
    // Earlier versions and what they printed, to check that they never change.
    std::vector<std::pair<Partition, std::string>> history;
    for (int step = 0; step < 50; ++step) {
      // Values 0 to 5 merge, 6 to 8 dismerge, and 9 drains the queues, so pending facts usually
      // pile up over several steps before being consumed.
      int op = static_cast<int>(rng() % 10);
      int i = static_cast<int>(rng() % 8), j = static_cast<int>(rng() % 8);
      if (i == j) continue;
      const Partition before = p;
      if (step % 7 == 0) history.emplace_back(p, print(Partition::pp, p));
      if (op < 6) {
        Fact::Equal e{xs[i], xs[j], ax_eq(xs[i], xs[j])};
        int ri = m.rep[i], rj = m.rep[j];
        bool clash = false;
        try {
          class_cnstrnt(m, ri, rj);
        } catch (const Var::Cnstrnt::Empty&) {
          clash = true;
        }
        // Merging within one class is never a contradiction. Across classes, either a known
        // disequality or an empty intersection of constraints suffices.
        bool inconsistent = ri != rj && (m.diseq.count({ri, rj}) > 0 || clash);
        try {
          p.merge(e);
          ASSERT_FALSE(inconsistent) << "seed " << seed << " step " << step;
        } catch (const Jst::Inconsistent& x) {
          ASSERT_TRUE(inconsistent) << "seed " << seed << " step " << step;
          // When both reasons apply, the clash is counted as a disequality, so cnstrnt_clashes
          // counts only merges that the constraints alone rule out.
          ++(m.diseq.count({ri, rj}) > 0 ? diseq_clashes : cnstrnt_clashes);
          ASSERT_TRUE(implies_false(x.jst()));
          // A rejected merge must leave no trace. The queue of equalities is compared on its own
          // because Partition::eq has to ignore it: the drain branch expects eq to hold after the
          // queues are emptied.
          ASSERT_TRUE(Partition::eq(p, before));
          ASSERT_TRUE(p.equal().same(before.equal()));
          continue;
        }
        if (ri == rj) {
          ASSERT_TRUE(Partition::eq(p, before));
          ASSERT_TRUE(p.equal().same(before.equal()));
          ASSERT_TRUE(p.diseq().same(before.diseq()));
        } else {
          // Canonical sides keep the caller's orientation; otherwise the
          // greater representative goes on the left and loses.
          bool canonical = ri == i && rj == j;
          int loser = canonical || Term::cmp(xs[ri], xs[rj]) >= 0 ? ri : rj;
          int survivor = loser == ri ? rj : ri;
          const Fact::Equal& head = p.equal().head();
          ASSERT_TRUE(head.lhs.same(xs[loser]) && head.rhs.same(xs[survivor]));
          ASSERT_TRUE(implies_equal(head.rho, xs[loser], xs[survivor]));
          // Collected before the model joins the classes, since the join renames the loser and its
          // pairs could no longer be found.
          std::vector<int> moved;
          for (auto [a, b] : m.diseq)
            if (a == loser) moved.push_back(b);
          m.join(loser, survivor);
          for (int z : moved) {
            // The probe carries an empty justification, so membership in the queue has to depend
            // on the two sides alone.
            bool pending = p.diseq().mem(Fact::Diseq::make(xs[survivor], xs[z], Jst()));
            ASSERT_TRUE(pending);
          }
        }
      } else if (op < 9) {
        Fact::Diseq d{xs[i], xs[j], ax_diseq(xs[i], xs[j])};
        bool same_class = m.rep[i] == m.rep[j];
        bool known = m.is_diseq(i, j);
        try {
          p.dismerge(d);
          ASSERT_FALSE(same_class);
        } catch (const Jst::Inconsistent& x) {
          ASSERT_TRUE(same_class);
          ++same_class_clashes;
          ASSERT_TRUE(implies_false(x.jst()));
          ASSERT_TRUE(Partition::eq(p, before));
          continue;
        }
        if (known) {
          // Repeating a known disequality must neither replace its stored justification nor queue
          // it again.
          ASSERT_TRUE(D::eq(p.d_of(), before.d_of()));
          ASSERT_TRUE(p.diseq().same(before.diseq()));
        } else {
          int a = m.rep[i], b = m.rep[j];
          m.diseq.insert({a, b});
          m.diseq.insert({b, a});
          // The queue may hold the new fact in either orientation, so both are tried.
          Fact::Diseq t1{xs[a], xs[b], Jst()}, t2{xs[b], xs[a], Jst()};
          ASSERT_TRUE(p.diseq().mem(t1) || p.diseq().mem(t2));
        }
      } else {
        // Drain both pending queues: every equality holds, last merged
        // first; every disequality is known.
        while (!p.equal().is_empty()) {
          Fact::Equal expect = p.equal().head();
          Fact::Equal e = p.fresh_equal();
          // The popped equality is brought up to date with later merges, so its right side may
          // have changed and the two sides may have been swapped to put the greater left. The term
          // that lost the merge must still be one of them.
          ASSERT_TRUE(e.lhs.same(expect.lhs) || e.rhs.same(expect.lhs));
          ASSERT_TRUE(Term::cmp(e.lhs, e.rhs) >= 0);
          ASSERT_TRUE(implies_equal(e.rho, e.lhs, e.rhs));
          ASSERT_TRUE(p.is_canonical(e.lhs) || p.is_canonical(e.rhs));
        }
        EXPECT_THROW(p.fresh_equal(), NotFound);
        while (!p.diseq().is_empty()) {
          Fact::Diseq d = p.fresh_diseq();
          ASSERT_TRUE(implies_diseq(d.rho, d.lhs, d.rhs));
          ASSERT_TRUE(p.is_diseq(d.lhs, d.rhs));
        }
        EXPECT_THROW(p.fresh_diseq(), NotFound);
        ASSERT_TRUE(Partition::eq(p, before));
      }
      check(p, m);
      ASSERT_FALSE(HasFatalFailure()) << "seed " << seed << " step " << step;
    }
    // Copies taken along the way must still print the same text, which fails if a later operation
    // on p altered structure shared with them.
    for (const auto& [old, printed] : history) ASSERT_EQ(print(Partition::pp, old), printed);
  }
  // Without these counts the test could pass even if no sequence ever reached one of the
  // contradictions.
  EXPECT_GT(diseq_clashes, 0);
  EXPECT_GT(cnstrnt_clashes, 0);
  EXPECT_GT(same_class_clashes, 0);
}

class PartitionTest : public InferenceTest {};

TEST_F(PartitionTest, MergeMovesDisequalitiesAndQueuesThem) {
  Term x = var("x"), y = var("y"), z = var("z");
  Partition p;
  p.dismerge({x, z, ax_diseq(x, z)});
  while (!p.diseq().is_empty()) p.fresh_diseq();
  // Both sides are canonical, so x loses to y whatever their order. The fact x <> z then becomes y
  // <> z, justified by the merge equality together with the original disequality.
  p.merge({x, y, ax_eq(x, y)});
  EXPECT_TRUE(p.find(x).first.same(y));
  ASSERT_EQ(p.equal().length(), 1);
  EXPECT_TRUE(p.equal().head().lhs.same(x) && p.equal().head().rhs.same(y));
  // The queue was emptied before the merge, so the single element can only come from moving the
  // disequality.
  ASSERT_EQ(p.diseq().cardinal(), 1);
  Fact::Diseq d = p.diseq().min_elt();
  EXPECT_EQ(Jst::to_string(d.rho), Jst::to_string(Jst::dep2(ax_eq(x, y), ax_diseq(x, z))));
  EXPECT_TRUE(p.is_diseq(y, z) && p.is_diseq(z, y));
  EXPECT_FALSE(p.d_of().map().mem(x));
}

TEST_F(PartitionTest, FreshEqualPopsTheLastMergeAndRecanonizesItsRightSide) {
  Term x = var("x"), y = var("y"), z = var("z");
  Partition p;
  p.merge({x, y, ax_eq(x, y)});
  // The pending list is now y = z followed by x = y. The second pop finds that y has since moved
  // to z, and so returns x and z with a justification using both axioms.
  p.merge({y, z, ax_eq(y, z)});
  Fact::Equal first = p.fresh_equal();
  EXPECT_EQ(print(Fact::Equal::pp, first), print(Fact::Equal::pp, Fact::Equal::make(y, z, Jst())));
  Fact::Equal second = p.fresh_equal();
  EXPECT_TRUE((second.lhs.same(x) && second.rhs.same(z)) ||
              (second.lhs.same(z) && second.rhs.same(x)));
  EXPECT_TRUE(implies_equal(second.rho, x, z));
  EXPECT_THROW(p.fresh_equal(), NotFound);
}

TEST_F(PartitionTest, QueriesOnApplicationsAndUnconstrainedClasses) {
  Term x = var("x"), a = cnst("a");
  Partition p;
  // A term that is not a variable gets no equality answer even against itself, although find()
  // returns it unchanged with an empty justification.
  EXPECT_EQ(p.is_equal_or_diseq(a, a).kind(), Jst::Three::X);
  EXPECT_FALSE(p.is_equal(a, a));
  EXPECT_FALSE(p.is_int(x));
  EXPECT_THROW(p.cnstrnt(x), NotFound);
  EXPECT_THROW(p.choose([](const Term& t) { return std::optional<Term>(t); }, a), NotFound);
  EXPECT_TRUE(p.find(a).first.same(a) && p.find(a).second.is_empty());
  Term i = int_var("i");
  p.merge({x, i, ax_eq(x, i)});
  auto j = p.is_int(x);
  ASSERT_TRUE(j);
  // The integer constraint belongs to i, so the answer for x must rest on the equality that links
  // them.
  EXPECT_TRUE(implies_equal(*j, x, i));
}

TEST_F(PartitionTest, ClassTraversals) {
  // Names no other test makes, made in this order, so that w is the greatest.
  Term x = var("ct_x"), y = var("ct_y"), z = var("ct_z"), w = var("ct_w");
  Partition p;
  p.merge({x, w, ax_eq(x, w)});
  p.merge({y, w, ax_eq(y, w)});
  p.merge({z, w, ax_eq(z, w)});
  std::vector<std::string> seen;
  p.iter_if(
      [&](const Term& t) {
        // Throwing NotFound from the callback skips one term without ending the traversal: y is
        // missing from the result but x is still visited.
        if (t.same(y)) throw NotFound();
        seen.push_back(Term::to_string(t));
      },
      x);
  EXPECT_EQ(seen, (std::vector<std::string>{"ct_w", "ct_z", "ct_x"}));
  // Both ways of declining are exercised. The representative w throws and z returns nothing, so
  // the choice falls to y, the next in the traversal.
  auto pick = [&](const Term& t) -> std::optional<std::string> {
    if (t.same(w)) throw NotFound();
    if (t.same(z)) return std::nullopt;
    return Term::to_string(t);
  };
  EXPECT_EQ(p.choose(pick, y), "ct_y");
  // The fold visits the equalities of the members with the representative,
  // the later variable (the greater) on the left.
  auto names = p.fold(
      [](const Fact::Equal& e, std::vector<std::string> acc) {
        acc.push_back(Fact::Equal::to_string(e));
        return acc;
      },
      x, std::vector<std::string>{});
  EXPECT_EQ(names, (std::vector<std::string>{"ct_w = ct_z", "ct_w = ct_y", "ct_w = ct_x"}));
}

TEST_F(PartitionTest, PrintedForms) {
  // Names no other test makes, made in this order, so that u orders after z.
  Term x = var("pf_x"), y = var("pf_y"), z = var("pf_z"), u = var("pf_u");
  Partition p;
  EXPECT_EQ(print(Partition::pp, p), "[]");
  p.merge({x, y, ax_eq(x, y)});
  p.dismerge({u, z, ax_diseq(u, z)});
  EXPECT_EQ(print(Partition::pp, p), "[[pf_y |-> [pf_x]][pf_u <> pf_z]]");
  // This switch and Pretty::flag are static settings that govern the prints after them, so their
  // order relative to the expectations matters.
  Fact::print_justification = true;
  EXPECT_EQ(print(V::pp, p.v_of()), "{{pf_y = pf_x} |- pf_y = pf_x}");
  Pretty::flag = Pretty::Mode::Prefix;
  Fact::print_justification = false;
  EXPECT_EQ(print(D::pp, p.d_of()), "[<>(pf_u,pf_z)]");
}

TEST_F(PartitionTest, WithoutProofsEveryJustificationIsEmpty) {
  // The mode must be set before the axioms are built, so that they too are made without proofs.
  Jst::Mode::set(Jst::Mode::No);
  Term x = var("x"), y = var("y"), z = var("z");
  Partition p;
  p.dismerge({x, z, ax_diseq(x, z)});
  p.merge({x, y, ax_eq(x, y)});
  EXPECT_TRUE(p.find(x).second.is_empty());
  try {
    // With x <> z and x merged into y, this equality is contradictory. It must still be detected
    // when there is no justification to report.
    p.merge({z, y, ax_eq(z, y)});
    FAIL();
  } catch (const Jst::Inconsistent& e) {
    EXPECT_TRUE(e.jst().is_empty());
  }
}

TEST_F(PartitionTest, DiffKeepsWhatTheSecondLacks) {
  Term x = var("x"), y = var("y"), z = var("z"), u = var("u");
  Partition p1;
  p1.merge({x, y, ax_eq(x, y)});
  Partition p2 = p1;
  p2.merge({z, u, ax_eq(z, u)});
  // Recorded between the representatives y and u. The difference drops x = y, which p1 already
  // has, so the disequality is looked up there through y and not x.
  p2.dismerge({x, u, ax_diseq(x, u)});
  Partition d = Partition::diff(p2, p1);
  EXPECT_TRUE(d.is_equal(z, u));
  EXPECT_FALSE(d.is_equal(x, y));
  EXPECT_TRUE(d.is_diseq(y, u));
  EXPECT_TRUE(Partition::diff(p1, p1).is_empty());
  EXPECT_TRUE(p1.is_equal(x, y) && !p1.is_equal(z, u));
}

}  // namespace
}  // namespace kav::testing
