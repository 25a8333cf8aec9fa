#include "foundation/term.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "foundation/sys.h"
#include "foundation/tools.h"

namespace kav {

// Destruction.

namespace {
// Arguments of nodes being destroyed wait here, so that releasing a long
// chain does not recurse once per level.
std::vector<Term>* graveyard = nullptr;
}  // namespace

Term::Node::~Node() {
  if (args.empty()) return;
  if (graveyard) {
    for (Term& a : args) graveyard->push_back(std::move(a));
    return;
  }
  std::vector<Term> pending(std::make_move_iterator(args.begin()),
                            std::make_move_iterator(args.end()));
  graveyard = &pending;
  while (!pending.empty()) {
    Term t = std::move(pending.back());
    pending.pop_back();
  }
  graveyard = nullptr;
}

// Accessors.

const kav::Var& Term::var() const {
  if (!is_var()) throw NotFound();
  return *node_->var;
}

void Term::index_of_nonvariable() { throw NotFound(); }

void Term::not_an_application() { throw NotFound(); }

bool Term::same_list(const std::vector<Term>& a, const std::vector<Term>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].same(b[i])) return false;
  return true;
}

// Variable terms.

namespace {
// An intern key: the variable itself, compared structurally (Var::cmp is
// zero exactly for equal variables), with the hash its table uses.
struct VarKey {
  long hash;
  kav::Var var;
};
struct VarKeyHash {
  size_t operator()(const VarKey& k) const { return static_cast<size_t>(k.hash); }
};
struct VarKeyEq {
  bool operator()(const VarKey& a, const VarKey& b) const {
    return a.hash == b.hash && kav::Var::cmp(a.var, b.var) == 0;
  }
};
using VarTable = std::unordered_map<VarKey, Term, VarKeyHash, VarKeyEq>;
}  // namespace

struct TermTables {
  VarTable external, rename, slack, fresh, konst;
  bool registered = false;

  TermTables() {
    for (VarTable* t : {&external, &rename, &slack, &fresh, &konst}) t->reserve(17);
  }

  void reset() {
    for (VarTable* t : {&external, &rename, &slack, &fresh, &konst}) t->clear();
    Term::Var::k = -1;
  }

  // sl: the kind of a slack variable, whose order then needs no visit to
  // the variable record.
  static Term intern(VarTable& table, long hash, kav::Var v, const kav::Var::Slack* sl = nullptr) {
    VarKey key{hash, std::move(v)};
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    auto* n = new Term::Node();
    n->index = Term::Var::Index::current++;
    n->hash = n->index;
    n->shape = Term::Node::kHasVar;
    if (!kav::Var::is_fresh(Th::p, key.var)) n->shape |= Term::Node::kHasOtherVar;
    n->var = std::make_unique<const kav::Var>(key.var);
    if (kav::Var::is_zero_slack(key.var)) n->var_bits |= Term::Node::kZeroSlack;
    if (kav::Var::is_nonneg_slack(key.var)) n->var_bits |= Term::Node::kNonnegSlack;
    if (sl != nullptr) {
      n->slack_key = key.var.index();
      n->var_bits |= static_cast<std::uint8_t>(static_cast<unsigned>(Dom::Value(sl->dom()))
                                               << Term::Node::kSlackDomShift);
    }
    Term t{Ref<const Term::Node>(n)};
    table.emplace(std::move(key), t);
    return t;
  }
};

namespace {
TermTables& tables() {
  static TermTables* t = new TermTables();  // never destroyed: terms outlive static teardown
  return *t;
}

// The given index, or the next generated one.
long settle(std::optional<long> k) { return k ? *k : ++Term::Var::k; }
}  // namespace

void Term::init() {
  TermTables& t = tables();
  if (t.registered) return;
  t.registered = true;
  Tools::add_at_reset([] { tables().reset(); });
}

Term Term::Var::mk_var(const Name& n, const kav::Var::Cnstrnt& c) {
  return TermTables::intern(tables().external, Name::hash(n), kav::Var::mk_external(n, c));
}

Term Term::Var::mk_rename(const Name& n, std::optional<long> k, const kav::Var::Cnstrnt& c) {
  long i = settle(k);
  return TermTables::intern(tables().rename, i, kav::Var::mk_rename(n, i, c));
}

