// Satisfiability on the engine side, against a logical context whose
// consistency z3 decides (or a table of conflicts, for the exact cases).
#include "sat/prop_sat.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/init.h"
#include "sat/registry.h"
#include "sat/sat_api.h"
#include "tests/support/z3.h"
#include "tests/unit/sat/prop_support.h"
#include "theories/arith.h"

namespace kav {
namespace {

// One z3 process for the whole binary, spoken to through pipes.
class Z3Session {
 public:
  // The process starts at the first query and ends when statics are destroyed at exit. All queries
  // share it, so each one has to leave the solver as it found it.
  static Z3Session& get() {
    static Z3Session s;
    return s;
  }
  // nullopt when the atoms are jointly satisfiable, else the names of an
  // unsatisfiable core.
  std::optional<std::vector<std::string>> core(const std::vector<std::string>& decls,
                                               const std::vector<std::string>& named) {
    // Declarations and assertions are made inside a push and pop pair, so the next query can
    // declare x0 or reuse the name a12 without a clash. The whole question goes out as one text,
    // then exactly one answer line is read for it.
    std::ostringstream q;
    q << "(push)\n";
    for (const std::string& d : decls) q << d << "\n";
    for (const std::string& n : named) q << n << "\n";
    q << "(check-sat)\n";
    send(q.str());
    std::string answer = line();
    std::optional<std::vector<std::string>> result;
    if (answer == "unsat") {
      // z3 can give a core only while the unsat answer is its latest result, so this comes before
      // the pop. It also relies on the option that the constructor sends.
      send("(get-unsat-core)\n");
      std::string c = line();
      std::vector<std::string> names;
      std::string word;
      // Splits the answer at parentheses and blanks: "(a3 a17)" gives a3 and a17. A core of "()"
      // gives an empty vector, which still counts as unsatisfiable because the optional holds a
      // value.
      for (char ch : c) {
        if (ch == '(' || ch == ')' || ch == ' ') {
          if (!word.empty()) names.push_back(word);
          word.clear();
        } else {
          word += ch;
        }
      }
      if (!word.empty()) names.push_back(word);
      result = names;
    } else {
      // An error message or an empty line at end of input lands here as well. The test then fails,
      // with the query shown, and the caller gets nullopt as if the answer had been sat.
      EXPECT_EQ(answer, "sat") << q.str();
    }
    send("(pop)\n");
    return result;
  }

