/*
 * Joins variables into classes and answers queries about them with justifications. A lookup goes
 * from member_, which gives a class id and a justification, to classes_, which gives the
 * representative, so union_ and restrict have to change the two maps together. union_ builds new
 * maps in locals, constraint first, and stores them at the end; gc calls restrict to delete
 * variables that union_ marked removable. The other members of a class form a shared binary tree,
 * handled with explicit stacks instead of recursion.
 */
#include "inference/v.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/pretty.h"
#include "foundation/trace.h"

namespace kav {

// Pre: member sets.

V::Pre::Node::~Node() {
  // Moving the children out before a node dies leaves its own destructor nothing to descend into,
  // so this loop alone releases a deep chain. l and r are mutable to allow that through a const
  // reference.
  std::vector<Ref<const Node>> pending;
  if (l) pending.push_back(std::move(l));
  if (r) pending.push_back(std::move(r));
  while (!pending.empty()) {
    Ref<const Node> n = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means that pending held the last reference, so no other tree can see the node
    // being emptied. A shared node only loses this one reference and keeps its children.
    if (n->ref_count() == 1) {
      if (n->l) pending.push_back(std::move(n->l));
      if (n->r) pending.push_back(std::move(n->r));
    }
  }
}

V::Pre V::Pre::singleton(const Term& x) { return Pre(make_ref<const Node>(x)); }

V::Pre V::Pre::add(const Term& x, const Pre& s) {
  if (s.is_empty()) return singleton(x);
  return Pre(make_ref<const Node>(make_ref<const Node>(x), s.n_));
}

V::Pre V::Pre::union_(const Pre& a, const Pre& b) {
  if (a.is_empty()) return b;
  if (b.is_empty()) return a;
  return Pre(make_ref<const Node>(a.n_, b.n_));
}

V::Pre V::Pre::remove(const Term& x, const Pre& s) {
  if (s.is_empty()) return s;
  // The path to the first matching member, left operand first; each step
  // says whether it went into the right operand.
  std::vector<std::pair<const Node*, bool>> path;
  const Node* cur = s.n_.get();
  while (true) {
    if (cur->l) {
      path.push_back({cur, false});
      cur = cur->l.get();
      continue;
    }
    if (Term::eq(cur->term, x)) break;
    while (!path.empty() && path.back().second) path.pop_back();
    if (path.empty()) return s;
    path.back().second = true;
    cur = path.back().first->r.get();
  }
  // Rebuilds bottom up along the path and shares everything off it. Removing b from ((a b) c)
  // records the root as left and (a b) as right; the first round replaces (a b) by its sibling a,
  // the next builds (a c). With an empty path the only member matched, so rep stays null and the
  // result is the empty set.
  Ref<const Node> rep;
  for (size_t i = path.size(); i-- > 0;) {
    const auto& [n, right] = path[i];
    if (!rep) {
      rep = right ? n->l : n->r;
    } else {
      rep = right ? make_ref<const Node>(n->l, rep) : make_ref<const Node>(rep, n->r);
    }
  }
  return Pre(rep);
}

std::vector<Term> V::Pre::elements() const {
  std::vector<Term> out;
  iter([&out](const Term& x) { out.push_back(x); });
  return std::vector<Term>(out.rbegin(), out.rend());
}

// V: queries.

const V& V::empty() {
  static const V e;
  return e;
}

std::pair<Term, Jst> V::find(const Term& x) const {
  if (x.is_var()) {
    if (const Member* m = member_.lookup(x)) {
      const Term& rep = classes_.lookup(m->cid)->rep;
      // The representative has an entry of its own, so this test sends it to the canonical answer
      // below.
      if (!Term::eq(rep, x)) return {rep, m->rho};
    }
  }
  return {x, Jst::dep0()};
}

std::optional<Term> V::rep_in(const V& a, const V& b, const Term& x) {
  if (!x.is_var()) return std::nullopt;
  const Member* m = b.member_.lookup(x);
  if (!m) return std::nullopt;
  // Looking up an id from b in a is meaningful because ids come from one counter shared by all
  // values.
  const Class* c = a.classes_.lookup(m->cid);
  if (!c) return std::nullopt;
  return c->rep;
}

std::optional<std::pair<Var::Cnstrnt, Jst>> V::cnstrnt_opt(const Term& x) const {
  if (!x.is_var()) return std::nullopt;
  auto [y, rho] = find(x);
  // A recorded constraint takes precedence over the declared one and needs both the link to y and
  // its own justification.
  if (const Constraint* c = cnstrnt_.lookup(y)) return std::pair{c->c, Jst::dep2(rho, c->rho)};
  if (auto c = Term::Var::cnstrnt_opt(y)) return std::pair{*c, rho};
  return std::nullopt;
}

std::pair<Var::Cnstrnt, Jst> V::cnstrnt(const Term& x) const {
  if (auto c = cnstrnt_opt(x)) return *c;
  throw NotFound();
}

std::optional<Jst> V::is_equal(const Term& x, const Term& y) const {
  auto [x1, rho] = find(x);
  auto [y1, tau] = find(y);
  if (Term::eq(x1, y1)) return Jst::dep2(rho, tau);
  return std::nullopt;
}

bool V::is_canonical(const Term& x) const {
  if (!x.is_var()) return true;
  const Class* c = class_of(x);
  return !c || Term::eq(c->rep, x);
}

std::pair<Term, Jst> V::post(const Term& x) const {
  if (is_canonical(x)) throw NotFound();
  return find(x);
}

const V::Pre& V::pre(const Term& y) const {
  if (!y.is_var()) throw NotFound();
  const Class* c = class_of(y);
  if (!c || !Term::eq(c->rep, y)) throw NotFound();
  return c->members;
}

V::Pre V::inv(const Term& y) const {
  if (!y.is_var()) return Pre();
  const Class* c = class_of(y);
  return c && Term::eq(c->rep, y) ? c->members : Pre();
}

std::vector<std::pair<Term, std::vector<Term>>> V::to_list() const {
  std::vector<std::pair<Term, std::vector<Term>>> out;
  member_.iter([&](const Term& y, const Member& m) {
    const Class& c = *classes_.lookup(m.cid);
    if (Term::eq(c.rep, y)) out.emplace_back(y, c.members.elements());
  });
  return {out.rbegin(), out.rend()};
}

std::vector<Fact::Equal> V::to_equalities() const {
  std::vector<Fact::Equal> out;
  fold(
      [&out](const Term& x, const std::pair<Term, Jst>& l, int a) {
        out.push_back(Fact::Equal::make(x, l.first, l.second));
        return a;
      },
      0);
  return {out.rbegin(), out.rend()};
}

std::vector<std::pair<Term, Var::Cnstrnt>> V::cnstrnts() const {
  std::vector<std::pair<Term, Var::Cnstrnt>> out;
  cnstrnt_.iter([&out](const Term& y, const Constraint& c) { out.emplace_back(y, c.c); });
  return {out.rbegin(), out.rend()};
}

void V::pp(Formatter& fmt, const V& s) {
  if (s.member_.is_empty()) return;
  if (Fact::print_justification) {
    Pretty::set(fmt, Fact::Equal::pp, s.to_equalities());
  } else {
    auto members = [](Formatter& f, const std::vector<Term>& l) { Pretty::list(f, Term::pp, l); };
    Pretty::map(fmt, Term::pp, members, s.to_list());
  }
  if (!s.cnstrnt_.is_empty()) {
    Pretty::string(fmt, "\nwith:");
    Pretty::map(fmt, Term::pp, Var::Cnstrnt::pp, s.cnstrnts());
  }
}

// V: updates.

void V::merge(const Fact::Equal& e) {
  // union_ would otherwise record the variable as a member of its own class.
  if (Term::eq(e.lhs, e.rhs)) return;
  Trace::msg("v", "Union", Fact::Equal::pp, e);
  union_(e);
}

namespace {

// The members of a class in increasing order: a class that moves is
// rebound in one walk of the member map, not a path copy per member.
std::vector<Term> sorted_members(const V::Pre& ms) {
  std::vector<Term> out;
  ms.iter([&out](const Term& z) { out.push_back(z); });
  std::sort(out.begin(), out.end(),
            [](const Term& p, const Term& q) { return Term::Var::compare(p, q) < 0; });
  return out;
}

}  // namespace

void V::union_(const Fact::Equal& e) {
  const Term& x = e.lhs;
  const Term& y = e.rhs;
  const Jst& rho = e.rho;

  // The constraint first: it is the only step that can fail, and then
  // nothing is written.
  Term::Var::Map<Constraint> cnstrnt = cnstrnt_;
  // x stops being a representative, so its constraint moves to y when y has none, is dropped when
  // y's is already contained in it, and otherwise gives way to the intersection, which rests on
  // all three justifications.
  if (auto cx = cnstrnt_opt(x)) {
    auto cy = cnstrnt_opt(y);
    if (!cy) {
      cnstrnt = cnstrnt.remove(x).add(y, {cx->first, Jst::dep2(rho, cx->second)});
    } else if (Var::Cnstrnt::sub(cy->first, cx->first)) {
      cnstrnt = cnstrnt.remove(x);
    } else {
      Jst j = Jst::dep3(rho, cx->second, cy->second);
      try {
        Var::Cnstrnt c = Var::Cnstrnt::inter(cx->first, cy->first);
        cnstrnt = cnstrnt.remove(x).add(y, {c, j});
      } catch (const Var::Cnstrnt::Empty&) {
        throw Jst::Inconsistent(j);
      }
    }
  }

  Term::Var::Set removable = removable_;
  if (garbage_collection_enabled && Term::Var::is_internal(x)) removable = removable.add(x);

  const Member* mx = member_.lookup(x);
  const Member* my = member_.lookup(y);
  const Class cx = mx ? *classes_.lookup(mx->cid) : Class{x, Pre(), 1, true};
  const Class cy = my ? *classes_.lookup(my->cid) : Class{y, Pre(), 1, true};

  // The members of x's class now rest on rho as well; a union with the
  // empty set, or with anything in proof mode No when they are all empty
  // already, leaves their justifications as they are.
  const bool rejustify = Jst::Mode::is_none() ? !cx.unjustified : !rho.is_empty();
  const bool unjustified =
      cy.unjustified && rho.is_empty() && (rejustify ? Jst::Mode::is_none() : cx.unjustified);

  // The larger class keeps its id, and only the other one's members move.
  const bool keep_x = mx && cx.size > cy.size;
  // With sizes 5 and 2, x's id is kept, y's side is relinked and y still becomes the
  // representative of the class of 7; on a tie y's id wins. A fresh id is drawn only when both are
  // alone, because a class with an entry has at least 2 members.
  const long cid = keep_x ? mx->cid : my ? my->cid : next_cid_++;
  Term::Var::Map<Member> member = member_;
  Ptmap<Class> classes = classes_;
  // x was the representative with an empty justification, so rho alone links it to y; a former
  // member of x's class needs its old link to x as well as rho.
  member = member.add(x, {cid, rho});
  if (rejustify || !keep_x) {
    member = member.rebind_sorted(sorted_members(cx.members),
                                  [&](const Term&, const Member& m) -> std::optional<Member> {
                                    return Member{cid, rejustify ? Jst::dep2(m.rho, rho) : m.rho};
                                  });
  }
  if (keep_x) {
    // The representative must have an entry under the kept id, with an empty justification. Its
    // members already link to y, so only their id changes.
    member = member.add(y, {cid, Jst()});
    member = member.rebind_sorted(sorted_members(cy.members),
                                  [&](const Term&, const Member& m) -> std::optional<Member> {
                                    return Member{cid, m.rho};
                                  });
    if (my) classes = classes.remove(my->cid);
  } else {
    if (!my) member = member.add(y, {cid, Jst()});
    if (mx) classes = classes.remove(mx->cid);
  }
  classes = classes.add(
      cid, {y, Pre::add(x, Pre::union_(cy.members, cx.members)), cx.size + cy.size, unjustified});

  // All four maps are complete here, so a throw before this point leaves the value untouched.
  member_ = std::move(member);
  classes_ = std::move(classes);
  cnstrnt_ = std::move(cnstrnt);
  removable_ = std::move(removable);
}

void V::restrict(const Term& x) {
  if (!x.is_var()) return;
  const Member* m = member_.lookup(x);
  if (!m) return;
  const long cid = m->cid;
  const Class c = *classes_.lookup(cid);
  if (Term::eq(c.rep, x)) return;
  Trace::msg("v", "Remove", Term::pp, x);
  removable_ = removable_.remove(x);
  member_ = member_.remove(x);
  Pre rest = Pre::remove(x, c.members);
  if (rest.is_empty()) {
    // The representative is now alone, and a lone variable has no entry, so its entry and the
    // class both go.
    member_ = member_.remove(c.rep);
    classes_ = classes_.remove(cid);
  } else {
    classes_ = classes_.add(cid, {c.rep, rest, c.size - 1, c.unjustified});
  }
}

V V::diff(const V& s1, const V& s2) {
  V out;
  s1.fold(
      [&](const Term& x, const std::pair<Term, Jst>& l, int a) {
        // Each key of s1 arrives once and its representative is never a key, so both sides are
        // still canonical in out, as union_ requires. Constraints recorded in s1 are not carried
        // over.
        if (!s2.is_equal(x, l.first)) out.union_({x, l.first, l.second});
        return a;
      },
      0);
  return out;
}

}  // namespace kav
