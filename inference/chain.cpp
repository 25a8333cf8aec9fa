#include "inference/chain.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/jst.h"
#include "foundation/ref.h"
#include "foundation/sys.h"
#include "foundation/term.h"
#include "inference/arr.h"
#include "inference/bv.h"
#include "inference/cop.h"
#include "inference/infsys.h"
#include "inference/la.h"
#include "inference/p.h"

namespace kav {
namespace Chain {

namespace {

constexpr size_t kNever = SIZE_MAX;

// A constant argument of a node, of a theory that has no chain symbol.
struct Slot {
  size_t node;
  size_t arg;
  Term t;
  // Scanned before the node's chain argument (every slot of the last node).
  bool left;
};

// The kind of the atom (Equal or Diseq), its left side and the nodes of
// its chain, from the right side down; next[i] is the position of node
// i + 1 among the arguments of node i. The namings append to `named` (the name of each, in
// order) and set `when` (the number of namings once slot k had its name
// `name`): a step made after t namings sees exactly the slots whose `when`
// is at most t, so the steps share one spine however many there are.
struct Spine : RefCounted {
  Atom::Kind kind;
  Term lhs;
  std::vector<Term> nodes;
  std::vector<size_t> next;
  // By node, then by position; those of node i are first[i] .. first[i + 1].
  std::vector<Slot> slots;
  std::vector<size_t> first;
  std::vector<size_t> when;
  std::vector<Term> name;
  std::vector<Term> named;
  // Another spine of the same root whose first `agree` namings gave the
  // same names: the steps of a chain processed again are found again in
  // constant time.
  mutable Ref<const Spine> peer;
  mutable size_t agree = 0;
  // The order of creation.
  long serial = 0;

  size_t size() const { return nodes.size(); }
  bool has_child(size_t i) const { return i + 1 < nodes.size(); }
};

bool is_chain_sym(const Sym& f) {
  return f.kind() == Sym::Kind::Product || f.kind() == Sym::Kind::Coproduct ||
         f.kind() == Sym::Kind::Arrays;
}

bool is_slot_theory(Th i) { return i == Th::la || i == Th::bv; }

// A variable equal to t, as the loop's abstraction of t finds or makes it
// before putting it in place of t.
std::pair<Term, Jst> name(Th i, const Term& t) {
  if (i == Th::p) return P::Infsys::name(t);
  if (i == Th::cop) return Cop::Infsys::name(t);
  if (i == Th::arr) return Arr::Infsys::flatten(t);
  if (i == Th::bv) return Bv::Infsys::name(t);
  return La::name(t);
}

// Argument j of node i after t namings, its chain argument excepted.
Term arg_at(const Spine& s, size_t i, size_t j, size_t t) {
  for (size_t k = s.first[i]; k < s.first[i + 1]; ++k)
    if (s.slots[k].arg == j) return s.when[k] <= t ? s.name[k] : s.slots[k].t;
  return s.nodes[i].args()[j];
}

// The arguments of node i after t namings, its chain argument being c.
std::vector<Term> args_at(const Spine& s, size_t i, size_t t, const Term& c) {
  std::vector<Term> args = s.nodes[i].args();
  for (size_t k = s.first[i]; k < s.first[i + 1]; ++k)
    if (s.when[k] <= t) args[s.slots[k].arg] = s.name[k];
  if (s.has_child(i)) args[s.next[i]] = c;
  return args;
}

// Nodes i .. d - 1 of the chain after t namings with node d replaced by x,
// rebuilt as the loop rebuilds them: with their symbols and their other
// arguments.
Term rebuild(const Spine& s, size_t i, size_t d, const Term& x, size_t t) {
  Term c = x;
  for (size_t k = d; k-- > i;) c = Term::App::mk_app(s.nodes[k].sym(), args_at(s, k, t, c));
  return c;
}

// The equality or disequality of lhs and the chain after t namings with
// node d replaced by x, as Atom::mk_equal and Atom::mk_diseq build it: the
// variable on the left. h is the hash of its right side.
class Step : public Atom::Described {
 public:
  Step(Ref<const Spine> s, size_t t, size_t d, Term x, long h)
      : s_(std::move(s)), t_(t), d_(d), x_(std::move(x)), h_(h) {}

