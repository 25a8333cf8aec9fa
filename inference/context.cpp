#include "inference/context.h"

#include <algorithm>
#include <map>
#include <string>

#include "foundation/error.h"
#include "foundation/pretty.h"
#include "foundation/sym.h"
#include "foundation/sys.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "inference/arr.h"
#include "inference/d.h"
#include "inference/fact.h"
#include "inference/v.h"
#include "theories/arith.h"

namespace kav {

const Context& Context::empty() {
  static const Context e;
  return e;
}

bool Context::eq(const Context& a, const Context& b) {
  return Partition::eq(a.p_, b.p_) && Combine::E::eq(a.eqs_, b.eqs_);
}

// ---- Assertion -----------------------------------------------------------------

namespace {

// The generated-name counter for processing a on top of upper: past every
// generated variable of a as well. An atom may name variables made after the
// context it is added to (a case split found in a later context of a
// search, say), and a variable made now must not come out as one of them.
long counter_for(long upper, const Atom& a) {
  long k = upper;
  for (const Term& x : Atom::vars_of(a))
    if (!Term::Var::is_external(x)) k = std::max(k, x.var().index());
  return k;
}

}  // namespace

Context::Status Context::add_unreduced(const Context& s, const Atom& a) {
  const Combine::Config cfg = s.config_of();
  auto [a1, rho] = Combine::simplify(cfg, a);
  if (Atom::is_true(a1)) return Status::valid(rho);
  if (Atom::is_false(a1)) return Status::inconsistent(Jst::dep2(rho, Jst::axiom(a)));
  Term::Var::k = counter_for(s.upper_, a);
  try {
    const long dropped = Arr::T::dropped;
    Combine::Config out = Combine::process(Fact(a1, Jst::dep2(rho, Jst::axiom(a))), cfg);
    // A step that dropped swaps may have left out what makes a new.
    const bool cut = Arr::T::dropped != dropped;
    if (!cut && Combine::E::eq(s.eqs_, out.e) && V::eq(s.p_.v_of(), out.p.v_of()) &&
        D::eq(s.p_.d_of(), out.p.d_of()))
      return Status::valid(explain_valid(s, a, rho));
    return Status::ok(Context(PList<Atom>::cons(a, s.ctxt_), std::move(out.p), std::move(out.e),
                              Term::Var::k, s.truncated_ || cut));
  } catch (const Jst::Inconsistent& x) {
    return Status::inconsistent(x.jst());
  }
}

// Processing left the context as it was, so a follows from it, but nothing
// records which atoms it follows from: the explanation of the negation's
// inconsistency, less the negation, names them. Where the negation is not
// refuted, the whole context stands in.
Jst Context::explain_valid(const Context& s, const Atom& a, const Jst& rho) {
  if (Jst::Mode::is_none()) return rho;
  struct KeepCounter {
    long k = Term::Var::k;
    ~KeepCounter() { Term::Var::k = k; }
  } keep_counter;
  const Atom na = Atom::negate(Arith::mk_neg, a);
  try {
    const Combine::Config cfg = s.config_of();
    auto [n1, tau] = Combine::simplify(cfg, na);
    const Jst sigma = Jst::dep2(tau, Jst::axiom(na));
    if (Atom::is_false(n1)) return Jst::of_axioms(Jst::axioms_of(sigma).remove(na));
    if (!Atom::is_true(n1)) {
      Term::Var::k = counter_for(s.upper_, na);
      Combine::process(Fact(n1, sigma), cfg);
    }
  } catch (const Jst::Inconsistent& x) {
    return Jst::of_axioms(Jst::axioms_of(x.jst()).remove(na));
  }
  Atom::Set all;
  for (const Atom& b : s.ctxt_) all = all.add(b);
  return Jst::dep2(rho, Jst::of_axioms(all));
}

Context::Status Context::add(const Context& s, const Atom& a) {
  Status st = add_unreduced(s, a);
  if (st.kind() != Status::Kind::Inconsistent) return st;
  return Status::inconsistent(coi(s, a, st.jst()));
}

Context::Status Context::addl(const Context& s, const std::vector<Atom>& al) {
  Context cur = s;
  for (const Atom& a : al) {
    Status st = add(cur, a);
    switch (st.kind()) {
      case Status::Kind::Valid:
        break;
      case Status::Kind::Inconsistent:
        return st;
      case Status::Kind::Ok:
        cur = st.context();
        break;
    }
  }
  return Status::ok(cur);
}

bool Context::is_inconsistent(const Context& s, const std::vector<Atom>& al) {
  return addl(s, al).kind() == Status::Kind::Inconsistent;
}

bool Context::is_valid(const Context& s, const std::vector<Atom>& al) {
  return std::all_of(al.begin(), al.end(),
                     [&s](const Atom& a) { return add(s, a).kind() == Status::Kind::Valid; });
}

Context Context::diff(const Context& s1, const Context& s2) {
  return Context(s1.ctxt_, Partition::diff(s1.p_, s2.p_), Combine::E::diff(s1.eqs_, s2.eqs_),
                 s1.upper_, s1.truncated_);
}

// ---- Printing --------------------------------------------------------------------

void Context::pp(Formatter& fmt, const Context& s) {
  switch (Mode::value) {
    case Mode::Value::Context: {
      std::vector<Atom> atoms = s.ctxt_.to_vector();
      std::reverse(atoms.begin(), atoms.end());
      Pretty::set(fmt, Atom::pp, atoms);
      return;
    }
    case Mode::Value::Internals:
      if (!s.p_.v_of().is_empty()) {
        fmt.print_string("\nV: ");
        V::pp(fmt, s.p_.v_of());
      }
      if (!s.p_.d_of().is_empty()) {
        fmt.print_string("\nD: ");
        D::pp(fmt, s.p_.d_of());
      }
      if (!s.eqs_.is_empty()) {
        fmt.print_string("\n");
        Combine::E::pp(fmt, s.eqs_);
      }
      return;
    case Mode::Value::None:
      return;
  }
}

// ---- Cone of influence -------------------------------------------------------

namespace {

// Sets the proof mode for the lifetime of the guard.
class ProofMode {
 public:
  explicit ProofMode(Jst::Mode m) : saved_(Jst::Mode::get()) { Jst::Mode::set(m); }
  ~ProofMode() { Jst::Mode::set(saved_); }
  ProofMode(const ProofMode&) = delete;
  ProofMode& operator=(const ProofMode&) = delete;

