// Satisfiability of propositional formulas together with a logical context.
//
// PropSat::sat translates a formula into the solver's formula store, runs the
// search, and reads the model back. During the search the solver reaches the
// logic only through the eighteen operations that init() publishes in the
// registry; they work on the state kept here:
// - a stack of logical contexts that follows the solver's decision levels
//   (its top is where the search asserts atoms);
// - a scratch context for testing sets of atoms apart from that stack;
// - the explanation store, which hands the atoms of each inconsistency back
//   to the solver, last pushed first.
// Contexts are immutable values, so a decision level costs one stack entry.
//
// The module is generic over the logical context: ContextOps gives
//   using Context = ...;
//   static Context empty();
//   static ContextStatus<Context> add(const Context&, const Atom&);
//   static bool is_inconsistent(const Context&, const std::vector<Atom>&);
//   static Atom::Set atoms_of(const Context&);   // the asserted atoms
//   static void pp(Formatter&, const Context&);
//   // The disjunctions still to decide before the context has a model:
//   // empty when none, nothing when that cannot be settled; rounds is the
//   // number of rounds of splits that the search has asked for so far;
//   // *of_arrays is set when they are all splits of reads over writes.
//   static std::optional<std::vector<std::vector<Atom>>> splits(const Context&,
//                                                               long rounds,
//                                                               bool* of_arrays);
// The engine's module, PropSat, is the instance over the inference layer's
// Context.
//
// Two departures from the plain scheme keep the answers sound:
// - Without justifications the solver explains an inconsistency by the
//   asserted atoms connected to the failing one through shared variables.
//   That misses atoms linked through the starting context or through ground
//   applications (f(1) = 2 against f(1) = 3, or f(1) = 3 with x = 1 and
//   f(x) = 2), so in such searches "atom_is_connected" answers true for
//   every pair, and explanations hold every asserted atom (which the
//   solver's refinements may then narrow).
// - The atoms of the starting context hold on every path of the search and
//   are not atoms of the solver: they are left out of the explanations.
// - A consistent context is not yet a model. Before the solver reports one,
//   "prop_final_check" asks the context at the top of the stack for its open
//   case splits; their atoms enter the solver as new atoms and their
//   disjunctions as clauses ("prop_split_pop" hands them over), so that the
//   search decides them like any other. A disjunction of negated atoms of
//   the context is a refutation of the path. A split atom over names that the
//   engine made up is linked with every atom, since the cone of its
//   variables says nothing. A search that cannot settle the question, or
//   that needs more than split_budget rounds of splits, raises
//   Exc::Incomplete instead of answering. A round of array splits alone
//   that offers an atom new to the search counts apart, against
//   array_split_budget: the atoms of such splits are equalities of index
//   terms of the store, so there are only so many of them, one round for
//   each write that a read goes past (a read of a chain of a thousand writes
//   asks a thousand rounds), while integer splits can go on for ever.
//
// Only one search runs at a time; every way out of sat releases the solver.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/error.h"
#include "foundation/exc.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/name.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "foundation/term.h"
#include "inference/context.h"
#include "inference/split.h"
#include "sat/kavsat.h"
#include "sat/prop.h"
#include "sat/registry.h"

namespace kav {

// The result of adding an atom to a context: Valid (it follows) or
// Inconsistent with a justification, or Ok with the new context.
template <class Context>
struct ContextStatus {
  enum class Kind { Valid, Inconsistent, Ok };
  Kind kind;
  Jst jst;
  std::optional<Context> context;  // for Ok
  static ContextStatus valid(Jst j) { return {Kind::Valid, std::move(j), std::nullopt}; }
  static ContextStatus inconsistent(Jst j) {
    return {Kind::Inconsistent, std::move(j), std::nullopt};
  }
  static ContextStatus ok(Context s) { return {Kind::Ok, Jst(), std::move(s)}; }
};

// Raised by the stack operations on an empty stack.
class StackEmpty : public NamedError {
 public:
  StackEmpty() : NamedError("Stack.Empty") {}
};

template <class ContextOps>
class BasicPropSat {
 public:
  using Context = typename ContextOps::Context;