Term Term::Var::mk_slack(std::optional<long> k, const kav::Var::Slack& sl) {
  long i = settle(k);
  return TermTables::intern(tables().slack, i, kav::Var::mk_slack(i, sl), &sl);
}

Term Term::Var::mk_fresh(Th th, std::optional<long> k, const kav::Var::Cnstrnt& c) {
  long i = settle(k);
  return TermTables::intern(tables().fresh, i, kav::Var::mk_fresh(th, i, c));
}

Term Term::Var::mk_const(Th th, std::optional<long> k, const kav::Var::Cnstrnt& c) {
  long i = settle(k);
  return TermTables::intern(tables().konst, i, kav::Var::mk_const(th, i, c));
}

void Term::Var::compare_nonvariable(const Term& x, const Term& y) {
  for (const Term* t : {&x, &y})
    if (!t->is_var())
      throw InvalidArgument("Term.Var.compare: getting unique index of nonvariable term " +
                            Term::to_string(*t));
}

bool Term::Var::is_external(const Term& t) { return t.is_var() && kav::Var::is_var(t.var()); }
bool Term::Var::is_rename(const Term& t) { return t.is_var() && kav::Var::is_rename(t.var()); }
bool Term::Var::is_const(const Term& t) { return t.is_var() && kav::Var::is_const(t.var()); }
bool Term::Var::is_internal(const Term& t) { return t.is_var() && kav::Var::is_internal(t.var()); }

bool Term::Var::is_fresh(Th th, const Term& t) {
  return t.is_var() && kav::Var::is_fresh(th, t.var());
}

std::pair<Name, kav::Var::Cnstrnt> Term::Var::d_external(const Term& t) {
  return kav::Var::d_external(t.var());
}
Name Term::Var::name_of(const Term& t) { return kav::Var::name_of(t.var()); }
Dom Term::Var::dom_of(const Term& t) { return kav::Var::dom_of(t.var()); }
long Term::Var::width_of(const Term& t) { return kav::Var::width_of(t.var()); }
kav::Var::Cnstrnt Term::Var::cnstrnt_of(const Term& t) { return kav::Var::cnstrnt_of(t.var()); }

std::optional<kav::Var::Cnstrnt> Term::Var::cnstrnt_opt(const Term& t) {
  return kav::Var::cnstrnt_opt(t.var());
}

bool Term::Var::is_dom(Dom d, const Term& t) { return t.is_var() && kav::Var::has_dom(d, t.var()); }

// Applications.

namespace {
long app_hash(const Sym& f, const std::vector<Term>& args) {
  const size_t n = args.size();
  if (n == 0) return f.hash();
  uint32_t h = static_cast<uint32_t>(f.hash());
  for (const Term& a : args) h += static_cast<uint32_t>(a.hash());
  h += n == 1 ? 14007u : n == 2 ? 19007u : n == 3 ? 17007u : 27008u;
  return static_cast<long>(h & 0x3FFFFFFFu);
}
}  // namespace

Term Term::App::mk_app(const Sym& f, std::vector<Term> args) {
  auto* n = new Node();
  n->hash = app_hash(f, args);
  n->head = static_cast<std::uint16_t>(Node::theory_bit(Sym::theory_of(f)));
  n->op = static_cast<std::uint8_t>(f.op());
  n->shape = n->head;
  if (f.op() == Sym::Op::Car || f.op() == Sym::Op::Cdr) n->shape |= Node::kHasProj;
  long m = -1;
  for (const Term& a : args) {
    n->shape |= a.node_->shape;
    m = std::max(m, max_var(a));
  }
  n->index = -2 - m;
  n->sym = f;
  n->args = std::move(args);
  return Term(Ref<const Node>(n));
}

long Term::App::hash_replaced(const Term& whole, const Term& part, const Term& by) {
  uint32_t h = static_cast<uint32_t>(whole.hash());
  h -= static_cast<uint32_t>(part.hash());
  h += static_cast<uint32_t>(by.hash());
  return static_cast<long>(h & 0x3FFFFFFFu);
}