 private:
  Jst::Mode saved_;
};

// The uninterpreted symbols of an atom's terms, sorted by Sym::cmp.
std::vector<Sym> uninterp_syms(const Atom& x) {
  std::vector<Sym> out;
  std::vector<Term> todo;
  const Atom::Structure& s = x.atom();
  if (!s.a.is_null()) todo.push_back(s.a);
  if (!s.b.is_null()) todo.push_back(s.b);
  while (!todo.empty()) {
    Term t = std::move(todo.back());
    todo.pop_back();
    if (!t.is_app()) continue;
    if (Sym::Uninterp::is(t.sym())) out.push_back(t.sym());
    for (const Term& a : t.args())
      if (a.is_app()) todo.push_back(a);
  }
  std::sort(out.begin(), out.end(), [](const Sym& a, const Sym& b) { return Sym::cmp(a, b) < 0; });
  out.erase(
      std::unique(out.begin(), out.end(), [](const Sym& a, const Sym& b) { return Sym::eq(a, b); }),
      out.end());
  return out;
}

// The atoms of an explanation (the new atom first, then the others in set
// order) and their links, indexed by variable and by uninterpreted symbol so
// that a cone costs the size of the explanation, not its square.
struct Links {
  std::vector<Atom> atoms;
  struct TermLess {
    bool operator()(const Term& a, const Term& b) const { return Term::compare(a, b) < 0; }
  };
  struct SymLess {
    bool operator()(const Sym& a, const Sym& b) const { return Sym::cmp(a, b) < 0; }
  };
  std::map<Term, std::vector<size_t>, TermLess> by_var;
  std::map<Sym, std::vector<size_t>, SymLess> by_sym;
  std::vector<std::vector<Term>> vars;
  std::vector<std::vector<Sym>> syms;