 private:
  Z3Session() {
    // Index 0 of a pipe is its reading end and index 1 its writing end. The child reads its
    // questions from `to` and writes its answers to `from`.
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      // If the child kept the writing end of its own input, it would never see end of file there,
      // and the wait in the destructor would not return.
      close(to[1]);
      close(from[0]);
      execlp("z3", "z3", "-in", static_cast<char*>(nullptr));
      // Reached only when z3 could not be started. _exit skips the exit handlers and the flushing
      // of stdio buffers that the child inherited from the test process.
      _exit(127);
    }
    // With its copy of the answer pipe's writing end closed, the parent reads end of file if the
    // child dies, instead of blocking for ever.
    close(to[0]);
    close(from[1]);
    out_ = fdopen(to[1], "w");
    in_ = fdopen(from[0], "r");
    send("(set-option :produce-unsat-cores true)\n");
  }
  ~Z3Session() {
    // Closing the question stream comes first: z3 ends at end of input, and waitpid then collects
    // it. Waiting before the close would block.
    std::fclose(out_);
    std::fclose(in_);
    waitpid(pid_, nullptr, 0);
  }
  void send(const std::string& s) {
    std::fputs(s.c_str(), out_);
    // The stream is buffered. Without the flush z3 could still be waiting for a question while
    // this process waits for its answer.
    std::fflush(out_);
  }
  std::string line() {
    // Returns the text without its newline. At end of file it returns what has been read so far,
    // possibly nothing.
    std::string s;
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n') s += static_cast<char>(c);
    return s;
  }
  pid_t pid_;
  FILE* out_;
  FILE* in_;
};

// The meaning of every atom of the tests, by index, in SMT-LIB.
std::map<long, std::string>& texts() {
  // Filled by with_text and read with at(), so asking about an atom whose meaning was not entered
  // throws std::out_of_range.
  static std::map<long, std::string> t;
  return t;
}

const std::vector<std::string> kDecls = {"(declare-fun x0 () Real)", "(declare-fun x1 () Real)",
                                         "(declare-fun x2 () Real)", "(declare-fun f (Real) Real)"};

// The z3 judge: the core of the atoms by index, or nullopt.
std::optional<std::vector<long>> z3_judge(const std::vector<long>& atoms) {
  // Each assertion is named after its atom, and SMT-LIB allows a name only once, so repeated atoms
  // are dropped. The names carry the way back: atom 12 is asserted as a12, and cutting off the
  // first letter of a12 in the core gives 12 again.
  std::set<long> seen;
  std::vector<std::string> named;
  for (long i : atoms) {
    if (!seen.insert(i).second) continue;
    named.push_back("(assert (! " + texts().at(i) + " :named a" + std::to_string(i) + "))");
  }
  auto c = Z3Session::get().core(kDecls, named);
  if (!c) return std::nullopt;
  std::vector<long> r;
  for (const std::string& n : *c) r.push_back(std::stol(n.substr(1)));
  return r;
}

// A logical context: the asserted atoms, most recent first.
struct MockContext {
  std::vector<long> atoms;
};

// The operations that BasicPropSat is built on here. The judge and the two hooks are static, so a
// test changes them for the whole binary until the fixture's SetUp puts the defaults back.
struct MockOps {
  using Context = MockContext;
  // Returns nullopt for consistent atoms and otherwise a core of them. The list may hold repeated
  // atoms, which both z3_judge and the table made by conflicts accept.
  static inline std::function<std::optional<std::vector<long>>(const std::vector<long>&)> judge =
      z3_judge;
  static inline long throw_on = -1;  // an atom whose assertion fails with an exception
  static inline std::function<void()> during_add;
  static Context empty() { return {}; }
  // Has three outcomes: valid when the atom is already listed, ok with the longer context, or
  // inconsistent. Adding 5 to {7, 3} asks the judge about {5, 7, 3}, and the given context is
  // never changed.
  static ContextStatus<Context> add(const Context& s, const Atom& a) {
    if (a.index() == throw_on) throw Failure("mock add");
    if (during_add) during_add();
    // Compares indices only and does not ask what follows logically. After x0 = 1, the atom x0 >=
    // 0 is therefore still added, and the context grows to two atoms.
    for (long i : s.atoms)
      if (i == a.index()) return ContextStatus<Context>::valid(Jst());
    std::vector<long> all = s.atoms;
    all.insert(all.begin(), a.index());
    auto core = judge(all);
    if (!core) return ContextStatus<Context>::ok(Context{all});
    Atom::Set j;
    for (long i : *core) j = j.add(Atom::of_index(i));
    // Without justifications the judge's core is dropped, so the solver learns only that there is
    // a conflict and has to find the atoms to blame by itself.
    return ContextStatus<Context>::inconsistent(Jst::Mode::is_none() ? Jst() : Jst::of_axioms(j));
  }
  static bool is_inconsistent(const Context& s, const std::vector<Atom>& l) {
    std::vector<long> all = s.atoms;
    for (const Atom& a : l) all.push_back(a.index());
    return judge(all).has_value();
  }
  static Atom::Set atoms_of(const Context& s) {
    Atom::Set r;
    for (long i : s.atoms) r = r.add(Atom::of_index(i));
    return r;
  }
  static void pp(Formatter& f, const Context& s) {
    std::vector<Atom> l;
    for (long i : s.atoms) l.push_back(Atom::of_index(i));
    Pretty::list(f, Atom::pp, l);
  }
  // The judge decides everything: no case split is ever open.
  static std::optional<std::vector<std::vector<Atom>>> splits(const Context&, long, bool*) {
    return std::vector<std::vector<Atom>>();
  }
};

using S = BasicPropSat<MockOps>;
using prop_test::pvar;
using prop_test::random_prop;
using prop_test::true_in_model;

std::string text_of(const Atom& a) { return texts().at(a.index()); }
std::string to_smt(const Prop& p) { return prop_test::to_smt(p, {}, text_of); }

Term var(int i) {
  return Term::Var::mk_var(Name::of_string("x" + std::to_string(i)),
                           kav::Var::Cnstrnt::mk_unconstrained());
}
Term num(long n) { return Arith::mk_num(Mpa::Q::of_int(n)); }
Term f(const Term& t) { return Term::App::mk_app(Sym::Uninterp::make(Name::of_string("f")), {t}); }
// SMT-LIB has no negative literals, so -2 is written as the application "(- 2)".
std::string smt_num(long n) { return n < 0 ? "(- " + std::to_string(-n) + ")" : std::to_string(n); }

// Interns the atom and its negation with their meanings.
Atom with_text(const Atom& a, const std::string& text) {
  // The negation gets a text too, because the solver may assert it and z3_judge then looks it up.
  // emplace keeps the first text of an index, so entering the same atom again changes nothing.
  texts().emplace(a.index(), text);
  texts().emplace(PropAtoms::negate(a).index(), "(not " + text + ")");
  return a;
}

// The terms go to the engine and the strings to z3. Nothing compares the two, so callers must make
// them say the same thing.
Atom eq(const Term& a, const Term& b, const std::string& ta, const std::string& tb) {
  return with_text(Atom::mk_equal(a, b), "(= " + ta + " " + tb + ")");
}

// A random atom over x0..x2, f and small constants.
Atom random_atom(std::mt19937& rng, bool ground_links) {
  // j always differs from i: for i = 2 the sum is 3 or 4, which gives 0 or 1. This keeps trivial
  // equations such as x2 = x2 out.
  int i = static_cast<int>(rng() % 3), j = static_cast<int>((i + 1 + rng() % 2) % 3);
  // c lies in -2..2 and d is c + 1 or c + 2, so a ground atom from the last case never says f(c) =
  // c.
  long c = static_cast<long>(rng() % 5) - 2, d = c + 1 + static_cast<long>(rng() % 2);
  std::string xi = "x" + std::to_string(i), xj = "x" + std::to_string(j);
  // The default case, a ground application such as f(1) = 2, can be drawn only when ground_links
  // is set, since the remainder otherwise stops at 6.
  switch (rng() % (ground_links ? 8 : 7)) {
    case 0:
      return eq(var(i), var(j), xi, xj);
    case 1:
      return eq(var(i), num(c), xi, smt_num(c));
    case 2:
      return with_text(Atom::mk_nonneg(Arith::mk_addq(Mpa::Q::of_int(c), var(i))),
                       "(>= (+ " + xi + " " + smt_num(c) + ") 0)");
    case 3:
      return with_text(
          Atom::mk_pos(Arith::mk_addq(Mpa::Q::of_int(c), Arith::mk_sub(var(i), var(j)))),
          "(> (+ (- " + xi + " " + xj + ") " + smt_num(c) + ") 0)");
    case 4:
      return eq(f(var(i)), var(j), "(f " + xi + ")", xj);
    case 5:
      return eq(f(var(i)), num(c), "(f " + xi + ")", smt_num(c));
    case 6:
      return eq(f(var(i)), f(var(j)), "(f " + xi + ")", "(f " + xj + ")");
    default:
      return eq(f(num(c)), num(d), "(f " + smt_num(c) + ")", smt_num(d));
  }
}

class PropSatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_foundation();
    Arith::init();
    S::init();
  }
  // The hooks are static and would carry over from the test before. The justification mode is
  // saved here so that TearDown can restore it whatever the test sets.
  void SetUp() override {
    saved_mode_ = Jst::Mode::get();
    MockOps::judge = z3_judge;
    MockOps::throw_on = -1;
    MockOps::during_add = nullptr;
  }
  void TearDown() override {
    Jst::Mode::set(saved_mode_);
    S::statistics = false;
    S::show_explanations = false;
    S::set_validate(false);
    S::set_num_refinements(0);
  }
  Jst::Mode saved_mode_ = Jst::Mode::Dep;
};

