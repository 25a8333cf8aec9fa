// Random bit-vector expressions for the canonizer and solver tests, with
// their translation to SMT-LIB 2 and a checker of the canonical form.
//
// Bit order: here x ++ y puts x at the low positions, so it is (concat y x)
// in SMT-LIB; x[i..j] is ((_ extract j i) x); a constant's text form starts
// with bit 0, so its SMT-LIB literal is the text reversed.
#pragma once

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/term.h"
#include "theories/bitvector.h"

namespace kav::bv_test {

// An expression as generated, before canonization.
struct BvExpr {
  enum class Kind { Var, Const, Conc, Sub } kind;
  long width;
  std::string name;   // Var
  std::string bits;   // Const, text form
  long i = 0, j = 0;  // Sub
  std::vector<std::shared_ptr<const BvExpr>> args;
};
using BvExprPtr = std::shared_ptr<const BvExpr>;

// The canonical term of e, built with the constructors only.
inline Term canonize(const BvExpr& e);

inline Term bv_var(const std::string& name, long w) {
  return Term::Var::mk_var(Name::of_string(name), Var::Cnstrnt::mk_bitvector(w));
}

inline Term canonize(const BvExpr& e) {
  switch (e.kind) {
    case BvExpr::Kind::Var:
      return bv_var(e.name, e.width);
    case BvExpr::Kind::Const:
      return Bitvector::mk_const(Bitv::from_string(e.bits));
    case BvExpr::Kind::Conc:
      return Bitvector::mk_conc(e.args[0]->width, e.args[1]->width, canonize(*e.args[0]),
                                canonize(*e.args[1]));
    case BvExpr::Kind::Sub:
      return Bitvector::mk_sub(e.args[0]->width, e.i, e.j, canonize(*e.args[0]));
  }
  return Term();
}

inline std::string smt_const(const std::string& text) {
  return "#b" + std::string(text.rbegin(), text.rend());
}

inline std::string to_smt(const BvExpr& e) {
  switch (e.kind) {
    case BvExpr::Kind::Var:
      return "|" + e.name + "|";
    case BvExpr::Kind::Const:
      return smt_const(e.bits);
    case BvExpr::Kind::Conc:
      return "(concat " + to_smt(*e.args[1]) + " " + to_smt(*e.args[0]) + ")";
    case BvExpr::Kind::Sub:
      return "((_ extract " + std::to_string(e.j) + " " + std::to_string(e.i) + ") " +
             to_smt(*e.args[0]) + ")";
  }
  return "";
}

// A variable's SMT-LIB name: its printed name (Var::pretty on), quoted.
inline std::string smt_name(const Term& x) { return "|" + Term::to_string(x) + "|"; }

// The SMT-LIB form of a term of width > 0 built from variables, constants,
// concatenations and extractions.
inline std::string to_smt(const Term& t) {
  if (Bitvector::is_interp(t)) {
    switch (t.sym().op()) {
      case Sym::Op::Const:
        return smt_const(Bitv::to_string(Bitvector::d_const(t)));
      case Sym::Op::Conc:
        return "(concat " + to_smt(t.args()[1]) + " " + to_smt(t.args()[0]) + ")";
      case Sym::Op::Sub: {
        auto [n, i, j, x] = Bitvector::d_sub(t);
        return "((_ extract " + std::to_string(j) + " " + std::to_string(i) + ") " + to_smt(x) +
               ")";
      }
      default:
        break;
    }
  }
  return smt_name(t);
}

// Declarations for the variables of t (and of the other terms given).
inline std::string smt_declarations(const std::vector<Term>& ts) {
  std::map<std::string, long> seen;
  for (const Term& t : ts)
    Bitvector::iter([&](const Term& x) { seen[smt_name(x)] = *Bitvector::width(x); }, t);
  std::string out;
  for (const auto& [n, w] : seen)
    out += "(declare-const " + n + " (_ BitVec " + std::to_string(w) + "))\n";
  return out;
}

// Whether t is in the canonical form that the constructors maintain; why
// says what is wrong otherwise.
inline bool is_canonical(const Term& t, std::string* why) {
  auto fail = [&](const std::string& s) {
    *why = s;
    return false;
  };
  std::vector<Term> todo{t};
  while (!todo.empty()) {
    Term s = todo.back();
    todo.pop_back();
    if (!Bitvector::is_interp(s)) continue;
    switch (s.sym().op()) {
      case Sym::Op::Const:
        break;
      case Sym::Op::Conc: {
        auto [n, m, x, y] = Bitvector::d_conc(s);
        if (n == 0 || m == 0) return fail("empty operand");
        if (Bitvector::width(x) != n || Bitvector::width(y) != m) return fail("width mismatch");
        if (Bitvector::is_interp(y) && y.sym().op() == Sym::Op::Conc)
          return fail("right operand is a concatenation");
        bool cx = Bitvector::is_interp(x) && x.sym().op() == Sym::Op::Const;
        bool cy = Bitvector::is_interp(y) && y.sym().op() == Sym::Op::Const;
        if (cy && cx) return fail("adjacent constants");
        if (cy && Bitvector::is_interp(x) && x.sym().op() == Sym::Op::Conc) {
          const Term& last = x.args()[1];
          if (Bitvector::is_interp(last) && last.sym().op() == Sym::Op::Const)
            return fail("adjacent constants at the seam");
        }
        if (Bitvector::is_interp(x) && x.sym().op() == Sym::Op::Sub && Bitvector::is_interp(y) &&
            y.sym().op() == Sym::Op::Sub) {
          auto [n1, i1, j1, x1] = Bitvector::d_sub(x);
          auto [n2, i2, j2, x2] = Bitvector::d_sub(y);
          if (Term::eq(x1, x2) && i2 == j1 + 1) return fail("adjacent extractions");
        }
        todo.push_back(x);
        todo.push_back(y);
        break;
      }
      case Sym::Op::Sub: {
        auto [n, i, j, x] = Bitvector::d_sub(s);
        if (i == 0 && j == n - 1) return fail("whole extraction");
        if (j < i || i < 0 || j >= n) return fail("bad bounds");
        if (Bitvector::is_interp(x)) return fail("extraction of a bit-vector application");
        if (Bitvector::width(x) != n) return fail("width mismatch");
        break;
      }
      default:
        return fail("ill-formed");
    }
  }
  return true;
}

// An assignment of values to variables, by variable index.
using BvAssignment = std::map<long, Bitv>;

// The value of a term built from variables, constants, concatenations and
// extractions under an assignment of all its variables.
inline Bitv eval(const Term& t, const BvAssignment& a) {
  if (Bitvector::is_interp(t)) {
    switch (t.sym().op()) {
      case Sym::Op::Const:
        return Bitvector::d_const(t);
      case Sym::Op::Conc:
        return Bitv::append(eval(t.args()[0], a), eval(t.args()[1], a));
      case Sym::Op::Sub: {
        auto [n, i, j, x] = Bitvector::d_sub(t);
        return Bitv::sub(eval(x, a), i, j - i + 1);
      }
      default:
        break;
    }
  }
  return a.at(t.index());
}

// The variables of the terms, each once, in order of first occurrence.
inline std::vector<Term> variables(const std::vector<Term>& ts) {
  std::vector<Term> out;
  for (const Term& t : ts)
    Bitvector::iter(
        [&](const Term& x) {
          for (const Term& y : out)
            if (y.same(x)) return;
          out.push_back(x);
        },
        t);
  return out;
}

// Calls f on every assignment of values to the variables xs (total width at
// most 20 bits).
template <class F>
void for_all_assignments(const std::vector<Term>& xs, F&& f) {
  long total = 0;
  for (const Term& x : xs) total += *Bitvector::width(x);
  for (unsigned long code = 0; code < (1ul << total); ++code) {
    BvAssignment a;
    unsigned long c = code;
    for (const Term& x : xs) {
      long w = *Bitvector::width(x);
      Bitv v = Bitv::create(w, false);
      for (long k = 0; k < w; ++k, c >>= 1) Bitv::set(v, k, c & 1);
      a[x.index()] = v;
    }
    f(a);
  }
}

// The values of xs under a, as one string (a key for sets of assignments).
inline std::string key_of(const std::vector<Term>& xs, const BvAssignment& a) {
  std::string k;
  for (const Term& x : xs) k += Bitv::to_string(a.at(x.index())) + "|";
  return k;
}

// A generator of random expressions over fixed variables.
class BvGen {
 public:
  BvGen(std::mt19937& rng, std::vector<std::pair<std::string, long>> vars)
      : rng_(rng), vars_(std::move(vars)) {}