  // The model of a satisfiable search.
  struct Assignment {
    // The propositional variables with a value, in the order they were met.
    std::vector<std::pair<Name, bool>> valuation;
    // Each atom with a value: itself when true, its negation when false.
    Atom::Set literals;
    // The valuation as a map, then the literals as a list; nothing when empty.
    static void pp(Formatter& f, const Assignment& a) {
      if (!a.valuation.empty()) Pretty::map(f, Name::pp, Pretty::bool_, a.valuation);
      if (!a.literals.is_empty()) Pretty::list(f, Atom::pp, a.literals.elements());
    }
  };

  // Nothing when p is unsatisfiable together with s; otherwise the model and
  // the context at the top of the stack when the search ended (s extended by
  // the atoms asserted on the way). InvalidArgument("SAT solver already in
  // use") during a search, "No variable definitions" for a let whose
  // definition is a variable, "Recursive definition of x" for a definition
  // that expands into itself; Exc::Incomplete when the search cannot settle
  // the question; every exception of the search passes through.
  static std::optional<std::pair<Assignment, Context>> sat(const Context& s, const Prop& p) {
    if (used) throw InvalidArgument("SAT solver already in use");
    Search search;
    initialize(s);
    bool explain = !Jst::Mode::is_none();
    long root = Translation().run(p);
    trusted = connectivity_is_trustworthy(s);
    std::optional<std::pair<Assignment, Context>> result;
    if (kavsat_sat(root, explain)) result.emplace(assignment(), top());
    bool incomplete = kavsat_incomplete();
    if (statistics) kavsat_print_statistics();
    if (incomplete) throw Exc::Incomplete();
    return result;
  }

  // Rounds of case splits that one search may ask for: of array splits
  // alone, and of any other.
  static inline long split_budget = 250;
  static inline long array_split_budget = 2000;

  // Solver options for the next search.
  static void set_verbose(bool b) { kavsat_set_verbose(b); }
  static void set_assertion_frequency(long n) { kavsat_set_assertion_frequency(n); }
  static void set_remove_subsumed_clauses(bool b) { kavsat_set_remove_subsumed_clauses(b); }
  // Also switches the check of every explanation.
  static void set_validate(bool b) {
    validate_explanations = b;
    kavsat_set_validate_counter_example(b);
  }
  static void set_polarity_optimization(bool b) { kavsat_set_polarity_optimization(b); }
  static void set_clause_relevance(long n) { kavsat_set_clause_relevance(n); }
  static void set_cleanup_period(long n) { kavsat_set_cleanup_period(n); }
  static void set_num_refinements(long n) { kavsat_set_num_refinements(n); }

  // Print the solver's statistics after each search; print each explanation;
  // check each explanation in the starting context.
  static inline bool statistics = false;
  static inline bool show_explanations = false;
  static inline bool validate_explanations = false;

  // The explanation store.
  struct Explanation {
    static bool is_explained() { return explained; }
    static long size() { return static_cast<long>(stack.size()); }
    static bool is_empty() { return stack.empty(); }
    // The top index, removed; StackEmpty when there is none.
    static long pop() {
      if (stack.empty()) throw StackEmpty();
      long i = stack.back();
      stack.pop_back();
      return i;
    }
    static void clear() {
      explained = false;
      stack.clear();
    }
    static inline bool explained = false;
    static inline std::vector<long> stack;
  };

  // Creates the state and publishes the twenty operations, once.
  static void init() {
    if (initialized) return;
    initialized = true;
    initial = ContextOps::empty();
    scratch = ContextOps::empty();
    using namespace KavsatOps;
    auto reg = [](const char* name, auto f) { Registry::register_value(name, f); };
    reg("atom_is_connected", Connected(is_connected));
    reg("prop_atom_pp", AtomPp([](long i) { Pretty::to_stdout(Atom::pp, Atom::of_index(i)); }));
    reg("prop_is_nil", IsNil([](FormulaIds l) { return l.empty(); }));
    reg("prop_head", Head([](FormulaIds l) {
          if (l.empty()) throw Failure("hd");
          return l.front();
        }));
    reg("prop_tail", Tail([](FormulaIds l) {
          if (l.empty()) throw Failure("tl");
          return l.subspan(1);
        }));
    reg("prop_length", Length([](FormulaIds l) { return static_cast<long>(l.size()); }));
    reg("prop_reset", Unit(stack_reset));
    reg("prop_dup", Unit([] { stack.push_back(top()); }));
    reg("prop_pop", Unit([] {
          top();
          stack.pop_back();
        }));
    reg("prop_top", std::function<Context()>(top));
    reg("prop_stackpp", Unit(stackpp));
    reg("prop_is_explained", Test(Explanation::is_explained));
    reg("prop_explain_size", Count(Explanation::size));
    reg("prop_explain_is_empty", Test(Explanation::is_empty));
    reg("prop_explain_pop", Count(Explanation::pop));
    reg("prop_add", OfAtom(add));
    reg("reset_scratch_context", Unit([] { scratch = ContextOps::empty(); }));
    reg("add_scratch_context", OfAtom(add_scratch_context));
    reg("prop_final_check", Count(final_check));
    reg("prop_split_pop", Count(split_pop));
  }