// A table of conflicts: the atoms are inconsistent when they hold one of the
// sets; the core is that set.
std::function<std::optional<std::vector<long>>(const std::vector<long>&)> conflicts(
    std::vector<std::vector<long>> sets) {
  // The first listed set that is contained in the atoms wins, so the order of the table decides
  // the core when several match. With {{1, 2}, {2, 3}} the atoms 1, 2, 3 give {1, 2}. The table is
  // captured by value and outlives the call.
  return [sets](const std::vector<long>& atoms) -> std::optional<std::vector<long>> {
    std::set<long> have(atoms.begin(), atoms.end());
    for (const auto& s : sets) {
      bool all = true;
      for (long i : s) all = all && have.count(i) > 0;
      if (all) return s;
    }
    return std::nullopt;
  };
}

// Fetches an engine operation by the name it is registered under. The caller gets a copy, so
// registering another function under that name later does not affect it.
template <class F>
F op(const char* name) {
  const F* f = Registry::lookup_as<F>(name);
  EXPECT_NE(f, nullptr) << name;
  return *f;
}

TEST_F(PropSatTest, ConstantsAndTheGivenContext) {
  Atom a = eq(var(0), var(1), "x0", "x1");
  MockContext s{{a.index()}};
  auto r = S::sat(s, Prop::mk_true());
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->first.valuation.empty());
  EXPECT_TRUE(r->first.literals.is_empty());
  EXPECT_EQ(r->second.atoms, s.atoms);
  EXPECT_FALSE(S::sat(s, Prop::mk_false()).has_value());
  EXPECT_FALSE(S::in_use());
}