std::pair<Sym, std::vector<Term>> Term::App::destruct(const Term& t) { return {t.sym(), t.args()}; }

// Equality and orders.

namespace {
// The pairs of nodes that one comparison has met, where one of the two is
// shared: two terms built by sharing meet such a pair once per path to it,
// which may be exponentially many. A pair of unshared nodes comes again only
// with its parents' pair, which is here then. A short comparison records
// nothing.
class PairsMet {
 public:
  // Whether (x, y) was met before; it has been met afterwards.
  bool met(const Term::Node* x, const Term::Node* y) {
    if (steps_ < kFree) {
      ++steps_;
      return false;
    }
    if (x->ref_count() <= 1 && y->ref_count() <= 1) return false;
    return !pairs_.emplace(x, y).second;
  }

 private:
  static constexpr int kFree = 32;
  struct Hash {
    size_t operator()(const std::pair<const Term::Node*, const Term::Node*>& p) const {
      const auto u = reinterpret_cast<std::uintptr_t>(p.first);
      const auto v = reinterpret_cast<std::uintptr_t>(p.second);
      return static_cast<size_t>((u * 0x9E3779B97F4A7C15ull) ^ (v + (v >> 7)));
    }
  };
  int steps_ = 0;
  std::unordered_set<std::pair<const Term::Node*, const Term::Node*>, Hash> pairs_;
};
}  // namespace

bool Term::eq_structural(const Term& a, const Term& b) {
  const Node* x = a.node_.get();
  const Node* y = b.node_.get();
  if (x->index >= 0 || y->index >= 0) return false;
  std::vector<std::pair<const Node*, const Node*>> todo;
  PairsMet pairs;
  for (;;) {
    Sys::check_break();
    // A pair met before is equal or still waits in todo.
    if (pairs.met(x, y)) {
      if (todo.empty()) return true;
      std::tie(x, y) = todo.back();
      todo.pop_back();
      continue;
    }
    if (!Sym::eq(x->sym, y->sym) || x->args.size() != y->args.size()) return false;
    for (size_t i = 0; i < x->args.size(); ++i) {
      const Node* u = x->args[i].node_.get();
      const Node* v = y->args[i].node_.get();
      if (u == v) continue;
      if (u->hash != v->hash || u->index >= 0 || v->index >= 0) return false;
      todo.emplace_back(u, v);
    }
    if (todo.empty()) return true;
    std::tie(x, y) = todo.back();
    todo.pop_back();
  }
}

bool Term::eql(const std::vector<Term>& a, const std::vector<Term>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!eq(a[i], b[i])) return false;
  return true;
}