  // The state of the current (or last) search, for inspection.
  static bool in_use() { return used; }
  static const Context& scratch_context() { return *scratch; }
  static const Atom::Map<long>& atom_ids() { return atom_to_id_tbl; }
  static const std::vector<std::pair<Name, long>>& var_ids() { return vartbl; }

 private:
  // Marks the solver in use and answers the adapter's callbacks through the
  // published operations, until the search is released: on every way out.
  // The search times its phases only when its statistics are printed, since
  // every measurement is a system call.
  struct Search {
    SatTheoryCallbacks saved = sat_theory;
    bool saved_timing = kavsat_phase_timing();
    Search() {
      used = true;
      sat_theory = kavsat_theory();
      kavsat_set_phase_timing(statistics);
    }
    ~Search() {
      kavsat_finalize();
      kavsat_set_phase_timing(saved_timing);
      sat_theory = saved;
      used = false;
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
  };

  static void initialize(const Context& s) {
    Explanation::clear();
    kavsat_initialize();
    stack.clear();
    stack.push_back(s);
    initial = s;
    scratch = s;
    atom_to_id_tbl = Atom::Map<long>();
    vartbl.clear();
    var_index.clear();
    split_rounds = 0;
    array_split_rounds = 0;
    offered.clear();
    split_buffer.clear();
    split_next = 0;
    made_up.clear();
  }

  // Translates a formula with an explicit stack (formulas can be deep), in
  // the order that fixes the ids of the formula store: members of a
  // disjunction first to last; the right operand of an equivalence before the
  // left; else-branch, then-branch, then condition of an if-then-else.
  // Definitions are scoped dynamically: a defined name is replaced by its
  // definition, translated afresh with the bindings in force at the use.
  // A sub-formula met again under the same bindings has the id it was given
  // the first time (the store hash-conses, so translating it again would
  // give that id too): shared formulas cost their distinct nodes.
  class Translation {
   public:
    long run(const Prop& p) {
      todo_.push_back({Step::Visit, p, nullptr, 0});
      while (!todo_.empty()) {
        Sys::check_break();
        Item it = std::move(todo_.back());
        todo_.pop_back();
        switch (it.step) {
          case Step::Visit:
            visit(it.p, it.env);
            break;
          case Step::Combine:
            combine(it.p, it.n);
            done_.emplace(Key{it.p.id(), it.env.get()}, ids_.back());
            break;
          case Step::Leave:
            it.env->expanding = false;
            break;
        }
      }
      return ids_.back();
    }

   private:
    struct Binding {
      Name name;
      Prop def;
      std::shared_ptr<Binding> next;
      bool expanding = false;
    };
    using Env = std::shared_ptr<Binding>;
    enum class Step { Visit, Combine, Leave };
    struct Item {
      Step step;
      Prop p;
      Env env;
      std::size_t n;
    };