TEST_F(PropSatTest, EachVariableAndAtomEntersTheStoreOnce) {
  Atom a = eq(var(0), var(1), "x0", "x1");
  Atom na = Atom::mk_diseq(var(0), var(1));
  // The variable occurs three times, once negated, and a twice. One variable id and two atom ids
  // are expected, since a and its negation are separate atoms in the store.
  Prop p = Prop::mk_disj({pvar(0), Prop::mk_neg(pvar(0)), Prop::mk_poslit(a), Prop::mk_poslit(na),
                          Prop::mk_poslit(a), pvar(0)});
  ASSERT_TRUE(S::sat(MockContext{}, p).has_value());
  EXPECT_EQ(S::var_ids().size(), 1u);
  EXPECT_TRUE(S::atom_ids().mem(a));
  EXPECT_TRUE(S::atom_ids().mem(na));
  long n = 0;
  S::atom_ids().iter([&n](const Atom&, long) { ++n; });
  EXPECT_EQ(n, 2);
}

TEST_F(PropSatTest, AnAtomThatFollowsFromTheContext) {
  Atom a = eq(var(0), num(1), "x0", "1");
  Atom b = with_text(Atom::mk_nonneg(var(0)), "(>= x0 0)");
  MockContext s{{a.index()}};
  auto r = S::sat(s, Prop::mk_poslit(a));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->second.atoms, s.atoms);
  EXPECT_TRUE(r->first.literals.mem(a));
  // The top context is unchanged by an atom that already holds there.
  op<KavsatOps::Unit>("prop_reset")();
  EXPECT_TRUE(op<KavsatOps::OfAtom>("prop_add")(a.index()));
  EXPECT_EQ(op<std::function<MockContext()>>("prop_top")().atoms, s.atoms);
  EXPECT_TRUE(op<KavsatOps::OfAtom>("prop_add")(b.index()));
  EXPECT_EQ(op<std::function<MockContext()>>("prop_top")().atoms.size(), 2u);
}

TEST_F(PropSatTest, DefinitionsAreExpandedWithTheBindingsAtTheirUse) {
  Name x = Name::of_string("x"), p = Name::of_string("p");
  // let x := p | p in let p := ff in x: the inner p is the one that counts.
  Prop inner = Prop::mk_let(p, Prop::mk_false(), Prop::mk_var(x));
  Prop f = Prop::mk_let(x, Prop::mk_disj({Prop::mk_var(p), Prop::mk_var(p)}), inner);
  // At the use of x the nearest p is false, so x becomes ff | ff and there is no model. With the
  // binding in force at the definition, p would be free and the formula satisfiable.
  EXPECT_FALSE(S::sat(MockContext{}, f).has_value());
  // An unused definition is never translated.
  Atom a = eq(var(1), var(2), "x1", "x2");
  ASSERT_TRUE(S::sat(MockContext{}, Prop::mk_let(x, Prop::mk_poslit(a), pvar(0))).has_value());
  EXPECT_FALSE(S::atom_ids().mem(a));
}