  size_t hash() const override { return Atom::structure_hash(s_->kind, s_->lhs.hash(), h_); }

  bool matches(const Atom::Structure& a) const override {
    if (a.kind != s_->kind || !Term::eq(a.a, s_->lhs)) return false;
    Term c = a.b;
    for (size_t i = 0; i < d_; ++i) {
      const Term& u = s_->nodes[i];
      if (!c.is_app() || !Sym::eq(c.sym(), u.sym()) || c.args().size() != u.args().size())
        return false;
      for (size_t j = 0; j < u.args().size(); ++j)
        if ((!s_->has_child(i) || j != s_->next[i]) &&
            !Term::eq(c.args()[j], arg_at(*s_, i, j, t_)))
          return false;
      if (!s_->has_child(i)) return true;
      Term below = c.args()[s_->next[i]];
      c = std::move(below);
    }
    return Term::eq(c, x_);
  }

  bool matches(const Atom::Described& o) const override {
    const Step* t = dynamic_cast<const Step*>(&o);
    if (!t || !s_->nodes[0].same(t->s_->nodes[0])) return o.matches(build());
    // Spines of one root name the same places in the same order.
    if (s_->kind != t->s_->kind || !Term::eq(s_->lhs, t->s_->lhs) || d_ != t->d_ || t_ != t->t_)
      return false;
    if (d_ < s_->size() && !Term::eq(x_, t->x_)) return false;
    return s_.get() == t->s_.get() || same_names(*s_, *t->s_, t_);
  }

  Atom::Structure build() const override {
    return {s_->kind, s_->lhs, rebuild(*s_, 0, d_, x_, t_)};
  }

 private:
  // The first t namings of a and b gave eq names; the agreement found is
  // kept by the newer spine.
  static bool same_names(const Spine& a, const Spine& b, size_t t) {
    const Spine& newer = a.serial > b.serial ? a : b;
    const Spine& older = a.serial > b.serial ? b : a;
    if (newer.peer.get() != &older) {
      newer.peer = Ref<const Spine>(&older);
      newer.agree = 0;
    }
    while (newer.agree < t && Term::eq(newer.named[newer.agree], older.named[newer.agree]))
      ++newer.agree;
    return newer.agree >= t;
  }

  Ref<const Spine> s_;
  size_t t_;
  size_t d_;
  Term x_;
  long h_;
};

// Every node comes back from its canonizer as it is, and so does every
// slot: the loop rebuilds every application at its first step.
bool is_stable(const Spine& s) {
  for (const Term& u : s.nodes) {
    Term r = Fact::sigma(u.sym(), u.args());
    if (!r.is_app() || !Sym::eq(r.sym(), u.sym()) || !Term::same_list(r.args(), u.args()))
      return false;
  }
  for (const Slot& k : s.slots) {
    try {
      if (!Term::eq(Fact::sigma(k.t.sym(), {}), k.t)) return false;
    } catch (const NotFound&) {
    }
  }
  return true;
}

// The chain of t, or null: applications of chain symbols, each holding at
// most one other as an argument, with variables and constants of the
// theories without chain symbols as their other arguments.
Ref<Spine> spine_of(const Term& t) {
  static long serials = 0;
  Ref<Spine> s = make_ref<Spine>();
  s->serial = ++serials;
  for (Term u = t;;) {
    if (!u.is_app() || u.args().empty() || !is_chain_sym(u.sym())) return nullptr;
    s->nodes.push_back(u);
    s->first.push_back(s->slots.size());
    std::optional<size_t> below;
    for (size_t j = 0; j < u.args().size(); ++j) {
      const Term& a = u.args()[j];
      if (!a.is_app()) continue;
      if (is_chain_sym(a.sym())) {
        if (below) return nullptr;
        below = j;
      } else if (a.args().empty() && is_slot_theory(Sym::theory_of(a.sym()))) {
        s->slots.push_back({s->nodes.size() - 1, j, a, true});
      } else {
        return nullptr;
      }
    }
    if (!below) break;
    s->next.push_back(*below);
    u = u.args()[*below];
  }
  s->first.push_back(s->slots.size());
  for (Slot& k : s->slots) k.left = !s->has_child(k.node) || k.arg < s->next[k.node];
  if (!is_stable(*s)) return nullptr;
  s->when.assign(s->slots.size(), kNever);
  s->name.resize(s->slots.size());
  return s;
}

// Where the loop's scan of the right side finds its first offender.
struct Offender {
  enum class Kind { None, Slot, Run } kind;
  // The slot, or the first node of the run.
  size_t at;
};

// The state of the right side along the loop's steps: nodes d and below
// are replaced by x, nodes p .. d - 1 are its pure lowest part, and `open`
// counts the slots of each node still unnamed.
class Walk {
 public:
  explicit Walk(Ref<Spine> s) : s_(std::move(s)), d_(s_->size()), p_(d_) {
    open_.assign(s_->size(), 0);
    for (size_t k = 0; k < s_->slots.size(); ++k) {
      ++open_[s_->slots[k].node];
      if (s_->slots[k].left) left_.push_back(k);
      same_[s_->slots[k].t].push_back(k);
    }
    h_ = static_cast<uint32_t>(s_->nodes[0].hash());
    grow();
  }

