// Shared helpers of the logical-context tests: a fixture on a freshly
// started engine, builders of terms and atoms, and the SMT-LIB text of atoms
// with a z3 session that answers many checks in one run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/bitv.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/pretty.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "inference/context.h"
#include "inference/engine.h"
#include "theories/arith.h"

namespace kav::context_test {

using Q = Mpa::Q;

// Gives the context tests their terms, a known engine state and a way to ask z3. The builders make
// variables, applications and numerals; the fixture resets the engine and its global settings
// around each test. Smt turns atoms into SMT-LIB text by recursion over their terms, and z3_many
// wraps lists of such texts into one script and returns the output lines in order. The caller
// supplies declarations whose names and sorts agree with what Smt prints.
inline Term var(const std::string& n) {
  return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_unconstrained());
}
inline Term int_var(const std::string& n) {
  return Term::Var::mk_var(Name::of_string(n), Var::Cnstrnt::mk_real(Dom::Int));
}
inline Sym fsym(const std::string& n) { return Sym::Uninterp::make(Name::of_string(n)); }
inline Term app(const std::string& f, std::vector<Term> args) {
  return Term::App::mk_app(fsym(f), std::move(args));
}
inline Term num(long n) { return Arith::mk_num(Q::of_int(n)); }

class ContextTest : public ::testing::Test {
 protected:
  // The engine is started before the reset hooks run, and the settings are written last, so that
  // they hold whatever the hooks do.
  void SetUp() override {
    init_engine();
    Tools::do_at_reset();
    restore();
  }
  // Undoes settings a test changed, even when it ended early on a failed assertion.
  void TearDown() override { restore(); }

  static void restore() {
    Pretty::flag = Pretty::Mode::Mixfix;
    Jst::Mode::set(Jst::Mode::Dep);
    Trace::reset();
    Context::coi_enabled = 0;
    // Context::add can raise this minimum by itself, so it has to be put back even for tests that
    // never touch it.
    Context::semantic_coi_min = 3;
    Context::syntactic_coi_min = -1;
    Context::statistics = false;
    Context::Mode::value = Context::Mode::Value::Internals;
  }
};

// SMT-LIB text over one sort: Real, or Int for integer problems.
struct Smt {
  bool ints = false;