namespace {
constexpr int kDescend = 2;

int sign(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

// Compares the heads of two terms: the result of cmp when the heads decide
// it, or kDescend when both are applications with the same key prefix
// (min(arity, 3), symbol, arity) and the arguments decide.
// Var::cmp of the variables of x and y. Slacks, the leaves of long rows,
// are ordered from what their nodes hold, as Var::cmp orders them: before
// every other kind, zero slacks first, then by domain, then by number.
int slack_cmp(const Term::Node* x, const Term::Node* y) {
  constexpr std::uint8_t kSlack = Term::Node::kZeroSlack | Term::Node::kNonnegSlack;
  const bool sx = (x->var_bits & kSlack) != 0, sy = (y->var_bits & kSlack) != 0;
  if (!sx && !sy) return kav::Var::cmp(*x->var, *y->var);
  if (sx != sy) return sx ? -1 : 1;
  const bool zx = (x->var_bits & Term::Node::kZeroSlack) != 0;
  const bool zy = (y->var_bits & Term::Node::kZeroSlack) != 0;
  if (zx != zy) return zx ? -1 : 1;
  if (!zx) {
    auto dom = [](const Term::Node* n) {
      return Dom(static_cast<Dom::Value>(n->var_bits >> Term::Node::kSlackDomShift));
    };
    const int c = Dom::cmp(dom(x), dom(y));
    if (c != 0) return c;
  }
  return sign(x->slack_key, y->slack_key);
}

int cmp_head(const Term::Node* x, const Term::Node* y) {
  if (x == y) return 0;
  const bool xv = x->index >= 0, yv = y->index >= 0;
  if (xv != yv) return xv ? 1 : -1;
  if (xv) {
    const int c = slack_cmp(x, y);
    if (c != 0) return c < 0 ? -1 : 1;
    // Equal as variables yet distinct objects (one made before a reset):
    // the index, never reset, keeps the order total and consistent with eq.
    return sign(x->index, y->index);
  }
  const long nx = static_cast<long>(x->args.size()), ny = static_cast<long>(y->args.size());
  int c = sign(std::min(nx, 3L), std::min(ny, 3L));
  if (c != 0) return c;
  c = Sym::cmp(x->sym, y->sym);
  if (c != 0) return c;
  c = sign(nx, ny);
  if (c != 0) return c;
  return nx == 0 ? 0 : kDescend;
}

struct CmpFrame {
  const Term::Node* x;
  const Term::Node* y;
  size_t i;
};
}  // namespace

int Term::cmp(const Term& a, const Term& b) {
  int r = cmp_head(a.node_.get(), b.node_.get());
  if (r != kDescend) return r;
  std::vector<CmpFrame> stack{{a.node_.get(), b.node_.get(), 0}};
  // A pair met again was found equal: no term is below itself, so the
  // first meeting is over, and it did not decide the order.
  PairsMet pairs;
  while (!stack.empty()) {
    CmpFrame& f = stack.back();
    if (f.i == f.x->args.size()) {
      stack.pop_back();
      continue;
    }
    const Node* u = f.x->args[f.i].node_.get();
    const Node* v = f.y->args[f.i].node_.get();
    ++f.i;
    r = cmp_head(u, v);
    if (r == kDescend) {
      if (!pairs.met(u, v)) stack.push_back({u, v, 0});
    } else if (r != 0)
      return r;
  }
  return 0;
}

std::pair<Term, Term> Term::orient(const Term& a, const Term& b) {
  if (cmp(a, b) < 0) return {b, a};
  return {a, b};
}

int Term::compare(const Term& a, const Term& b) {
  int c = sign(a.hash(), b.hash());
  if (c != 0) return c;
  if (eq(a, b)) return 0;
  if (a.is_var() != b.is_var()) return a.is_var() ? -1 : 1;
  return cmp(a, b);
}

Three Term::is_equal(const Term& a, const Term& b) {
  if (eq(a, b)) return Three::Yes;
  if (a.is_const() && b.is_const()) {
    Th th = Sym::theory_of(a.sym());
    if (th == Sym::theory_of(b.sym()) && th != Th::u) return Three::No;
  }
  return Three::X;
}

// Traversals, all depth first and left to right on an explicit stack.

namespace {
template <class Visit>
void preorder(const Term& t, Visit&& visit) {
  std::vector<const Term*> stack{&t};
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (!visit(*s)) return;
    if (s->is_app()) {
      const auto& args = s->args();
      for (size_t i = args.size(); i-- > 0;) stack.push_back(&args[i]);
    }
  }
}
// preorder, except that a sub-term that other references hold is visited
// (and walked) at its first occurrence only: a term built by sharing costs
// its distinct sub-terms. Variables are interned, so each is visited once.
// A set of node addresses for one walk: open addressing in one array, so
// that remembering a node costs no allocation of its own (every variable is
// shared, and long sums hold many).
class SeenSet {
 public:
  // Whether p was not in the set; it is in the set afterwards.
  bool insert(const void* p) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    if (!place(slots_, p)) return false;
    ++size_;
    return true;
  }

 private:
  static bool place(std::vector<const void*>& slots, const void* p) {
    const std::size_t mask = slots.size() - 1;
    const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull;
    std::size_t i = static_cast<std::size_t>(h >> 32) & mask;
    while (slots[i] != nullptr) {
      if (slots[i] == p) return false;
      i = (i + 1) & mask;
    }
    slots[i] = p;
    return true;
  }
  void grow() {
    std::vector<const void*> bigger(slots_.empty() ? 32 : 2 * slots_.size(), nullptr);
    for (const void* p : slots_)
      if (p != nullptr) place(bigger, p);
    slots_ = std::move(bigger);
  }
  std::vector<const void*> slots_;
  std::size_t size_ = 0;
};