    void visit(const Prop& p, const Env& env) {
      using K = Prop::Kind;
      if (auto it = done_.find(Key{p.id(), env.get()}); it != done_.end()) {
        ids_.push_back(it->second);
        return;
      }
      switch (p.kind()) {
        case K::True:
          ids_.push_back(kavsat_mk_true());
          return;
        case K::False:
          ids_.push_back(kavsat_mk_false());
          return;
        case K::Var: {
          Name x = Prop::d_var(p);
          Binding* b = env.get();
          while (b != nullptr && !Name::eq(b->name, x)) b = b->next.get();
          if (b == nullptr) {
            ids_.push_back(var_to_id(x));
            return;
          }
          // Expanding a binding inside its own expansion would repeat forever.
          if (b->expanding) throw InvalidArgument("Recursive definition of " + Name::to_string(x));
          b->expanding = true;
          Env self = env;
          while (self.get() != b) self = self->next;
          todo_.push_back({Step::Leave, p, self, 0});
          todo_.push_back({Step::Visit, b->def, env, 0});
          return;
        }
        case K::Atom:
          ids_.push_back(atom_to_id(Prop::d_atom(p)));
          return;
        case K::Disj: {
          const std::vector<Prop>& l = Prop::d_disj(p);
          todo_.push_back({Step::Combine, p, env, l.size()});
          for (std::size_t i = l.size(); i-- > 0;) todo_.push_back({Step::Visit, l[i], env, 0});
          return;
        }
        case K::Iff: {
          auto [l, r] = Prop::d_iff(p);
          todo_.push_back({Step::Combine, p, env, 2});
          todo_.push_back({Step::Visit, l, env, 0});
          todo_.push_back({Step::Visit, r, env, 0});
          return;
        }
        case K::Ite: {
          auto [c, t, e] = Prop::d_ite(p);
          todo_.push_back({Step::Combine, p, env, 3});
          todo_.push_back({Step::Visit, c, env, 0});
          todo_.push_back({Step::Visit, t, env, 0});
          todo_.push_back({Step::Visit, e, env, 0});
          return;
        }
        case K::Neg:
          todo_.push_back({Step::Combine, p, env, 1});
          todo_.push_back({Step::Visit, Prop::d_neg(p), env, 0});
          return;
        case K::Let: {
          auto [x, d, body] = Prop::d_let(p);
          if (Prop::is_var(d)) throw InvalidArgument("No variable definitions");
          envs_.push_back(std::make_shared<Binding>(Binding{x, d, env, false}));
          todo_.push_back({Step::Visit, body, envs_.back(), 0});
          return;
        }
      }
    }

    // The operands' ids are on top of ids_, in the order they were made.
    void combine(const Prop& p, std::size_t n) {
      using K = Prop::Kind;
      std::size_t first = ids_.size() - n;
      long id = 0;
      switch (p.kind()) {
        case K::Disj:
          id = kavsat_mk_or(FormulaIds(ids_.data() + first, n));
          break;
        case K::Iff:  // made right, then left
          id = kavsat_mk_iff(ids_[first + 1], ids_[first]);
          break;
        case K::Ite:  // made else, then, condition
          id = kavsat_mk_ite(ids_[first + 2], ids_[first + 1], ids_[first]);
          break;
        case K::Neg:
          id = kavsat_mk_not(ids_[first]);
          break;
        case K::True:
        case K::False:
        case K::Var:
        case K::Atom:
        case K::Let:
          throw Failure("PropSat.combine");
      }
      ids_.resize(first);
      ids_.push_back(id);
    }

    // A formula node under the bindings in force. envs_ keeps every Env of
    // the run alive, so that no address of one is reused for other bindings
    // while the memo names it.
    struct Key {
      const void* p;
      const Binding* env;
      friend bool operator==(const Key& a, const Key& b) { return a.p == b.p && a.env == b.env; }
    };
    struct KeyHash {
      std::size_t operator()(const Key& k) const {
        return std::hash<const void*>()(k.p) * 31 + std::hash<const void*>()(k.env);
      }
    };

    std::vector<Item> todo_;
    std::vector<long> ids_;
    std::unordered_map<Key, long, KeyHash> done_;
    std::vector<Env> envs_;
  };

  static long atom_to_id(const Atom& a) {
    if (atom_to_id_tbl.mem(a)) return atom_to_id_tbl.find(a);
    Atom n = PropAtoms::negate(a);
    long id = kavsat_mk_atom(Atom::index_of(a), Atom::index_of(n));
    atom_to_id_tbl = atom_to_id_tbl.add(a, id);
    return id;
  }

  static long var_to_id(const Name& x) {
    auto found = var_index.find(x);
    if (found != var_index.end()) return vartbl[found->second].second;
    long id = kavsat_mk_var(Name::to_string(x));
    var_index.emplace(x, vartbl.size());
    vartbl.emplace_back(x, id);
    return id;
  }

  static long model_value(long id) {
    long v = kavsat_get_assignment(id);
    if (v != 1 && v != -1 && v != 0)
      throw Failure("KAVSAT: invalid return value of kavsat_get_assignment");
    return v;
  }