  size_t d() const { return d_; }
  const Term& x() const { return x_; }
  size_t namings() const { return s_->named.size(); }
  long hash() const { return static_cast<long>(h_ & 0x3FFFFFFFu); }
  // The right side as it stands, built.
  Term right_side() const { return rebuild(*s_, 0, d_, x_, namings()); }

  // The loop scans the left slots of the nodes above the pure lowest part
  // on its way down, then the node above that part: the part itself when
  // it is of another theory, then the node's other slots.
  Offender offender() {
    while (cursor_ < left_.size() && s_->when[left_[cursor_]] != kNever) ++cursor_;
    if (cursor_ < left_.size()) return {Offender::Kind::Slot, left_[cursor_]};
    if (p_ == 0) return {Offender::Kind::None, 0};
    const size_t q = p_ - 1;
    if (p_ < d_ && !(th(p_) == th(q))) return {Offender::Kind::Run, p_};
    for (size_t k = s_->first[q]; k < s_->first[q + 1]; ++k)
      if (s_->when[k] == kNever) return {Offender::Kind::Slot, k};
    return {Offender::Kind::None, 0};
  }

  // The sub-term that o names: the slot's constant or the run rebuilt.
  Term term(const Offender& o) const {
    if (o.kind == Offender::Kind::Slot) return s_->slots[o.at].t;
    bool changed = d_ < s_->size();
    for (size_t k = s_->first[o.at]; k < s_->first[d_] && !changed; ++k)
      changed = s_->when[k] != kNever;
    return changed ? rebuild(*s_, o.at, d_, x_, namings()) : s_->nodes[o.at];
  }

  // t, the sub-term of o, replaced by y wherever it occurs in the right
  // side, as the loop's instantiation replaces it; false when some node
  // then fails to come back from its canonizer as it is (the loop's
  // rebuilding would change more than that).
  bool replace(const Offender& o, const Term& t, const Term& y) {
    const size_t t1 = namings() + 1;
    std::vector<size_t> touched;
    if (o.kind == Offender::Kind::Run) {
      h_ += static_cast<uint32_t>(y.hash()) - static_cast<uint32_t>(t.hash());
      d_ = p_ = o.at;
      x_ = y;
      if (d_ > 0) touched.push_back(d_ - 1);
    } else {
      for (size_t k : same_[t]) {
        if (s_->when[k] != kNever) continue;
        s_->when[k] = t1;
        s_->name[k] = y;
        --open_[s_->slots[k].node];
        touched.push_back(s_->slots[k].node);
        h_ += static_cast<uint32_t>(y.hash()) - static_cast<uint32_t>(t.hash());
      }
    }
    s_->named.push_back(y);
    grow();
    for (size_t i : touched)
      if (!keeps(i) || (i > 0 && !keeps(i - 1))) return false;
    return true;
  }

 private:
  Th th(size_t i) const { return Sym::theory_of(s_->nodes[i].sym()); }

  void grow() {
    while (p_ > 0 && open_[p_ - 1] == 0 && (p_ == d_ || th(p_ - 1) == th(p_))) --p_;
  }

  // Node n as it stands now, its chain argument c.
  Term node_at(size_t n, const Term& c) const {
    return Term::App::mk_app(s_->nodes[n].sym(), args_at(*s_, n, namings(), c));
  }
  const Term& below(size_t n) const { return n + 1 < d_ ? s_->nodes[n + 1] : x_; }