template <class Visit>
void preorder_once(const Term& t, Visit&& visit) {
  SeenSet seen;
  std::vector<const Term*> stack{&t};
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (s->is_shared() && !seen.insert(s->id())) continue;
    if (!visit(*s)) return;
    if (s->is_app()) {
      const auto& args = s->args();
      for (size_t i = args.size(); i-- > 0;) stack.push_back(&args[i]);
    }
  }
}
}  // namespace

void Term::iter_once(const std::function<void(const Term&)>& f, const Term& t) {
  preorder_once(t, [&f](const Term& s) {
    if (s.is_var()) f(s);
    return true;
  });
}

void Term::iter_vars(const std::function<void(const Term&)>& f, const Term& t) {
  if (t.is_app() && !t.node_->vars.is_empty()) {
    for (const Term& v : t.node_->vars) f(v);
    return;
  }
  SeenSet seen;
  std::vector<const Term*> stack{&t};
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (!has_var(*s)) continue;
    if (s->is_shared() && !seen.insert(s->id())) continue;
    if (s->is_var()) {
      f(*s);
      continue;
    }
    if (!s->node_->vars.is_empty()) {
      for (const Term& v : s->node_->vars)
        if (seen.insert(v.id())) f(v);
      continue;
    }
    const auto& args = s->args();
    for (size_t i = args.size(); i-- > 0;) stack.push_back(&args[i]);
  }
}

Term::Var::Set Term::Var::of(const Term& t) {
  if (!has_var(t)) return {};
  if (t.is_var()) return Set::singleton(t);
  if (!t.node_->vars.is_empty()) return t.node_->vars;
  // Post-order over the applications that have no set yet: a node is done
  // once all of its arguments are.
  std::vector<const Node*> stack{t.node_.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    if (!n->vars.is_empty()) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (const Term& a : n->args)
      if (a.is_app() && has_var(a) && a.node_->vars.is_empty()) {
        stack.push_back(a.node_.get());
        ready = false;
      }
    if (!ready) continue;
    Set acc;
    for (const Term& a : n->args) {
      if (!has_var(a)) continue;
      if (a.is_var())
        acc = acc.add(a);
      else
        acc = acc.is_empty() ? a.node_->vars : Set::union_(acc, a.node_->vars);
    }
    n->vars = std::move(acc);
    stack.pop_back();
  }
  return t.node_->vars;
}

void Term::iter(const std::function<void(const Term&)>& f, const Term& t) {
  preorder(t, [&f](const Term& s) {
    if (s.is_var()) f(s);
    return true;
  });
}

Term Term::choose(const std::function<bool(const Term&)>& p, const Term& t) {
  std::optional<Term> found;
  preorder(t, [&](const Term& s) {
    if (s.is_var() && p(s)) found = s;
    return !found;
  });
  if (!found) throw NotFound();
  return *found;
}

bool Term::for_all(const std::function<bool(const Term&)>& p, const Term& t) {
  bool ok = true;
  preorder_once(t, [&](const Term& s) { return ok = p(s); });
  return ok;
}

bool Term::subterm(const Term& a, const Term& b) {
  // A variable newer than every variable of b: the usual case when a chain
  // solves for the variable it has just introduced.
  if (a.is_var() && a.index() > max_var(b)) return false;
  bool found = false;
  preorder_once(b, [&](const Term& s) { return !(found = eq(a, s)); });
  return found;
}

bool Term::is_pure(Th th, const Term& t) {
  constexpr unsigned kNotTheories = Node::kHasVar | Node::kHasProj | Node::kHasOtherVar;
  return (t.node_->shape & ~(kNotTheories | Node::theory_bit(th))) == 0;
}