  static Assignment assignment() {
    Assignment a;
    for (const auto& [x, id] : vartbl) {
      long v = model_value(id);
      if (v != 0) a.valuation.emplace_back(x, v == 1);
    }
    std::vector<std::pair<Atom, long>> atoms;
    atom_to_id_tbl.iter([&atoms](const Atom& at, long id) { atoms.emplace_back(at, id); });
    for (const auto& [at, id] : atoms) {
      long v = model_value(id);
      if (v == 1) a.literals = a.literals.add(at);
      if (v == -1) a.literals = a.literals.add(PropAtoms::negate(at));
    }
    return a;
  }

  // A ground application with arguments: congruence can link it to any atom
  // that fixes the values of its arguments, whatever the variables.
  static bool has_ground_link(const Term& t) {
    bool found = false;
    Term::for_all(
        [&found](const Term& u) {
          if (u.is_app() && !u.args().empty() &&
              Term::for_all([](const Term& v) { return !v.is_var(); }, u))
            found = true;
          return !found;
        },
        t);
    return found;
  }

  static bool connectivity_is_trustworthy(const Context& s) {
    if (!ContextOps::atoms_of(s).is_empty()) return false;
    bool ok = true;
    atom_to_id_tbl.iter([&ok](const Atom& a, long) {
      const Atom::Structure& st = Atom::atom_of(a);
      if (!st.a.is_null() && has_ground_link(st.a)) ok = false;
      if (!st.b.is_null() && has_ground_link(st.b)) ok = false;
    });
    return ok;
  }

  static bool is_connected(long i, long j) {
    if (!trusted || mentions_made_up_name(i) || mentions_made_up_name(j)) return true;
    return Atom::is_connected(Atom::of_index(i), Atom::of_index(j));
  }

  // Some variable of the atom of index i is one that the engine made up.
  static bool mentions_made_up_name(long i) {
    auto found = made_up.find(i);
    if (found != made_up.end()) return found->second;
    bool internal = false;
    Atom::vars_of(Atom::of_index(i)).iter([&internal](const Term& x) {
      internal = internal || Term::Var::is_internal(x);
    });
    made_up.emplace(i, internal);
    return internal;
  }

  // The open splits of the top context, as solver literals with 0 after
  // each disjunction: their number, 0 when nothing is open, -1 when the
  // question cannot be settled or the budget is spent.
  static long final_check() {
    split_buffer.clear();
    split_next = 0;
    bool of_arrays = false;
    std::optional<std::vector<std::vector<Atom>>> open =
        ContextOps::splits(top(), split_rounds + array_split_rounds, &of_arrays);
    if (!open) return -1;
    if (open->empty()) return 0;
    bool fresh = false;
    for (const std::vector<Atom>& disjunction : *open)
      for (const Atom& a : disjunction) fresh = offered.insert(Atom::index_of(a)).second || fresh;
    if (of_arrays && fresh ? ++array_split_rounds > array_split_budget
                           : ++split_rounds > split_budget)
      return -1;
    // An atom whose negation the starting context holds is false on every
    // path: it is left out.
    Atom::Set given = ContextOps::atoms_of(*initial);
    std::optional<Atom::Set> asserted;
    for (const std::vector<Atom>& disjunction : *open) {
      std::vector<Atom> kept;
      for (const Atom& a : disjunction)
        if (!given.mem(PropAtoms::negate(a))) kept.push_back(a);
      // One atom left that the path does not refute follows from the
      // starting context: alone it would be a mere decision, which the search
      // may take the wrong way on every round; with the atoms left out it is
      // a clause.
      if (kept.size() == 1 && disjunction.size() > 1) {
        if (!asserted) asserted = ContextOps::atoms_of(top());
        if (!asserted->mem(PropAtoms::negate(kept.front()))) kept = disjunction;
      }
      for (const Atom& a : kept)
        split_buffer.push_back(
            kavsat_mk_atom(Atom::index_of(a), Atom::index_of(PropAtoms::negate(a))));
      split_buffer.push_back(0);
    }
    return static_cast<long>(split_buffer.size());
  }

  // The next literal of the last final check; StackEmpty past the last.
  static long split_pop() {
    if (split_next >= split_buffer.size()) throw StackEmpty();
    return split_buffer[split_next++];
  }

  static Context top() {
    if (stack.empty()) throw StackEmpty();
    return stack.back();
  }

  static void stack_reset() {
    stack.clear();
    stack.push_back(*initial);
  }

