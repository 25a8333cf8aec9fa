// Logical contexts: the immutable values that the rest of the system works
// with. A context holds the atoms asserted so far (most recent first, as the
// caller passed them), the partition and the nine theories' solution sets
// they produced, and the generated-name counter after the last assertion.
//
// - `Context::add` asserts one atom and answers Valid (it already follows),
//   Inconsistent with an explanation, or Ok with a new, larger context. The
//   argument is never changed, so callers keep any number of contexts and
//   extend any of them later; every component is a persistent value, so an
//   extension costs what the new atom costs.
// - An explanation is a set of asserted atoms, the new one included, that is
//   itself inconsistent. The cone of influence shrinks it: a smaller set is
//   returned only after the engine has found that set inconsistent on its
//   own, so a learned clause never rests on a satisfiable set.
// - Two atoms are linked for the cone when they share a variable or an
//   uninterpreted function symbol (constants included): atoms that share
//   neither speak about disjoint parts of a model.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "foundation/atom.h"
#include "foundation/formatter.h"
#include "foundation/jst.h"
#include "foundation/pretty.h"
#include "inference/combine.h"
#include "inference/partition.h"
#include "inference/plist.h"

namespace kav {

class Context {
 public:
  class Status;

  // What Context::pp prints.
  struct Mode {
    enum class Value { Context, Internals, None };
    static inline Value value = Value::Internals;
    // f() with value set to m, the previous value restored afterwards, also
    // when f raises.
    template <class F>
    static decltype(auto) set(Value m, F&& f) {
      struct Guard {
        Value saved = value;
        ~Guard() { value = saved; }
      } guard;
      value = m;
      return f();
    }
  };

  // 0: automatic (by the two minimums), 1: always syntactic, 2: always
  // semantic.
  static inline int coi_enabled = 0;
  // In automatic mode, the semantic cone runs for explanations of at least
  // this many atoms; negative disables it.
  static inline int semantic_coi_min = 3;
  // In automatic mode, the syntactic cone runs for explanations of at least
  // this many atoms when the semantic one did not; negative disables it.
  static inline int syntactic_coi_min = -1;
  // Count inconsistencies and print the statistics at exit.
  static inline bool statistics = false;
  // Offered to the other layers; read by nothing here.
  static inline bool verbose = false;
  // Counters of the statistics; reset by a reset.
  static inline long num_of_inconsistencies = 0;
  static inline double total_savings = 0.0;

  // Registers the reset of the counters and the statistics at exit.
  static void init();

  // No atom, the empty partition and solution sets, upper 0.
  Context() = default;
  static const Context& empty();

  // Partition::eq and Combine::E::eq; the atoms and upper take no part.
  static bool eq(const Context& a, const Context& b);
  const PList<Atom>& ctxt_of() const { return ctxt_; }
  const Partition& partition_of() const { return p_; }
  const Combine::E& eqs_of() const { return eqs_; }
  long upper_of() const { return upper_; }
  // Processing of some atom gave up consequences on a budget: that no
  // contradiction was found says nothing of a model.
  bool is_truncated() const { return truncated_; }
  Combine::Config config_of() const { return {eqs_, p_}; }

  // Asserts a into s. Jst::Inconsistent never escapes; every other
  // exception of the theories (Exc::Incomplete) passes, and s is unchanged
  // whatever happens.
  static Status add(const Context& s, const Atom& a);
  // The atoms in order: Valid is skipped, Ok continues with its context, the
  // first Inconsistent is the answer; Ok of the last context at the end.
  static Status addl(const Context& s, const std::vector<Atom>& al);
  // addl meets an Inconsistent answer.
  static bool is_inconsistent(const Context& s, const std::vector<Atom>& al);
  // add of every atom to s itself answers Valid.
  static bool is_valid(const Context& s, const std::vector<Atom>& al);
  // s: no case split is made.
  static std::optional<Context> check_sat(const Context& s) { return s; }
  // What s1 knows beyond s2, with the atoms and upper of s1.
  static Context diff(const Context& s1, const Context& s2);

  // By Mode::value: the atoms in assertion order, the internals, or
  // nothing.
  static void pp(Formatter& fmt, const Context& s);

  // The cone of influence of the new atom a of s over the explanation j
  // (the whole context and a in proof mode No): the reduced explanation,
  // with the statistics and minimums updated.
  static Jst coi(const Context& s, const Atom& a, const Jst& j);

 private:
  Context(PList<Atom> ctxt, Partition p, Combine::E eqs, long upper, bool truncated)
      : ctxt_(std::move(ctxt)),
        p_(std::move(p)),
        eqs_(std::move(eqs)),
        upper_(upper),
        truncated_(truncated) {}
  // add without the cone: an Inconsistent answer carries the explanation
  // the loop found.
  static Status add_unreduced(const Context& s, const Atom& a);
  // The justification of a Valid answer for a, which processing found
  // redundant in s: a set of s's atoms that implies a (rho when proofs are
  // off).
  static Jst explain_valid(const Context& s, const Atom& a, const Jst& rho);

  PList<Atom> ctxt_;
  Partition p_;
  Combine::E eqs_;
  long upper_ = 0;
  bool truncated_ = false;
};

// The answer of an assertion.
class Context::Status {
 public:
  enum class Kind { Valid, Inconsistent, Ok };

  static Status valid(Jst rho) { return Status(Kind::Valid, std::move(rho), Context()); }
  static Status inconsistent(Jst rho) {
    return Status(Kind::Inconsistent, std::move(rho), Context());
  }
  static Status ok(Context s) { return Status(Kind::Ok, Jst(), std::move(s)); }

  Kind kind() const { return kind_; }
  // The justification of Valid and Inconsistent (empty for Ok).
  const Jst& jst() const { return rho_; }
  // The new context of Ok (the empty context otherwise).
  const Context& context() const { return s_; }

  // ":valid", ":unsat" applied to "\n" and the justification, or ":ok "
  // applied to the context printed by pp_ctx.
  template <class PP>
  static void pp(PP&& pp_ctx, Formatter& fmt, const Status& st);

 private:
  Status(Kind k, Jst rho, Context s) : kind_(k), rho_(std::move(rho)), s_(std::move(s)) {}
  Kind kind_;
  Jst rho_;
  Context s_;
};

template <class PP>
void Context::Status::pp(PP&& pp_ctx, Formatter& fmt, const Status& st) {
  auto pp_jst = [](Formatter& f, const Jst& rho) {
    f.print_string("\n");
    Jst::pp(f, rho);
  };
  switch (st.kind_) {
    case Kind::Valid:
      Pretty::apply(fmt, pp_jst, ":valid", std::vector<Jst>{st.rho_});
      return;
    case Kind::Inconsistent:
      Pretty::apply(fmt, pp_jst, ":unsat", std::vector<Jst>{st.rho_});
      return;
    case Kind::Ok:
      Pretty::apply(fmt, pp_ctx, ":ok ", std::vector<Context>{st.s_});
      return;
  }
}

}  // namespace kav