TEST_F(PropSatTest, FailedSearchesReleaseTheSolver) {
  Name x = Name::of_string("x"), y = Name::of_string("y");
  Atom a = eq(var(0), var(2), "x0", "x2");
  auto message = [](const Prop& p) {
    try {
      S::sat(MockContext{}, p);
    } catch (const InvalidArgument& e) {
      return e.message();
    }
    return std::string("no error");
  };
  struct Case {
    Prop p;
    // In the first case the definition is a bare variable and is refused although x is never used.
    // In the third the cycle runs through y: x needs y, and y needs x again.
    std::string message;
  } cases[] = {
      {Prop::mk_let(x, pvar(1), pvar(0)), "No variable definitions"},
      {Prop::mk_let(x, Prop::mk_disj({Prop::mk_var(x), pvar(0)}), Prop::mk_var(x)),
       "Recursive definition of x"},
      {Prop::mk_let(x, Prop::mk_disj({Prop::mk_var(y), pvar(0)}),
                    Prop::mk_let(y, Prop::mk_disj({Prop::mk_var(x), pvar(1)}), Prop::mk_var(x))),
       "Recursive definition of x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message(c.p), c.message);
    EXPECT_FALSE(S::in_use());
    EXPECT_EQ(sat_formula_manager, nullptr);
  }
  // An exception of the context passes through, and the solver is free again.
  MockOps::throw_on = a.index();
  EXPECT_THROW(S::sat(MockContext{}, Prop::mk_poslit(a)), Failure);
  EXPECT_FALSE(S::in_use());
  MockOps::throw_on = -1;
  EXPECT_TRUE(S::sat(MockContext{}, Prop::mk_poslit(a)).has_value());
}

TEST_F(PropSatTest, NoSecondSearchWhileOneRuns) {
  Atom a = eq(var(0), var(1), "x0", "x1");
  std::string inner;
  // The hook runs inside the outer search, when the context is asked to add a. It catches the
  // refusal itself, so the outer search carries on and still finds its model.
  MockOps::during_add = [&inner] {
    try {
      S::sat(MockContext{}, Prop::mk_true());
    } catch (const InvalidArgument& e) {
      inner = e.message();
    }
  };
  EXPECT_TRUE(S::sat(MockContext{}, Prop::mk_poslit(a)).has_value());
  EXPECT_EQ(inner, "SAT solver already in use");
}

TEST_F(PropSatTest, ExplanationStoreAndScratchContext) {
  Atom a = eq(var(0), num(0), "x0", "0");
  Atom b = eq(var(0), num(1), "x0", "1");
  Atom c = with_text(Atom::mk_nonneg(var(1)), "(>= x1 0)");
  MockOps::judge = conflicts({{a.index(), b.index()}});
  MockContext start{{c.index()}};
  // This search is run to make {c} the starting context for the registered operations used below.
  ASSERT_TRUE(S::sat(start, Prop::mk_poslit(c)).has_value());
  auto add = op<KavsatOps::OfAtom>("prop_add");
  auto scratch = op<KavsatOps::OfAtom>("add_scratch_context");
  op<KavsatOps::Unit>("prop_reset")();
  EXPECT_TRUE(add(a.index()));
  EXPECT_FALSE(op<KavsatOps::Test>("prop_is_explained")());
  EXPECT_FALSE(add(b.index()));
  EXPECT_TRUE(op<KavsatOps::Test>("prop_is_explained")());
  EXPECT_EQ(op<KavsatOps::Count>("prop_explain_size")(), 2);
  std::vector<Atom> pushed = Atom::Set::singleton(a).add(b).elements();
  EXPECT_EQ(op<KavsatOps::Count>("prop_explain_pop")(), pushed[1].index());
  // A successful add clears the explained state but leaves the store alone: one of the two atoms
  // has been popped, and the other is still there afterwards.
  EXPECT_TRUE(add(c.index()));
  EXPECT_FALSE(op<KavsatOps::Test>("prop_is_explained")());
  EXPECT_EQ(op<KavsatOps::Count>("prop_explain_size")(), 1);
  EXPECT_EQ(op<KavsatOps::Count>("prop_explain_pop")(), pushed[0].index());
  EXPECT_TRUE(op<KavsatOps::Test>("prop_is_explained")() == false);
  EXPECT_THROW(op<KavsatOps::Count>("prop_explain_pop")(), StackEmpty);
  // The scratch context starts empty, and an inconsistent atom leaves it
  // and the explanation store as they were.
  op<KavsatOps::Unit>("reset_scratch_context")();
  EXPECT_TRUE(S::scratch_context().atoms.empty());
  EXPECT_TRUE(scratch(a.index()));
  EXPECT_FALSE(scratch(b.index()));
  EXPECT_EQ(S::scratch_context().atoms, std::vector<long>{a.index()});
  EXPECT_TRUE(op<KavsatOps::Test>("prop_explain_is_empty")());
  // The stack operations on an empty stack.
  op<KavsatOps::Unit>("prop_pop")();
  EXPECT_THROW(op<KavsatOps::Unit>("prop_pop")(), StackEmpty);
  EXPECT_THROW(op<KavsatOps::Unit>("prop_dup")(), StackEmpty);
  EXPECT_THROW(add(a.index()), StackEmpty);
}

TEST_F(PropSatTest, TheStartingContextStaysOutOfExplanations) {
  Atom a = eq(var(0), var(1), "x0", "x1");
  Atom b = eq(var(0), num(1), "x0", "1");
  Atom c = eq(var(1), num(2), "x1", "2");
  MockOps::judge = conflicts({{a.index(), b.index(), c.index()}});
  ASSERT_TRUE(S::sat(MockContext{{a.index()}}, Prop::mk_poslit(b)).has_value());
  auto add = op<KavsatOps::OfAtom>("prop_add");
  EXPECT_TRUE(add(b.index()));
  EXPECT_FALSE(add(c.index()));
  // The judge's core has three atoms, but a belongs to the starting context, so only b and c are
  // reported.
  EXPECT_EQ(op<KavsatOps::Count>("prop_explain_size")(), 2);
}

TEST_F(PropSatTest, ExplanationsShownAndChecked) {
  Atom a = eq(var(0), num(0), "x0", "0");
  Atom b = eq(var(0), num(1), "x0", "1");
  // A context that blames a alone for the conflict of a and b.
  MockOps::judge = [a, b](const std::vector<long>& atoms) -> std::optional<std::vector<long>> {
    bool has_a = std::count(atoms.begin(), atoms.end(), a.index()) > 0;
    bool has_b = std::count(atoms.begin(), atoms.end(), b.index()) > 0;
    if (has_a && has_b) return std::vector<long>{a.index()};
    return std::nullopt;
  };
  ASSERT_TRUE(S::sat(MockContext{}, Prop::mk_true()).has_value());
  auto add = op<KavsatOps::OfAtom>("prop_add");
  op<KavsatOps::Unit>("prop_reset")();
  S::show_explanations = true;
  // The check tests the explanation on its own. {a} is consistent for this judge, which needs both
  // atoms for a conflict, so the explanation is printed a second time as suspicious.
  S::set_validate(true);
  EXPECT_TRUE(add(b.index()));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(add(a.index()));
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, "\nExplanation: \n{x0 = 0}\n Suspicious explanation:{x0 = 0}\n");
}