  static void stackpp() {
    Formatter& f = Formatter::std_formatter();
    for (std::size_t k = stack.size(); k-- > 0;) ContextOps::pp(f, stack[k]);
  }

  static bool add(long i) {
    Context s = top();
    Atom a = Atom::of_index(i);
    ContextStatus<Context> st = ContextOps::add(s, a);
    switch (st.kind) {
      case ContextStatus<Context>::Kind::Valid:
        Explanation::explained = false;
        return true;
      case ContextStatus<Context>::Kind::Ok:
        stack.back() = std::move(*st.context);
        Explanation::explained = false;
        return true;
      case ContextStatus<Context>::Kind::Inconsistent:
        try {
          install(st.jst);
        } catch (const NotFound&) {
          Explanation::explained = false;
        }
        return false;
    }
    return false;
  }

  static void install(const Jst& j) {
    Explanation::explained = true;
    Atom::Set given = ContextOps::atoms_of(*initial);
    std::vector<Atom> atoms = Jst::axioms_of(j).elements();
    for (const Atom& a : atoms)
      if (!given.mem(a)) Explanation::stack.push_back(Atom::index_of(a));
    if (show_explanations) {
      Formatter& e = Formatter::err_formatter();
      e.print_string("\nExplanation: \n");
      Pretty::set(e, Atom::pp, atoms);
      e.flush();
    }
    if (validate_explanations) {
      std::vector<Atom> held;
      for (long k : Explanation::stack) held.push_back(Atom::of_index(k));
      if (!ContextOps::is_inconsistent(*initial, held)) {
        Formatter& e = Formatter::err_formatter();
        e.print_string("\n Suspicious explanation:");
        Pretty::set(e, Atom::pp, held);
        e.print_string("\n");
        e.flush();
      }
    }
  }

  static bool add_scratch_context(long i) {
    ContextStatus<Context> st = ContextOps::add(*scratch, Atom::of_index(i));
    switch (st.kind) {
      case ContextStatus<Context>::Kind::Valid:
        return true;
      case ContextStatus<Context>::Kind::Ok:
        scratch = std::move(*st.context);
        return true;
      case ContextStatus<Context>::Kind::Inconsistent:
        return false;
    }
    return false;
  }

  static inline bool initialized = false;
  static inline bool used = false;
  static inline bool trusted = true;
  static inline std::vector<Context> stack;
  static inline std::optional<Context> initial;
  static inline std::optional<Context> scratch;
  static inline Atom::Map<long> atom_to_id_tbl;
  static inline std::vector<std::pair<Name, long>> vartbl;  // in the order met
  static inline Name::Hash<std::size_t> var_index;
  static inline long split_rounds = 0, array_split_rounds = 0;
  static inline std::vector<long> split_buffer;
  static inline std::size_t split_next = 0;
  static inline std::unordered_map<long, bool> made_up;  // by atom index
  static inline std::unordered_set<long> offered;        // atoms split on, by index
};

// The inference layer's logical contexts, as the search sees them.
struct EngineContextOps {
  using Context = kav::Context;
  static Context empty() { return Context::empty(); }
  static ContextStatus<Context> add(const Context& s, const Atom& a) {
    Context::Status st = Context::add(s, a);
    switch (st.kind()) {
      case Context::Status::Kind::Valid:
        return ContextStatus<Context>::valid(st.jst());
      case Context::Status::Kind::Inconsistent:
        return ContextStatus<Context>::inconsistent(st.jst());
      case Context::Status::Kind::Ok:
        return ContextStatus<Context>::ok(st.context());
    }
    throw Failure("PropSat.add");
  }
  static bool is_inconsistent(const Context& s, const std::vector<Atom>& l) {
    return Context::is_inconsistent(s, l);
  }
  static Atom::Set atoms_of(const Context& s) {
    Atom::Set r;
    for (const Atom& a : s.ctxt_of()) r = r.add(a);
    return r;
  }
  static void pp(Formatter& f, const Context& s) { Context::pp(f, s); }
  static std::optional<std::vector<std::vector<Atom>>> splits(const Context& s, long rounds,
                                                              bool* of_arrays) {
    return Split::open(s, rounds, of_arrays);
  }
};

// The engine's satisfiability search.
using PropSat = BasicPropSat<EngineContextOps>;

}  // namespace kav