Term::Status Term::status(const Term& t) {
  if (t.is_var()) return {Status::Kind::Variable, Th::u, Term()};
  if (is_pure(Sym::theory_of(t.sym()), t))
    return {Status::Kind::Pure, Sym::theory_of(t.sym()), Term()};
  // A frame is an application whose arguments are being scanned; an
  // argument that completes as Pure of another theory than its parent's is
  // the first offender, and any offender ends the whole scan.
  struct Frame {
    const Term* t;
    Th th;
    size_t i;
  };
  std::vector<Frame> stack{{&t, Sym::theory_of(t.sym()), 0}};
  while (true) {
    Frame& f = stack.back();
    const auto& args = f.t->args();
    if (f.i == args.size()) {
      Frame done = f;
      stack.pop_back();
      if (stack.empty()) return {Status::Kind::Pure, done.th, Term()};
      if (!(done.th == stack.back().th)) return {Status::Kind::Mixed, done.th, *done.t};
      continue;
    }
    const Term& a = args[f.i++];
    if (!a.is_app()) continue;
    const Th th = Sym::theory_of(a.sym());
    // A pure argument holds no offender; it offends only as a whole.
    if (is_pure(th, a)) {
      if (!(th == f.th)) return {Status::Kind::Mixed, th, a};
      continue;
    }
    stack.push_back({&a, th, 0});
  }
}

Term::Set Term::vars_of(const Term& t) {
  Set s;
  iter_once([&s](const Term& v) { s = s.add(v); }, t);
  return s;
}

// Printing.

// Printing runs on an explicit stack of the applications being printed. The
// steps of each lie in one shared vector, above those of the application that
// it is an argument of, and are dropped when it is done.
void Term::pp(Formatter& fmt, const Term& t) {
  struct Frame {
    const Term* t;
    std::size_t begin, next;
  };
  struct RestoreBreaks {
    bool saved = Pretty::breaks;
    ~RestoreBreaks() { Pretty::breaks = saved; }
  } restore;
  std::vector<Frame> stack;
  std::vector<Sym::PpStep> steps;
  if (t.is_app()) {
    stack.reserve(8);
    steps.reserve(32);
  }
  auto enter = [&](const Term& a) {
    if (a.is_var()) {
      kav::Var::pp(fmt, a.var());
      return;
    }
    std::size_t begin = steps.size();
    Sym::pp_steps(a.sym(), a.args().size(), steps);
    stack.push_back({&a, begin, begin});
  };
  enter(t);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == steps.size()) {
      steps.resize(f.begin);
      stack.pop_back();
      continue;
    }
    const Sym::PpStep& step = steps[f.next++];
    switch (step.kind) {
      case Sym::PpStep::Kind::Text:
        fmt.print_string(step.owned.empty() ? step.text : step.owned);
        break;
      case Sym::PpStep::Kind::Flush:
        fmt.flush();
        break;
      case Sym::PpStep::Kind::Newline:
        fmt.print_newline();
        break;
      case Sym::PpStep::Kind::Arg: {
        // enter grows both vectors: take what is needed first.
        const Term& a = f.t->args()[step.arg];
        Pretty::breaks = step.breaks;
        enter(a);
        break;
      }
    }
  }
}

std::string Term::to_string(const Term& t) {
  return Pretty::to_string([](Formatter& f, const Term& x) { Term::pp(f, x); }, t);
}

// Equations and substitutions.

Term::Equal Term::Equal::make(const Term& a, const Term& b) {
  auto [l, r] = orient(a, b);
  return {l, r};
}

int Term::Equal::compare(const Equal& e1, const Equal& e2) {
  int c = cmp(e1.lhs, e2.lhs);
  return c != 0 ? c : cmp(e1.rhs, e2.rhs);
}

void Term::Equal::pp(Formatter& fmt, const Equal& e) {
  auto p = [](Formatter& f, const Term& x) { Term::pp(f, x); };
  Pretty::infix(fmt, p, "=", p, e.lhs, e.rhs);
}

const Term& Term::Subst::lookup(const t& s, const Term& x) {
  for (const auto& [y, u] : s)
    if (eq(x, y)) return u;
  throw NotFound();
}

const Term& Term::Subst::invlookup(const t& s, const std::function<bool(const Term&)>& p) {
  for (const auto& [y, u] : s)
    if (p(u)) return y;
  throw NotFound();
}

void Term::Subst::pp(Formatter& fmt, const t& s) {
  auto p = [](Formatter& f, const Term& x) { Term::pp(f, x); };
  Pretty::map(fmt, p, p, s);
}

}  // namespace kav
