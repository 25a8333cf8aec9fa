// Rebuilding a term through the applications of one theory, bottom-up and
// without recursion, so that the `map` of a canonizer is safe on terms of any
// depth.
//
// The nodes of the traversal are the applications that the canonizer
// interprets (`is_node`); every other maximal subterm is a leaf, handed to the
// function being mapped. Arguments are mapped left to right. A node whose
// arguments all come back as the very same objects is returned itself, so
// "unchanged" stays an identity test; otherwise the node is rebuilt in
// normal form from the new arguments (`rebuild`).
//
// NotFound from the function is part of the protocol: when it escapes from
// the mapping of an argument, the remaining arguments are skipped and the
// node's result is the function applied to the node itself; a NotFound from
// that call goes on to the enclosing node, and from the root to the caller.
//
// A node that other references hold may be met again below another parent
// (a term built by sharing): its result, or its failure, is kept for the
// rest of the walk, so a shared term costs its distinct nodes. The function
// must therefore give the same answer for the same leaf within one walk.
// `map_kept` keeps those results in a `Kept` of the caller's instead, so
// that walks of many terms with one function (a substitution into every
// right-hand side that mentions a variable) rewrite a node they share once.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/sys.h"
#include "foundation/term.h"

namespace kav::TermMap {

// The results of the shared nodes finished so far, each kept with its node
// so that the address stays taken; an empty result is a failure.
using Kept = std::unordered_map<const void*, std::pair<Term, std::optional<Term>>>;

namespace detail {

// The walk of map_kept; keep_root: a itself is looked up in done and kept
// there, as a shared node below it would be.
template <class IsNode, class Rebuild, class Leaf>
Term walk(const Term& a, IsNode&& is_node, Rebuild&& rebuild, Leaf&& leaf, Kept& done,
          bool keep_root) {
  struct Frame {
    Term t;
    std::size_t next = 0;
    bool changed = false;
    bool failed = false;
    // Other references held t when it was met.
    bool shared = false;
    std::vector<Term> out;
  };
  std::vector<Frame> stack;
  // The value handed back by the last finished subterm; empty when it failed.
  std::optional<Term> ret;
  auto try_leaf = [&leaf](const Term& t) -> std::optional<Term> {
    try {
      return leaf(t);
    } catch (const NotFound&) {
      return std::nullopt;
    }
  };
  auto enter = [&](const Term& t, bool shared) {
    if (is_node(t)) {
      stack.push_back(Frame{t, 0, false, false, shared, {}});
      stack.back().out.reserve(t.args().size());
      return false;
    }
    ret = try_leaf(t);
    return true;
  };
  if (keep_root) {
    if (auto it = done.find(a.id()); it != done.end()) {
      if (!it->second.second) throw NotFound();
      return *it->second.second;
    }
  }
  if (enter(a, keep_root) && !ret) throw NotFound();
  bool returning = stack.empty();
  while (!stack.empty()) {
    Sys::check_break();
    Frame& fr = stack.back();
    if (returning) {
      if (!ret) {
        fr.failed = true;
      } else {
        fr.changed = fr.changed || !ret->same(fr.t.args()[fr.next]);
        fr.out.push_back(std::move(*ret));
        ++fr.next;
      }
    }
    const std::vector<Term>& args = fr.t.args();
    if (fr.failed || fr.next == args.size()) {
      if (fr.failed)
        ret = try_leaf(fr.t);
      else if (!fr.changed)
        ret = fr.t;
      else
        ret = rebuild(fr.t, std::move(fr.out));
      if (fr.shared) done.emplace(fr.t.id(), std::make_pair(fr.t, ret));
      stack.pop_back();
      returning = true;
      continue;
    }
    const bool shared = args[fr.next].is_shared();
    if (shared) {
      auto it = done.find(args[fr.next].id());
      if (it != done.end()) {
        ret = it->second.second;
        returning = true;
        continue;
      }
    }
    Term child = args[fr.next];  // copied: enter may grow the stack
    returning = enter(child, shared);
  }
  if (!ret) throw NotFound();
  return std::move(*ret);
}

}  // namespace detail

// Maps leaf over the leaves of a and rebuilds the nodes (see above), with
// the results of shared nodes kept in done. is_node(t) -> bool;
// rebuild(t, new_args) -> Term; leaf(t) -> Term. A root that other
// references hold may be a node of a term walked before (the rows of a
// chain, each the next one's argument): it is answered from done, and kept
// there, like any shared node, so that the rewritten rows share as the old
// ones did and the next substitution meets each of their nodes once.
template <class IsNode, class Rebuild, class Leaf>
Term map_kept(const Term& a, IsNode&& is_node, Rebuild&& rebuild, Leaf&& leaf, Kept& done) {
  return detail::walk(a, std::forward<IsNode>(is_node), std::forward<Rebuild>(rebuild),
                      std::forward<Leaf>(leaf), done, a.is_shared());
}

// map_kept with the results kept for this walk alone.
template <class IsNode, class Rebuild, class Leaf>
Term map(const Term& a, IsNode&& is_node, Rebuild&& rebuild, Leaf&& leaf) {
  Kept done;
  return detail::walk(a, std::forward<IsNode>(is_node), std::forward<Rebuild>(rebuild),
                      std::forward<Leaf>(leaf), done, false);
}

// The variables that came into a term and those that went from it when a
// substitution rewrote it.
struct VarDelta {
  std::vector<Term> came;
  std::vector<Term> went;
};

// The change of variables of the terms that a substitution of b for the
// variable x rewrote, each of which had x as a leaf, where the normal forms
// keep every leaf: the variables of b but x came (some may have been there
// already), and x went unless b has it. b's variables are collected once,
// at the first call.
class LeafDelta {
 public:
  LeafDelta(Term x, Term b) : x_(std::move(x)), b_(std::move(b)) {}
  VarDelta operator()() {
    if (!collected_) {
      Term::iter_once(
          [this](const Term& y) {
            if (Term::eq(y, x_))
              b_has_x_ = true;
            else
              others_.push_back(y);
          },
          b_);
      collected_ = true;
    }
    VarDelta d;
    d.came = others_;
    if (!b_has_x_) d.went.push_back(x_);
    return d;
  }

 private:
  Term x_, b_;
  bool collected_ = false;
  bool b_has_x_ = false;
  std::vector<Term> others_;
};

}  // namespace kav::TermMap