TEST_F(PropSatTest, AssignmentPrinting) {
  EXPECT_EQ(Pretty::to_string(S::Assignment::pp, S::Assignment{}), "");
  Atom a = eq(var(0), var(1), "x0", "x1");
  S::Assignment m{{{Name::of_string("p"), true}, {Name::of_string("q"), false}},
                  Atom::Set::singleton(a)};
  EXPECT_EQ(Pretty::to_string(S::Assignment::pp, m), "[p |-> :true; q |-> :false][x0 = x1]");
}

TEST_F(PropSatTest, StatisticsAfterUnsatisfiableSearchesToo) {
  S::statistics = true;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(S::sat(MockContext{}, Prop::mk_conj({pvar(0), Prop::mk_neg(pvar(0))})));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Statistics..."), std::string::npos);
}

TEST_F(PropSatTest, WrappersKeepTheOperationTheyFound) {
  long ids[] = {-5, 7};
  EXPECT_EQ(kavsat_head(FormulaIds(ids, 2)), -5);
  EXPECT_EQ(kavsat_is_nil(FormulaIds()), 1);
  // The call above has already found the operation. The replacement answers false for everything,
  // so a second answer of 1 shows that the wrapper did not look it up again.
  Registry::register_value("prop_is_nil", KavsatOps::IsNil([](FormulaIds) { return false; }));
  EXPECT_EQ(kavsat_is_nil(FormulaIds()), 1);
  kavsat_initialize();
  // An empty disjunction is false and an empty conjunction is true, the neutral elements of the
  // two connectives.
  EXPECT_EQ(kavsat_mk_or(FormulaIds()), kavsat_mk_false());
  EXPECT_EQ(kavsat_mk_and(FormulaIds()), kavsat_mk_true());
  EXPECT_THROW(kavsat_mk_not(12345), Failure);
  kavsat_finalize();
}

