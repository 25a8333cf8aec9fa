/*
 * Keeps the results of earlier walks and discards those that a change of configuration may have
 * made wrong. A walk appends its reads to a log; add_find and add_inv turn the tail of that log
 * into an item, filed under the keys and items it read. At the next configuration, sync compares
 * the stored partition and solution set with the new ones, and drop follows those links from the
 * changed keys to the dependent items. Lookups do not compare configurations themselves, so sync
 * has to run before them whenever either input has changed.
 */
#include "inference/can_memo.h"

#include <algorithm>

namespace kav {
namespace Can {

namespace {

// A frame whose reads are longer than this is not kept: its walk met a
// large cycle of definitions, and checking them on every use would cost
// what the walk costs.
constexpr size_t kMaxReads = 64;
constexpr size_t kMaxOpen = 16;
// Past this many records of readers and users, dead ones included, the
// memory starts again.
constexpr long kMaxLinks = 1L << 22;

}  // namespace

void Memo::clear() {
  items_.clear();
  finds_.clear();
  inverses_.clear();
  values_.clear();
  readers_.clear();
  users_.clear();
  links_ = 0;
}

void Memo::sync(const Partition& p, const Solution::Set& s) {
  if (mode_ != Jst::Mode::get()) {
    clear();
    mode_ = Jst::Mode::get();
  }
  if (V::eq(p.v_of(), v_) && Solution::Set::eq(s, s_)) return;
  if (!items_.empty()) {
    // A difference costlier than this is cheaper to walk again.
    const long budget = 256 + 8 * static_cast<long>(items_.size());
    std::vector<Term> keys;
    const V& now = p.v_of();
    // The limit applies to each of the two comparisons: with 100 items it is 256 + 800 = 1056.
    bool ok = V::diff_members(v_, now, budget, [&](const Term& z) {
      // Items were filed under the representatives of their own time, so the old one is needed as
      // well as the new.
      keys.push_back(v_.find(z).first);
      if (auto r = V::rep_in(v_, now, z)) keys.push_back(*r);
    });
    ok = ok && Solution::Set::changes(
                   s_, s, budget, [&](const Term& x, const Fact::Equal* e, const Fact::Equal* g) {
                     keys.push_back(v_.find(x).first);
                     if (e) keys.push_back(e->rhs);
                     if (g) keys.push_back(g->rhs);
                   });
    // A comparison that gave up leaves keys incomplete, so no item can be shown to be unaffected.
    if (!ok) {
      clear();
    } else {
      std::vector<long> work;
      for (const Term& k : keys) {
        auto it = readers_.find(k);
        if (it == readers_.end()) continue;
        work.insert(work.end(), it->second.begin(), it->second.end());
        links_ -= static_cast<long>(it->second.size());
        readers_.erase(it);
      }
      drop(std::move(work));
    }
  }
  v_ = p.v_of();
  s_ = s;
}

void Memo::drop(std::vector<long> work) {
  while (!work.empty()) {
    const long id = work.back();
    work.pop_back();
    auto it = items_.find(id);
    // An id can be reached by several paths, or linger in a reader list after its item went; both
    // end here.
    if (it == items_.end()) continue;
    const Item& item = it->second;
    if (item.is_find) {
      finds_.erase(item.subject);
      auto v = values_.find(item.found.value.first.id());
      // Two variables may interpret to one node, and the later item owns the entry: if items 3 and
      // 5 share it, dropping 3 must leave 5's.
      if (v != values_.end() && v->second == id) values_.erase(v);
    } else {
      inverses_.erase(item.subject.id());
    }
    items_.erase(it);
    auto u = users_.find(id);
    if (u == users_.end()) continue;
    work.insert(work.end(), u->second.begin(), u->second.end());
    links_ -= static_cast<long>(u->second.size());
    users_.erase(u);
  }
}

const Memo::Found* Memo::find(const Term& x) const {
  auto it = finds_.find(x);
  if (it == finds_.end()) return nullptr;
  // Adding other items leaves this pointer valid, but dropping this item or clearing ends it.
  return &items_.at(it->second).found;
}

const Memo::Inverse* Memo::inv(const Term& t) const {
  auto it = inverses_.find(t.id());
  if (it == inverses_.end()) return nullptr;
  return &items_.at(it->second).inverse;
}

bool Memo::wants_inv(const Term& t) const {
  return t.is_app() && values_.count(t.id()) > 0 && inverses_.count(t.id()) == 0;
}

bool Memo::gather(const Log& log, size_t start, std::vector<Term>& keys, std::vector<long>& used,
                  std::vector<Term>& opens) const {
  if (log.size() - start > kMaxReads) return false;
  for (size_t i = start; i < log.size(); ++i) {
    const Rec& r = log[i];
    switch (r.kind) {
      case Rec::Kind::Key:
        keys.push_back(r.t);
        break;
      case Rec::Kind::Item:
        // The reads behind a dropped item can no longer be traced through it.
        if (!alive(r.item)) return false;
        used.push_back(r.item);
        break;
      case Rec::Kind::Open:
        if (std::none_of(opens.begin(), opens.end(),
                         [&](const Term& o) { return Term::eq(o, r.t); }))
          opens.push_back(r.t);
        if (opens.size() > kMaxOpen) return false;
        break;
      case Rec::Kind::Taint:
        return false;
    }
  }
  return true;
}

long Memo::enter(Item it, const std::vector<Term>& keys, const std::vector<long>& used, Log& log,
                 size_t start) {
  if (links_ > kMaxLinks) clear();
  // Ids are not reused, even after clear, so a stale id in a log or list cannot match a newer
  // item.
  const long id = next_++;
  for (const Term& k : keys) readers_[k].push_back(id);
  for (long u : used) users_[u].push_back(id);
  links_ += static_cast<long>(keys.size() + used.size());
  if (it.is_find) {
    finds_[it.subject] = id;
    values_[it.found.value.first.id()] = id;
    it.found.id = id;
  } else {
    inverses_[it.subject.id()] = id;
    it.inverse.id = id;
  }
  items_.emplace(id, std::move(it));
  // With start 4, a log of 10 records shrinks to 5, so the enclosing walk counts this whole frame
  // as one read.
  log.resize(start);
  log.push_back(item(id));
  return id;
}

long Memo::add_find(const Term& x, const std::pair<Term, Jst>& value, Log& log, size_t start) {
  std::vector<Term> keys, opens;
  std::vector<long> used;
  if (!gather(log, start, keys, used, opens)) return -1;
  // The old item goes first: dropping it later would erase the finds_ entry of x that by then
  // belongs to the new one.
  if (auto old = finds_.find(x); old != finds_.end()) drop({old->second});
  return enter(Item{true, x, Found{-1, value, std::move(opens)}, Inverse{}}, keys, used, log,
               start);
}

long Memo::add_inv(const Term& t, const std::optional<std::pair<Term, Jst>>& value, Log& log,
                   size_t start) {
  std::vector<Term> keys, opens;
  std::vector<long> used;
  if (!gather(log, start, keys, used, opens) || !opens.empty()) return -1;
  return enter(Item{false, t, Found{}, Inverse{-1, value}}, keys, used, log, start);
}

}  // namespace Can
}  // namespace kav