  std::string sort() const { return ints ? "Int" : "Real"; }
  // SMT-LIB has no negative literals, so the sign is taken off and put around the result: over
  // Real, -3/2 becomes (- (/ 3.0 2.0)) and 4 becomes 4.0, while with ints 4 stays 4.
  std::string q(const Q& v) const {
    const std::string n = Mpa::Z::to_string(Q::numerator(Q::abs(v)));
    const std::string d = Mpa::Z::to_string(Q::denominator(v));
    const std::string a = d == "1" ? (ints ? n : n + ".0") : "(/ " + n + ".0 " + d + ".0)";
    return Q::is_neg(v) ? "(- " + a + ")" : a;
  }
  std::string term(const Term& t) const {
    if (t.is_var()) {
      // The name without the domain that variables print with.
      std::string n = Term::to_string(t);
      // A variable printed as y{int} becomes |y|; a name without a brace is kept whole, since find
      // then returns npos.
      return "|" + n.substr(0, n.find('{')) + "|";
    }
    const Sym& f = t.sym();
    switch (f.op()) {
      case Sym::Op::Num:
        return q(Sym::Arith::d_num(f));
      case Sym::Op::Multq:
        return "(* " + q(Sym::Arith::d_multq(f)) + " " + term(t.args()[0]) + ")";
      case Sym::Op::Add: {
        std::string s = "(+";
        for (const Term& a : t.args()) s += " " + term(a);
        return s + ")";
      }
      case Sym::Op::Const: {
        const Bitv& b = Sym::Bv::d_const(f);
        std::string bits = "#b";
        // A binary literal starts with its highest bit, so the loop runs from length - 1 down to
        // 0: a vector of width 4 with only bit 0 set prints as #b0001.
        for (long i = Bitv::length(b); i-- > 0;) bits += Bitv::get(b, i) ? "1" : "0";
        return bits;
      }
      case Sym::Op::Conc:
        // Our first operand holds the low bits.
        return "(concat " + term(t.args()[1]) + " " + term(t.args()[0]) + ")";
      case Sym::Op::Sub: {
        const auto [n, i, j] = Sym::Bv::d_sub(f);
        (void)n;
        // extract takes the high index first, so the slice from 1 to 2 is written (_ extract 2 1).
        return "((_ extract " + std::to_string(j) + " " + std::to_string(i) + ") " +
               term(t.args()[0]) + ")";
      }
      case Sym::Op::Mult: {
        std::string m = "(*";
        for (const Term& a : t.args()) m += " " + term(a);
        return m + ")";
      }
      case Sym::Op::Create:
        // A constant array must name its own sort, as the element alone does not tell the index
        // sort.
        return "((as const (Array " + sort() + " " + sort() + ")) " + term(t.args()[0]) + ")";
      case Sym::Op::Select:
        return "(select " + term(t.args()[0]) + " " + term(t.args()[1]) + ")";
      case Sym::Op::Update:
        return "(store " + term(t.args()[0]) + " " + term(t.args()[1]) + " " + term(t.args()[2]) +
               ")";
      default:
        break;
    }
    const std::string name = "|" + Sym::to_string(f) + "|";
    // A constant is printed bare, because SMT-LIB does not allow an application without arguments.
    if (t.args().empty()) return name;
    std::string s = "(" + name;
    for (const Term& a : t.args()) s += " " + term(a);
    return s + ")";
  }
  std::string atom(const Atom& a) const {
    const Atom::Structure& s = a.atom();
    const std::string zero = ints ? "0" : "0.0";
    switch (s.kind) {
      case Atom::Kind::TT:
        return "true";
      case Atom::Kind::FF:
        return "false";
      case Atom::Kind::Equal:
        return "(= " + term(s.a) + " " + term(s.b) + ")";
      case Atom::Kind::Diseq:
        return "(not (= " + term(s.a) + " " + term(s.b) + "))";
      case Atom::Kind::Nonneg:
        return "(>= " + term(s.a) + " " + zero + ")";
      case Atom::Kind::Pos:
        return "(> " + term(s.a) + " " + zero + ")";
    }
    // Every kind listed above returns on its own; this only gives the function a result after the
    // switch.
    return "true";
  }
};

// One z3 run answering a list of independent checks, each a list of
// assertions (in the declarations' scope).
inline std::vector<std::string> z3_many(const std::string& decls,
                                        const std::vector<std::vector<std::string>>& checks) {
  std::ostringstream script;
  script << decls << "\n";
  for (const auto& c : checks) {
    // Each check has its own scope, so its assertions are gone before the next one, while the
    // declarations made ahead of the first push stay.
    script << "(push 1)\n";
    for (const auto& a : c) script << "(assert " << a << ")\n";
    script << "(check-sat)\n(pop 1)\n";
  }
  // mkstemp writes the chosen name over the X's, so this has to be a writable array.
  char path[] = "/tmp/kav-ctx-z3-XXXXXX";
  const int fd = mkstemp(path);
  // An empty result differs in length from any non-empty list of checks, which is how the caller
  // notices.
  if (fd < 0) return {};
  close(fd);
  {
    // The inner scope closes the stream, and so flushes the script, before z3 opens the file.
    std::ofstream out(path);
    out << script.str();
  }
  std::vector<std::string> answers;
  // The limit of 120 seconds covers the whole batch, not one check. Error output is merged in, so
  // messages turn up among the answers and change their number.
  const std::string cmd = std::string("z3 -T:120 ") + path + " 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) {
      std::string line(buf.data());
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      answers.push_back(line);
    }
    pclose(p);
  }
  std::remove(path);
  return answers;
}

}  // namespace kav::context_test