  // Node i as it stands now comes back from its canonizer as it is. The
  // canonizers of the chain symbols look at the arguments of an
  // application and at those of an application among them, no deeper:
  // node i + 1 stands in with its own chain argument as it was.
  bool keeps(size_t i) const {
    if (i >= d_) return true;
    std::vector<Term> args =
        args_at(*s_, i, namings(), i + 1 < d_ ? node_at(i + 1, below(i + 1)) : x_);
    try {
      Term r = Fact::sigma(s_->nodes[i].sym(), args);
      return r.is_app() && Sym::eq(r.sym(), s_->nodes[i].sym()) && Term::same_list(r.args(), args);
    } catch (const NotFound&) {
      return false;
    }
  }

  Ref<Spine> s_;
  size_t d_;
  size_t p_;
  Term x_;
  uint32_t h_ = 0;
  std::vector<size_t> open_;
  std::vector<size_t> left_;
  size_t cursor_ = 0;
  std::unordered_map<Term, std::vector<size_t>, Term::Hasher, Term::EqFn> same_;
};

Atom mk_atom(Atom::Kind kind, const Term& lhs, const Term& rhs) {
  return kind == Atom::Kind::Equal ? Atom::mk_equal(lhs, rhs) : Atom::mk_diseq(lhs, rhs);
}

// The loop's step on `before` that named t as y, finished as the loop
// finishes it: `before` had been put in front of the pending facts, then
// those that the naming added in front of it, then t was replaced by y in
// all of them.
void hand_back(const Fact& before, const Term& t, const Term& y, const Jst& tau) {
  std::vector<Fact> facts;
  for (const Fact& f : Infsys::g.facts())
    if (!Fact::eq(f, before)) facts.push_back(f);
  facts.push_back(before);
  Infsys::g.set_facts(PList<Fact>::of_vector(facts));
  Infsys::g.replace(Fact::Equal::make(y, t, tau));
}

}  // namespace

bool abstract(const Fact& fct, const Term& lhs, const Term& rhs, const Term& t0,
              void (*propagate)()) {
  const Atom::Kind kind = fct.atom().kind();
  if (kind != Atom::Kind::Equal && kind != Atom::Kind::Diseq) return false;
  if (!Infsys::g.facts().is_empty() || !lhs.is_var() || !rhs.is_app()) return false;
  if (!is_chain_sym(rhs.sym())) return false;
  Ref<Spine> s = spine_of(rhs);
  if (!s) return false;
  s->kind = kind;
  s->lhs = lhs;
  Walk w(s);
  Offender o = w.offender();
  if (o.kind == Offender::Kind::None || !w.term(o).same(t0)) return false;
  // The loop's map of the atom instantiates its sides in the order the atom
  // has them; the atoms it makes have the variable on the left.
  bool var_first = fct.atom().atom().a.same(lhs);
  Jst rho = fct.jst();
  while (true) {
    const Term t = w.term(o);
    const size_t t0_ = w.namings();
    const size_t d0 = w.d();
    const Term x0 = w.x();
    const Jst rho0 = rho;
    auto [y, tau] = name(Sym::theory_of(t.sym()), t);
    rho = var_first ? Jst::dep3(rho, Jst::dep0(), tau) : Jst::dep3(rho, tau, Jst::dep0());
    var_first = true;
    if (!w.replace(o, t, y) || !Infsys::g.facts().is_empty()) {
      hand_back(t0_ == 0 ? fct : Fact(mk_atom(kind, lhs, rebuild(*s, 0, d0, x0, t0_)), rho0), t, y,
                tau);
      propagate();
      return true;
    }
    Atom::of_described(std::make_unique<Step>(s, w.namings(), w.d(), w.x(), w.hash()));
    const bool pending = !Infsys::p.equal().is_empty() || !Infsys::p.diseq().is_empty();
    o = w.offender();
    const bool done = pending || o.kind == Offender::Kind::None;
    if (done) Infsys::g.put(Fact(mk_atom(kind, lhs, w.right_side()), rho));
    propagate();
    if (done) return true;
    Sys::check_break();
  }
}

}  // namespace Chain
}  // namespace kav