  // A random expression of width w, nested at most depth deep.
  BvExpr expr(long w, int depth) { return *make(w, depth); }
  BvExprPtr make(long w, int depth) {
    auto e = std::make_shared<BvExpr>();
    e->width = w;
    int choice = depth <= 0 ? static_cast<int>(rng_() % 3) : static_cast<int>(rng_() % 6);
    if (choice >= 3 && w >= 2 && rng_() % 2 == 0) {
      long n = 1 + static_cast<long>(rng_() % (w - 1));
      e->kind = BvExpr::Kind::Conc;
      e->args = {make(n, depth - 1), make(w - n, depth - 1)};
      return e;
    }
    if (choice >= 3 || choice == 2) {
      // An extraction of w bits out of something wider (or as wide).
      long n = w + static_cast<long>(rng_() % 4);
      long i = static_cast<long>(rng_() % (n - w + 1));
      e->kind = BvExpr::Kind::Sub;
      e->i = i;
      e->j = i + w - 1;
      e->args = {depth <= 0 ? leaf(n) : make(n, depth - 1)};
      return e;
    }
    return leaf(w, choice == 0);
  }
  // A variable of width w when there is one, else (or when constant) a
  // constant.
  BvExprPtr leaf(long w, bool constant = false) {
    std::vector<std::string> fit;
    for (const auto& [n, vw] : vars_)
      if (vw == w) fit.push_back(n);
    auto e = std::make_shared<BvExpr>();
    e->width = w;
    if (!constant && !fit.empty()) {
      e->kind = BvExpr::Kind::Var;
      e->name = fit[rng_() % fit.size()];
      return e;
    }
    if (!constant && rng_() % 3 != 0) {
      // A variable wider than w, cut down.
      std::vector<std::pair<std::string, long>> wider;
      for (const auto& v : vars_)
        if (v.second > w) wider.push_back(v);
      if (!wider.empty()) {
        auto [n, vw] = wider[rng_() % wider.size()];
        auto x = std::make_shared<BvExpr>();
        x->kind = BvExpr::Kind::Var;
        x->width = vw;
        x->name = n;
        long i = static_cast<long>(rng_() % (vw - w + 1));
        e->kind = BvExpr::Kind::Sub;
        e->i = i;
        e->j = i + w - 1;
        e->args = {x};
        return e;
      }
    }
    e->kind = BvExpr::Kind::Const;
    for (long k = 0; k < w; ++k) e->bits += (rng_() % 2) ? '1' : '0';
    return e;
  }
  std::string declarations() const {
    std::string out;
    for (const auto& [n, w] : vars_)
      out += "(declare-const |" + n + "| (_ BitVec " + std::to_string(w) + "))\n";
    return out;
  }

 private:
  std::mt19937& rng_;
  std::vector<std::pair<std::string, long>> vars_;
};

}  // namespace kav::bv_test