// Pure propositional formulas against brute force over their variables.
TEST_F(PropSatTest, PropositionalFormulasAgainstBruteForce) {
  // The seed is fixed, so a failing round comes back in the next run.
  std::mt19937 rng(11);
  const int vars = 4;
  for (int round = 0; round < 200; ++round) {
    Prop p = random_prop(rng, {}, vars, 4);
    bool expected = false;
    // Each m is one assignment, with bit i giving the value of variable i: m = 5 makes p0 and p2
    // true. The loop ends at the first assignment that satisfies the formula.
    for (int m = 0; m < (1 << vars) && !expected; ++m) {
      auto value = [m](const Name& x) {
        // Reads the variable's number from the second character of its name, so this works for at
        // most ten variables.
        int i = Name::to_string(x)[1] - '0';
        return (m >> i) & 1 ? 1 : -1;
      };
      expected = prop_test::eval(p, {}, value, [](const Atom&) { return 0; }) == 1;
    }
    auto r = S::sat(MockContext{}, p);
    ASSERT_EQ(r.has_value(), expected) << Pretty::to_string(Prop::pp, p);
    if (r) {
      EXPECT_TRUE(true_in_model(r->first, p)) << Pretty::to_string(Prop::pp, p);
    }
  }
}

// Random Boolean combinations of arithmetic and uninterpreted atoms, with and
// without a starting context, in both proof modes and with refinements: z3
// confirms every unsatisfiable answer; a model makes the formula true, and
// its literals with the starting context are consistent.
TEST_F(PropSatTest, TheoryFormulasAgainstZ3) {
  if (!testing::z3_available()) GTEST_SKIP() << "z3 not available";
  struct Setting {
    Jst::Mode mode;
    long refinements;
  } settings[] = {{Jst::Mode::Dep, 0}, {Jst::Mode::No, 0}, {Jst::Mode::No, 3}};
  std::mt19937 rng(5);
  for (const Setting& setting : settings) {
    Jst::Mode::set(setting.mode);
    S::set_num_refinements(setting.refinements);
    for (int round = 0; round < 40; ++round) {
      std::vector<Atom> pool;
      for (int k = 0; k < 5; ++k) pool.push_back(random_atom(rng, round % 2 == 0));
      MockContext start;
      if (round % 3 != 0) {
        Atom c = random_atom(rng, true);
        // The starting atom is kept only when it is consistent by itself, so the search begins
        // from a context that has a model.
        if (!z3_judge({c.index()})) start.atoms.push_back(c.index());
      }
      Prop p = random_prop(rng, pool, 2, 3);
      std::string formula = to_smt(p);
      std::vector<std::string> named;
      for (long i : start.atoms) named.push_back("(assert " + texts().at(i) + ")");
      std::vector<std::string> decls = kDecls;
      // These must match the variable count passed to random_prop: 2 there means p0 and p1 here.
      decls.push_back("(declare-fun p0 () Bool)");
      decls.push_back("(declare-fun p1 () Bool)");
      for (int d = 1; d <= 3; ++d)
        decls.push_back("(declare-fun q" + std::to_string(d) + " () Bool)");
      named.push_back("(assert " + formula + ")");
      // These assertions have no names, so the core says nothing about the reason. Only its
      // presence is used.
      bool z3_sat = !Z3Session::get().core(decls, named).has_value();
      auto r = S::sat(start, p);
      ASSERT_EQ(r.has_value(), z3_sat) << Pretty::to_string(Prop::pp, p) << "\n" << formula;
      if (!r) continue;
      EXPECT_TRUE(true_in_model(r->first, p)) << Pretty::to_string(Prop::pp, p);
      // Joins the starting atoms and the model's literals and asks z3 again. This finds a model
      // that satisfies the formula but contradicts the theory or the start.
      std::vector<long> model = start.atoms;
      for (const Atom& a : r->first.literals.elements()) model.push_back(a.index());
      EXPECT_FALSE(z3_judge(model).has_value()) << Pretty::to_string(Prop::pp, p);
      // The context reached extends the starting one.
      for (long i : start.atoms)
        EXPECT_NE(std::find(r->second.atoms.begin(), r->second.atoms.end(), i),
                  r->second.atoms.end());
    }
  }
}

}  // namespace
}  // namespace kav
namespace kav {
namespace {
// Without justifications, explanations must not trust shared variables alone:
// atoms meet through ground applications and through the starting context.
TEST_F(PropSatTest, ExplanationsWithoutJustificationsStaySound) {
  Jst::Mode::set(Jst::Mode::No);
  std::mt19937 rng(3);
  // The narrow ranges make conflicts frequent. f(x) is set to 0 or 1 and f of a constant to 2 or
  // 3, so x0 = 0, f(x0) = 1 and f(0) = 2 clash whatever values are drawn for the right-hand sides.
  auto small = [&rng]() -> Atom {
    int i = static_cast<int>(rng() % 2);
    long c = static_cast<long>(rng() % 2), d = static_cast<long>(rng() % 2);
    std::string xi = "x" + std::to_string(i);
    switch (rng() % 4) {
      case 0:
        return eq(var(i), num(c), xi, smt_num(c));
      case 1:
        return eq(f(var(i)), num(d), "(f " + xi + ")", smt_num(d));
      case 2:
        return eq(f(num(c)), num(d + 2), "(f " + smt_num(c) + ")", smt_num(d + 2));
      default:
        return eq(var(0), var(1), "x0", "x1");
    }
  };
  int unsat = 0;
  for (int round = 0; round < 150; ++round) {
    std::vector<Atom> pool;
    for (int k = 0; k < 5; ++k) pool.push_back(small());
    MockContext start;
    if (round % 2 == 0) {
      Atom c = small();
      // Needs no consistency check, as each form that small produces has a model by itself.
      start.atoms.push_back(c.index());
    }
    Prop p = random_prop(rng, pool, 1, 3);
    std::vector<std::string> named;
    for (long i : start.atoms) named.push_back("(assert " + texts().at(i) + ")");
    std::vector<std::string> decls = kDecls;
    decls.push_back("(declare-fun p0 () Bool)");
    named.push_back("(assert " + to_smt(p) + ")");
    bool z3_sat = !Z3Session::get().core(decls, named).has_value();
    unsat += z3_sat ? 0 : 1;
    auto r = S::sat(start, p);
    ASSERT_EQ(r.has_value(), z3_sat) << Pretty::to_string(Prop::pp, p);
  }
  // Guards against a run in which every formula was satisfiable and no explanation mattered to the
  // answer.
  EXPECT_GT(unsat, 0);
}
}  // namespace
}  // namespace kav
namespace kav {
namespace {
// Without justifications, the atom whose assertion failed is not the whole
// story when its partner is linked through a ground application or through
// the starting context only; blaming it alone would learn that it is false.
TEST_F(PropSatTest, ExplanationsBeyondSharedVariables) {
  // f(0) = 2 and f(0) = 3 contradict each other without sharing a variable. x0 = 0 and x1 = 1 do
  // so only together with the link x0 = x1, which is placed in the starting context.
  Atom fa = eq(f(num(0)), num(2), "(f 0)", "2"), fb = eq(f(num(0)), num(3), "(f 0)", "3");
  Atom xa = eq(var(0), num(0), "x0", "0"), xb = eq(var(1), num(1), "x1", "1");
  Atom link = eq(var(0), var(1), "x0", "x1");
  struct Case {
    Atom a, b;
    MockContext start;
  } cases[] = {{fa, fb, {}}, {fb, fa, {}}, {xa, xb, {{link.index()}}}, {xb, xa, {{link.index()}}}};
  Jst::Mode::set(Jst::Mode::No);
  for (long refinements : {0, 3}) {
    S::set_num_refinements(refinements);
    for (const Case& c : cases) {
      Prop a = Prop::mk_poslit(c.a), b = Prop::mk_poslit(c.b);
      // b must hold, so a must not: (a | p0) & (b | a) & (b | ~a).
      Prop p = Prop::mk_conj({Prop::mk_disj({a, pvar(0)}), Prop::mk_disj({b, a}),
                              Prop::mk_disj({b, Prop::mk_neg(a)})});
      // A model exists: with a true the last clause asks for b, which conflicts with a. So a is
      // false, p0 satisfies the first clause and b the other two. Learning that b is false would
      // wrongly leave no model.
      auto r = S::sat(c.start, p);
      ASSERT_TRUE(r.has_value()) << Pretty::to_string(Prop::pp, p);
      EXPECT_TRUE(r->first.literals.mem(c.b));
      EXPECT_TRUE(true_in_model(r->first, p));
    }
  }
}
}  // namespace
}  // namespace kav