  Links(const Atom& a, const Jst& j) {
    atoms.push_back(a);
    for (const Atom& b : Jst::axioms_of(j).elements())
      if (!Atom::equal(a, b)) atoms.push_back(b);
    for (size_t k = 0; k < atoms.size(); ++k) {
      Sys::check_break();
      std::vector<Term> vs;
      Atom::vars_of(atoms[k]).iter([&vs](const Term& x) { vs.push_back(x); });
      for (const Term& x : vs) by_var[x].push_back(k);
      std::vector<Sym> fs = uninterp_syms(atoms[k]);
      for (const Sym& f : fs) by_sym[f].push_back(k);
      vars.push_back(std::move(vs));
      syms.push_back(std::move(fs));
    }
  }
  // The atoms linked to atom i (sharing a variable or a symbol) that are not
  // yet in, in set order.
  std::vector<size_t> fresh_neighbours(size_t i, const std::vector<bool>& in) const {
    std::vector<size_t> out;
    for (const Term& x : vars[i])
      for (size_t k : by_var.at(x))
        if (!in[k]) out.push_back(k);
    for (const Sym& f : syms[i])
      for (size_t k : by_sym.at(f))
        if (!in[k]) out.push_back(k);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
};

}  // namespace

namespace {

// The atoms asserted in order into a scratch context (proof mode No, no
// cone): whether one of them is found inconsistent. An exception other than
// an inconsistency counts as not found.
bool engine_refutes(const std::vector<Atom>& atoms,
                    Context::Status (*add)(const Context&, const Atom&)) {
  ProofMode no(Jst::Mode::No);
  Context scratch;
  try {
    for (const Atom& b : atoms) {
      Context::Status st = add(scratch, b);
      if (st.kind() == Context::Status::Kind::Inconsistent) return true;
      if (st.kind() == Context::Status::Kind::Ok) scratch = st.context();
    }
  } catch (const Sys::Break&) {
    throw;
  } catch (const Error&) {
  }
  return false;
}

}  // namespace

Jst Context::coi(const Context& s, const Atom& a, const Jst& j0) {
  // The scratch contexts number their variables from 0: the counter of the
  // caller is put back afterwards.
  struct KeepCounter {
    long k = Term::Var::k;
    ~KeepCounter() { Term::Var::k = k; }
  } keep_counter;
  Jst j = j0;
  if (Jst::Mode::is_none()) {
    Atom::Set all = Atom::Set::singleton(a);
    for (const Atom& b : s.ctxt_) all = all.add(b);
    j = Jst::of_axioms(all);
  }
  const long n = Jst::axioms_of(j).cardinal();
  enum class Method { None, Syntactic, Semantic };
  Method method = Method::None;
  if (coi_enabled == 1) {
    method = Method::Syntactic;
  } else if (coi_enabled == 2) {
    method = Method::Semantic;
  } else if (semantic_coi_min >= 0 && n >= semantic_coi_min) {
    method = Method::Semantic;
  } else if (syntactic_coi_min >= 0 && n >= syntactic_coi_min) {
    method = Method::Syntactic;
  }

  Jst r = j;
  if (method != Method::None) {
    const Links links(a, j);
    std::vector<bool> in(links.atoms.size(), false);
    std::vector<size_t> stack{0};
    in[0] = true;
    std::vector<Atom> result{a};
    if (method == Method::Syntactic) {
      while (!stack.empty()) {
        Sys::check_break();
        const size_t i = stack.back();
        stack.pop_back();
        for (size_t k : links.fresh_neighbours(i, in)) {
          in[k] = true;
          result.push_back(links.atoms[k]);
          stack.push_back(k);
        }
      }
      Trace::msg(
          "coi", "COI",
          [](Formatter& f, const std::pair<long, long>& p) {
            Pretty::pair(
                f, [](Formatter& g, long x) { g.printf("%d", x); },
                [](Formatter& g, long x) { g.printf("%d", x); }, p.first, p.second);
          },
          std::pair<long, long>(static_cast<long>(result.size()), n));
      // The links may miss an interaction (an incomplete theory, a shared
      // interpreted constant): keep the smaller set only when it is
      // inconsistent by itself.
      if (static_cast<long>(result.size()) < n && engine_refutes(result, add_unreduced)) {
        Atom::Set rs;
        for (const Atom& b : result) rs = rs.add(b);
        r = Jst::of_axioms(rs);
      }
    } else {
      // The new atom goes first, then the linked atoms one by one until the
      // set is inconsistent; a set that never becomes inconsistent falls
      // back to the whole explanation.
      ProofMode no(Jst::Mode::No);
      Context scratch;
      std::optional<Atom::Set> found;
      std::vector<bool> skipped(links.atoms.size(), false);
      try {
        Status st = add_unreduced(scratch, a);
        if (st.kind() == Status::Kind::Inconsistent) found = Atom::Set::singleton(a);
        if (st.kind() == Status::Kind::Ok) scratch = st.context();
        Atom::Set rs = Atom::Set::singleton(a);
        while (!found && !stack.empty()) {
          Sys::check_break();
          const size_t i = stack.back();
          stack.pop_back();
          for (size_t k : links.fresh_neighbours(i, in)) {
            // An atom found valid earlier may be met again: it stays out.
            if (in[k] || skipped[k]) continue;
            Status stb = add_unreduced(scratch, links.atoms[k]);
            switch (stb.kind()) {
              case Status::Kind::Valid:
                skipped[k] = true;
                break;
              case Status::Kind::Inconsistent:
                found = rs.add(links.atoms[k]);
                break;
              case Status::Kind::Ok:
                scratch = stb.context();
                in[k] = true;
                rs = rs.add(links.atoms[k]);
                stack.push_back(k);
                break;
            }
            if (found) break;
          }
        }
      } catch (const Sys::Break&) {
        throw;
      } catch (const Error&) {
        found.reset();
      }
      if (found) r = Jst::of_axioms(*found);
    }
  }

  const long nr = Jst::axioms_of(r).cardinal();
  const double ratio = r.same(j) || n == 0 ? 1.0 : static_cast<double>(nr) / n;
  if (statistics) {
    ++num_of_inconsistencies;
    total_savings += ratio;
  }
  if (ratio > 0.97) {
    if (semantic_coi_min >= 0 && semantic_coi_min <= 150) {
      ++semantic_coi_min;
    } else if (syntactic_coi_min >= 0 && syntactic_coi_min <= 150) {
      ++syntactic_coi_min;
    }
  } else if (ratio < 0.9) {
    if (semantic_coi_min > 0) {
      --semantic_coi_min;
    } else if (syntactic_coi_min > 0) {
      --syntactic_coi_min;
    }
  }
  return r;
}

// ---- Start-up ------------------------------------------------------------------

namespace {

void print_statistics() {
  if (!Context::statistics) return;
  Formatter& fmt = Formatter::err_formatter();
  if (Context::coi_enabled == 2 || Context::semantic_coi_min >= 0) {
    fmt.printf("\nSemantic cone of influence (min: %d)", std::max(Context::semantic_coi_min, 0));
  } else if (Context::coi_enabled == 1 || Context::syntactic_coi_min >= 0) {
    fmt.printf("\nSyntactic cone of influence (min: %d)", std::max(Context::syntactic_coi_min, 0));
  } else {
    fmt.printf("\nNo cone of influence");
  }
  fmt.printf("\nNumber of inconsistencies: %d", Context::num_of_inconsistencies);
  const long savings =
      Context::num_of_inconsistencies == 0
          ? 0
          : static_cast<long>(100.0 *
                              (1.0 - Context::total_savings /
                                         static_cast<double>(Context::num_of_inconsistencies)));
  fmt.printf("\nCone of influence savings: %d / 100", savings);
  fmt.printf("\n@.");
}

}  // namespace

void Context::init() {
  static bool done = false;
  if (done) return;
  done = true;
  Tools::add_at_reset([] { num_of_inconsistencies = 0; });
  Tools::add_at_reset([] { total_savings = 0.0; });
  Tools::add_at_exit(print_statistics);
}

}  // namespace kav
