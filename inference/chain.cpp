#include "inference/chain.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/jst.h"
#include "foundation/ref.h"
#include "foundation/sys.h"
#include "foundation/term.h"
#include "inference/cop.h"
#include "inference/infsys.h"
#include "inference/p.h"

namespace kav {
namespace Chain {

namespace {

// The kind of the atom (Equal or Diseq), its left side and the nodes of
// its chain, from the right side down; next[i] is the position of node
// i + 1 among the arguments of node i, and start[i] the first node of the
// run of node i.
struct Spine : RefCounted {
  Atom::Kind kind;
  Term lhs;
  std::vector<Term> nodes;
  std::vector<size_t> next;
  std::vector<size_t> start;
};

bool is_chain_sym(const Sym& f) {
  return f.kind() == Sym::Kind::Product || f.kind() == Sym::Kind::Coproduct;
}

// The chain of t, or nullopt.
std::optional<Spine> spine_of(const Term& t) {
  Spine s;
  for (Term u = t;;) {
    if (!u.is_app() || u.args().empty() || !is_chain_sym(u.sym())) return std::nullopt;
    s.nodes.push_back(u);
    std::optional<size_t> below;
    for (size_t j = 0; j < u.args().size(); ++j) {
      if (!u.args()[j].is_app()) continue;
      if (below) return std::nullopt;
      below = j;
    }
    if (!below) break;
    s.next.push_back(*below);
    u = u.args()[*below];
  }
  // The loop rebuilds every application at its first step: each node must
  // come back from its canonizer as it is.
  for (const Term& u : s.nodes) {
    Term r = Fact::sigma(u.sym(), u.args());
    if (!r.is_app() || !Sym::eq(r.sym(), u.sym()) || !Term::same_list(r.args(), u.args()))
      return std::nullopt;
  }
  s.start.resize(s.nodes.size());
  for (size_t i = 0; i < s.nodes.size(); ++i) {
    const bool same_run =
        i > 0 && Sym::theory_of(s.nodes[i].sym()) == Sym::theory_of(s.nodes[i - 1].sym());
    s.start[i] = same_run ? s.start[i - 1] : i;
  }
  return s;
}

// Nodes i .. d - 1 of the chain with node d replaced by x, rebuilt as the
// loop rebuilds them: with their symbols and their other arguments.
Term rebuild(const Spine& s, size_t i, size_t d, const Term& x) {
  Term c = x;
  for (size_t k = d; k-- > i;) {
    std::vector<Term> args = s.nodes[k].args();
    args[s.next[k]] = c;
    c = Term::App::mk_app(s.nodes[k].sym(), std::move(args));
  }
  return c;
}

// The equality or disequality of lhs and the chain with node d replaced by
// x, as Atom::mk_equal and Atom::mk_diseq build it: the variable on the
// left.
class Step : public Atom::Described {
 public:
  Step(Ref<const Spine> s, size_t d, Term x) : s_(std::move(s)), d_(d), x_(std::move(x)) {}

  size_t hash() const override {
    const long h = Term::App::hash_replaced(s_->nodes[0], s_->nodes[d_], x_);
    return Atom::structure_hash(s_->kind, s_->lhs.hash(), h);
  }

  bool matches(const Atom::Structure& a) const override {
    if (a.kind != s_->kind || !Term::eq(a.a, s_->lhs)) return false;
    Term c = a.b;
    for (size_t i = 0; i < d_; ++i) {
      const Term& u = s_->nodes[i];
      if (!c.is_app() || !Sym::eq(c.sym(), u.sym()) || c.args().size() != u.args().size())
        return false;
      for (size_t j = 0; j < u.args().size(); ++j)
        if (j != s_->next[i] && !Term::eq(c.args()[j], u.args()[j])) return false;
      Term below = c.args()[s_->next[i]];
      c = std::move(below);
    }
    return Term::eq(c, x_);
  }

  bool matches(const Atom::Described& o) const override {
    const Step* t = dynamic_cast<const Step*>(&o);
    if (!t) return o.matches(build());
    if (s_->kind != t->s_->kind || d_ != t->d_ || !Term::eq(x_, t->x_) ||
        !Term::eq(s_->lhs, t->s_->lhs))
      return false;
    if (s_->nodes[0].same(t->s_->nodes[0])) return true;
    for (size_t i = 0; i < d_; ++i) {
      const Term& u = s_->nodes[i];
      const Term& v = t->s_->nodes[i];
      if (!Sym::eq(u.sym(), v.sym()) || u.args().size() != v.args().size() ||
          s_->next[i] != t->s_->next[i])
        return false;
      for (size_t j = 0; j < u.args().size(); ++j)
        if (j != s_->next[i] && !Term::eq(u.args()[j], v.args()[j])) return false;
    }
    return true;
  }

  Atom::Structure build() const override { return {s_->kind, s_->lhs, rebuild(*s_, 0, d_, x_)}; }

 private:
  Ref<const Spine> s_;
  size_t d_;
  Term x_;
};

std::pair<Term, Jst> name(Th i, const Term& t) {
  return i == Th::p ? P::Infsys::name(t) : Cop::Infsys::name(t);
}

}  // namespace

bool abstract_runs(const Fact& fct, const Term& lhs, const Term& rhs, const Term& t0,
                   void (*propagate)()) {
  const Atom::Kind kind = fct.atom().kind();
  if (kind != Atom::Kind::Equal && kind != Atom::Kind::Diseq) return false;
  if (!Infsys::g.facts().is_empty() || !lhs.is_var() || !rhs.is_app()) return false;
  if (!is_chain_sym(rhs.sym())) return false;
  std::optional<Spine> found = spine_of(rhs);
  if (!found || found->start.back() == 0) return false;
  if (!found->nodes[found->start.back()].same(t0)) return false;
  found->kind = kind;
  found->lhs = lhs;
  const Ref<const Spine> s = make_ref<Spine>(std::move(*found));
  // The loop's map of the atom instantiates its sides in the order the atom
  // has them; the atoms it makes have the variable on the left.
  bool var_first = fct.atom().atom().a.same(lhs);
  Jst rho = fct.jst();
  size_t d = s->nodes.size();
  Term x;
  while (true) {
    const size_t a = s->start[d - 1];
    const Term t = d == s->nodes.size() ? s->nodes[a] : rebuild(*s, a, d, x);
    auto [y, tau] = name(Sym::theory_of(t.sym()), t);
    rho = var_first ? Jst::dep3(rho, Jst::dep0(), tau) : Jst::dep3(rho, tau, Jst::dep0());
    var_first = true;
    d = a;
    x = y;
    Atom::of_described(std::make_unique<Step>(s, d, x));
    const bool pending = !Infsys::p.equal().is_empty() || !Infsys::p.diseq().is_empty();
    const bool done = pending || s->start[d - 1] == 0;
    if (done) {
      const Term c = rebuild(*s, 0, d, x);
      Atom built =
          kind == Atom::Kind::Equal ? Atom::mk_equal(s->lhs, c) : Atom::mk_diseq(s->lhs, c);
      Infsys::g.put(Fact(built, rho));
    }
    propagate();
    if (done) return true;
    Sys::check_break();
  }
}

}  // namespace Chain
}  // namespace kav
