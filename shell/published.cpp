/*
 * Turns plain C++ functions over terms, atoms, propositions, contexts and settings into operations
 * that are called by name with untyped Value arguments. publish goes through shell/published.def
 * and enrolls functions of ops: the declared kinds are checked against the C++ signature at
 * compile time, and make_operation wraps the function so that arguments are converted from Value
 * and the result back to it. The wrapped operations are kept in the Registry, their names in the
 * list behind names(). publish has to run first; until then published_names is empty and call has
 * none of these operations to find.
 */
#include "shell/published.h"

#include <fcntl.h>
#include <unistd.h>

#include <any>
#include <cerrno>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/bitv.h"
#include "foundation/formatter.h"
#include "foundation/pretty.h"
#include "foundation/sys.h"
#include "foundation/tools.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "foundation/version.h"
#include "inference/combine.h"
#include "inference/context.h"
#include "inference/fact.h"
#include "inference/v.h"
#include "sat/prop_sat.h"
#include "sat/registry.h"
#include "shell/actions.h"
#include "shell/grammar.h"
#include "shell/kav.h"
#include "theories/apply.h"
#include "theories/arith.h"
#include "theories/bitvector.h"
#include "theories/boolean.h"
#include "theories/coproduct.h"
#include "theories/funarr.h"
#include "theories/pprod.h"
#include "theories/product.h"

namespace kav {

namespace Gc {

// Sets both limits together. Any other mode throws before either is written, so the previous pair
// stays in force.
void set_mode(const std::string& mode) {
  if (mode == "eager") {
    space_overhead = 10;
    max_overhead = 100;
  } else if (mode == "lazy") {
    space_overhead = 10000;
    max_overhead = 1000000;
  } else {
    throw InvalidArgument("no such GC option");
  }
}

}  // namespace Gc

namespace Kav {

namespace {

using Terms = std::vector<Term>;
using Props = std::vector<Prop>;
using Q = Mpa::Q;

[[noreturn]] void to_do() { throw Failure("to do"); }

// Bits i to j of a width-n vector, as the command language accepts them.
void check_extraction(const char* where, long n, long i, long j) {
  // Both ends are inclusive and counted from 0: width 8 accepts 0 to 7 but not 0 to 8, and a
  // single bit has i equal to j. Width 0 accepts nothing, since j would have to be below 0.
  if (!(0 <= i && i <= j && j < n))
    throw InvalidArgument(std::string(where) + ": no bits " + std::to_string(i) + " to " +
                          std::to_string(j) + " in width " + std::to_string(n));
}

// A term of known width must have the width that it is given with.
void check_width(const char* where, const Term& a, long n) {
  // A term whose width cannot be told yields no value here and passes; only a known, different
  // width is refused.
  std::optional<long> w = Bitvector::width(a);
  if (w && *w != n)
    throw InvalidArgument(std::string(where) + ": " + Term::to_string(a) + " is not of width " +
                          std::to_string(n));
}

// Parses the whole of a buffer with one entry point of the grammar.
template <class R>
R parse(Lexbuf& lb, R (Grammar<ShellActions>::*entry)()) {
  // The actions are declared before the grammar that is built over them, so they are destroyed
  // after it. The entry is a pointer to a member function, which lets one helper serve terms,
  // atoms and propositions.
  ShellActions actions;
  Grammar<ShellActions> g(actions, lb);
  return (g.*entry)();
}

// The local shared pointer keeps the buffer alive until the parse has returned its result.
template <class R>
R parse_string(const std::string& s, R (Grammar<ShellActions>::*entry)()) {
  std::shared_ptr<Lexbuf> lb = Lexbuf::of_string(s);
  return parse(*lb, entry);
}

// Prints into a private formatter instead of a channel and hands back the collected text; the
// flush comes before take so that the printing is finished when the text is taken.
template <class T>
std::string to_text(void (*pp)(Formatter&, const T&), const T& x) {
  Formatter f;
  pp(f, x);
  f.flush();
  return f.take();
}

// The printing operations that take no channel write here rather than on Istate::outchannel, so
// set_outchannel does not redirect them.
Formatter& out() { return Formatter::std_formatter(); }

// The fields of a tuple of n fields.
const Value& field(const Value& v, size_t n, size_t i, const char* what) {
  // The field count is checked before indexing, and it is the only check: the tag is ignored. The
  // result refers into the block of v, so callers copy it into a Value of their own before v goes
  // away.
  const Block& b = v.to_block();
  if (b.fields.size() != n) throw InvalidArgument(std::string(what) + " expected, got a block");
  return b.fields[i];
}

// The empty list is the immediate 0 and a cell is a block of two fields, head then tail. The
// failure text tells which operation met the empty list, "hd" or "tl".
const Block& list_cell(const Value& l, const char* failure) {
  if (l.is_immediate() && l.to_int() == 0) throw Failure(failure);
  const Block& b = l.to_block();
  if (b.fields.size() != 2) throw InvalidArgument("a list expected, got a block");
  return b;
}

// A status is a block with one field whose tag tells the outcome: 0 redundant, 1 inconsistent, 2
// consistent. Checking the field count here is what lets d_consistent read field 0 directly.
const Block& status_of(const Value& v) {
  const Block& b = v.to_block();
  if (b.fields.size() != 1 || b.tag < 0 || b.tag > 2)
    throw InvalidArgument("a status expected, got a block");
  return b;
}

}  // namespace

// The published operations, under their published names.
namespace ops {

// Start-up and settings.
void init(long n) {
  // Only 0 turns break catching on; any other number leaves the current handling alone.
  if (n == 0) Sys::catch_break(true);
}
std::string version() { return Version::version; }
void set_profile(bool b) { Tools::profiling = b; }
void set_pretty(std::string s) { Pretty::flag = Pretty::Mode::of_string(s); }
// Several of these setters write the very variables that Parameters reads, so a change made here
// shows in the interactor's get, and the other way round.
void set_compactify(bool b) { V::garbage_collection_enabled = b; }
void set_verbose(bool b) { PropSat::set_verbose(b); }
void set_assertion_frequency(long n) { PropSat::set_assertion_frequency(n); }
void set_remove_subsumed_clauses(bool b) { PropSat::set_remove_subsumed_clauses(b); }
void set_validate(bool b) { PropSat::set_validate(b); }
void set_polarity_optimization(bool b) { PropSat::set_polarity_optimization(b); }
void set_clause_relevance(long n) { PropSat::set_clause_relevance(n); }
void set_cleanup_period(long n) { PropSat::set_cleanup_period(n); }
void set_num_refinements(long n) { PropSat::set_num_refinements(n); }
void set_justifications(bool b) { Fact::print_justification = b; }
void set_statistic(bool b) { PropSat::statistics = b; }
void set_show_explanations(bool b) { PropSat::show_explanations = b; }
void set_integer_solve(bool b) { Arith::integer_solve = b; }
// The text is converted before the mode is set, so a name that of_string rejects with an exception
// leaves the mode unchanged.
void set_proofmode(std::string s) { Jst::Mode::set(Jst::Mode::of_string(s)); }
void set_gc_mode(std::string s) { Gc::set_mode(s); }
void set_gc_space_overhead(long n) { Gc::space_overhead = n; }
void set_gc_max_overhead(long n) { Gc::max_overhead = n; }

// Channels, names, domains and theories.
Inchannel channel_stdin() { return Istate::stdin_channel(); }
Outchannel channel_stdout() { return Istate::stdout_channel(); }
Outchannel channel_stderr() { return Istate::stderr_channel(); }
// Unlike the interactor's channels, every name is a file: "stdin" too.
Inchannel inchannel_of_string(std::string s) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs that this process executes.
  int fd = ::open(s.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Sys::raise_errno(s, errno);
  return Lexbuf::of_fd(fd, true);
}
Outchannel outchannel_of_string(std::string s) {
  // Opening already empties an existing file, even if nothing is written later. A new file gets
  // mode 0666 less the process umask.
  int fd = ::open(s.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Sys::raise_errno(s, errno);
  // The last holder of the channel runs this deleter. The formatter goes first, so its descriptor
  // stays open for as long as the formatter exists.
  return Outchannel(new Formatter(fd), [fd](Formatter* f) {
    delete f;
    ::close(fd);
  });
}
Name name_of_string(std::string s) { return Name::of_string(s); }
std::string name_to_string(Name n) { return Name::to_string(n); }
bool name_eq(Name a, Name b) { return Name::eq(a, b); }
Dom dom_mk_int() { return Dom::Int; }
Dom dom_mk_real() { return Dom::Real; }
bool dom_is_int(Dom d) { return d == Dom::Int; }
bool dom_is_real(Dom d) { return d == Dom::Real; }
std::string th_to_string(Th th) { return Th::to_string(th); }
Th th_of_string(std::string s) { return Th::of_string(s); }

// Function symbols.
bool sym_eq(Sym a, Sym b) { return Sym::eq(a, b); }
long sym_cmp(Sym a, Sym b) { return Sym::cmp(a, b); }
Th sym_theory_of(Sym f) { return Sym::theory_of(f); }
bool sym_is_uninterp(Sym f) { return Sym::Uninterp::is(f); }
Name sym_d_uninterp(Sym f) { return Sym::Uninterp::get(f); }
Sym sym_mk_num(Q q) { return Sym::Arith::mk_num(q); }
bool sym_is_num(Sym f) { return Sym::Arith::is_num(f); }
Q sym_d_num(Sym f) { return Sym::Arith::d_num(f); }
Sym sym_mk_multq(Q q) { return Sym::Arith::mk_multq(q); }
bool sym_is_multq(Sym f) { return Sym::Arith::is_multq(f); }
Q sym_d_multq(Sym f) { return Sym::Arith::d_multq(f); }
Sym sym_mk_add() { return Sym::Arith::mk_add(); }
bool sym_is_add(Sym f) { return Sym::Arith::is_add(f); }
Sym sym_mk_cons() { return Sym::Product::mk_cons(); }
bool sym_is_cons(Sym f) { return Sym::Product::is_cons(f); }
Sym sym_mk_car() { return Sym::Product::mk_car(); }
bool sym_is_car(Sym f) { return Sym::Product::is_car(f); }
Sym sym_mk_cdr() { return Sym::Product::mk_cdr(); }
bool sym_is_cdr(Sym f) { return Sym::Product::is_cdr(f); }
Sym sym_mk_inl() { return Sym::Coproduct::mk_inl(); }
bool sym_is_inl(Sym f) { return Sym::Coproduct::is_inl(f); }
Sym sym_mk_inr() { return Sym::Coproduct::mk_inr(); }
bool sym_is_inr(Sym f) { return Sym::Coproduct::is_inr(f); }
Sym sym_mk_outl() { return Sym::Coproduct::mk_outl(); }
bool sym_is_outl(Sym f) { return Sym::Coproduct::is_outl(f); }
Sym sym_mk_outr() { return Sym::Coproduct::mk_outr(); }
bool sym_is_outr(Sym f) { return Sym::Coproduct::is_outr(f); }
Sym sym_mk_mult() { return Sym::Pprod::mk_mult(); }
bool sym_is_mult(Sym f) { return Sym::Pprod::is_mult(f); }
Sym sym_mk_bv_const(std::string s) { return Sym::Bv::mk_const(Bitv::from_string(s)); }
bool sym_is_bv_const(Sym f) { return Sym::Bv::is_const(f); }
Sym sym_mk_bv_conc(long n, long m) {
  // Concatenations never have an empty part (the canonizer drops those).
  if (n <= 0 || m <= 0)
    throw InvalidArgument("sym_mk_bv_conc: widths " + std::to_string(n) + " and " +
                          std::to_string(m) + " (each must be positive)");
  return Sym::Bv::mk_conc(n, m);
}
bool sym_is_bv_conc(Sym f) { return Sym::Bv::is_conc(f); }
std::pair<long, long> sym_d_bv_conc(Sym f) { return Sym::Bv::d_conc(f); }
Sym sym_mk_bv_sub(long n, long i, long j) {
  // Checked before the symbol is built: n = 8, i = 2, j = 5 names four bits, while i = 5, j = 2
  // throws.
  check_extraction("sym_mk_bv_sub", n, i, j);
  return Sym::Bv::mk_sub(n, i, j);
}
bool sym_is_bv_sub(Sym f) { return Sym::Bv::is_sub(f); }
std::tuple<long, long, long> sym_d_bv_sub(Sym f) {
  auto [n, i, j] = Sym::Bv::d_sub(f);
  return {n, i, j};
}
Sym sym_mk_update() { return Sym::Array::mk_update(); }
bool sym_is_select(Sym f) { return Sym::Array::is_select(f); }
Sym sym_mk_select() { return Sym::Array::mk_select(); }
bool sym_is_update(Sym f) { return Sym::Array::is_update(f); }
Sym sym_mk_apply() { return Sym::Cl::apply(); }
bool sym_is_apply(Sym f) { return Sym::Cl::is_apply(f); }
Sym sym_mk_s() { return Sym::Cl::s(); }
bool sym_is_s(Sym f) { return Sym::Cl::is_s(f); }
Sym sym_mk_k() { return Sym::Cl::k(); }
bool sym_is_k(Sym f) { return Sym::Cl::is_k(f); }
Sym sym_mk_i() { return Sym::Cl::i(); }
bool sym_is_i(Sym f) { return Sym::Cl::is_i(f); }
Sym sym_mk_empty() { return Sym::Propset::mk_empty(); }
bool sym_is_empty(Sym f) { return Sym::Propset::is_empty(f); }
Sym sym_mk_full() { return Sym::Propset::mk_full(); }
bool sym_is_full(Sym f) { return Sym::Propset::is_full(f); }
Sym sym_mk_ite() { return Sym::Propset::mk_ite(); }
bool sym_is_ite(Sym f) { return Sym::Propset::is_ite(f); }

// Terms.
Term term_of_string(std::string s) { return parse_string(s, &Grammar<ShellActions>::termeof); }
std::string term_to_string(Term t) { return Term::to_string(t); }
Term term_input(Inchannel c) { return parse(*c, &Grammar<ShellActions>::termeof); }
// Does not flush by itself, unlike term_pp, so several terms can be written in a row.
void term_output(Outchannel f, Term t) { Term::pp(*f, t); }
void term_pp(Term t) {
  Term::pp(out(), t);
  out().flush();
}
// The variable is made without any domain constraint; the name alone identifies it.
Term term_mk_var(std::string s) {
  return Term::Var::mk_var(Name::of_string(s), Var::Cnstrnt::mk_unconstrained());
}
Term term_mk_uninterp(std::string s, Terms l) {
  return Term::App::mk_app(Sym::Uninterp::make(Name::of_string(s)), std::move(l));
}
Term term_mk_num(Q q) { return Arith::mk_num(q); }
Term term_mk_multq(Q q, Term t) { return Arith::mk_multq(q, t); }
Term term_mk_add(Term a, Term b) { return Arith::mk_add(a, b); }
Term term_mk_addl(Terms l) { return Arith::mk_addl(l); }
Term term_mk_sub(Term a, Term b) { return Arith::mk_sub(a, b); }
Term term_mk_unary_minus(Term a) { return Arith::mk_neg(a); }
// The macros in publish use a function's own name as the published one, so changing this spelling
// would change the name that callers must use.
bool iterm_s_arith(Term a) { return Arith::is_interp(a); }
Term term_mk_tuple(Terms l) { return Product::mk_tuple(l); }
Term term_mk_proj(long i, Term a) { return Product::mk_proj(i, a); }
Term term_mk_bvconst(std::string s) {
  return Term::App::mk_const(Sym::Bv::mk_const(Bitv::from_string(s)));
}
Term term_mk_bvsub(std::tuple<long, long, long> nij, Term a) {
  auto [n, i, j] = nij;
  // The bounds are checked first and the width of the argument second, so an extraction that fits
  // no vector of width n is reported as such whatever the term is.
  check_extraction("term_mk_bvsub", n, i, j);
  check_width("term_mk_bvsub", a, n);
  return Bitvector::mk_sub(n, i, j, a);
}
Term term_mk_bvconc(std::pair<long, long> nm, Term a, Term b) {
  auto [n, m] = nm;
  // Zero is allowed here, unlike in sym_mk_bv_conc: a term may be joined with an empty part, but a
  // concatenation symbol may not have one.
  if (n < 0 || m < 0)
    throw InvalidArgument("term_mk_bvconc: widths " + std::to_string(n) + " and " +
                          std::to_string(m) + " (neither may be negative)");
  check_width("term_mk_bvconc", a, n);
  check_width("term_mk_bvconc", b, m);
  return Bitvector::mk_conc(n, m, a, b);
}
Term term_mk_true() { return Boolean::mk_true(); }
Term term_mk_false() { return Boolean::mk_false(); }
Term term_mk_inj(long i, Term a) { return Coproduct::mk_inj(i, a); }
Term term_mk_out(long i, Term a) { return Coproduct::mk_out(i, a); }

// Atoms.
void atom_pp(Atom a) {
  Atom::pp(out(), a);
  out().flush();
}
Atom atom_of_string(std::string s) { return parse_string(s, &Grammar<ShellActions>::atomeof); }
std::string atom_to_string(Atom a) { return Atom::to_string(a); }
Atom atom_mk_equal(Term a, Term b) { return Atom::mk_equal(a, b); }
Atom atom_mk_diseq(Term a, Term b) { return Atom::mk_diseq(a, b); }
Atom atom_mk_true() { return Atom::mk_true(); }
Atom atom_mk_false() { return Atom::mk_false(); }
// The comparisons intern the difference as it is built, without folding.
Atom atom_mk_lt(Term a, Term b) { return Atom::of_atom(Atom::Structure::pos(Arith::mk_sub(b, a))); }
// a <= b is stated as b - a >= 0; for 3 and 5 the difference is 2. The strict form uses pos
// instead of nonneg on the same difference.
Atom atom_mk_le(Term a, Term b) {
  return Atom::of_atom(Atom::Structure::nonneg(Arith::mk_sub(b, a)));
}
// The operands swap sides here: a > b is a - b > 0, so 5 and 3 give the difference 2.
Atom atom_mk_gt(Term a, Term b) { return Atom::of_atom(Atom::Structure::pos(Arith::mk_sub(a, b))); }
Atom atom_mk_ge(Term a, Term b) {
  return Atom::of_atom(Atom::Structure::nonneg(Arith::mk_sub(a, b)));
}
// Atom::negate is given the arithmetic negation as a function, because the opposite of x > 0 is -x
// >= 0 and needs a negated term.
Atom atom_negate(Atom a) { return Atom::negate(Arith::mk_neg, a); }
bool term_is_true(Term t) { return Boolean::is_true(t); }
bool term_is_false(Term t) { return Boolean::is_false(t); }

// Propositions and satisfiability.
Prop prop_of_string(std::string s) { return parse_string(s, &Grammar<ShellActions>::propeof); }
std::string prop_to_string(Prop p) { return to_text(&Prop::pp, p); }
// Leaves flushing to the caller, as assignment_pp and justification_pp do, whereas term_pp,
// atom_pp and the two context printers flush at the end. The flush operation brings such text out.
void prop_pp(Prop p) { Prop::pp(out(), p); }
Prop prop_mk_true() { return Prop::mk_true(); }
Prop prop_mk_false() { return Prop::mk_false(); }
Prop prop_mk_var(Name x) { return Prop::mk_var(x); }
Prop prop_mk_poslit(Atom a) { return Prop::mk_poslit(a); }
Prop prop_mk_neglit(Atom a) { return Prop::mk_neglit(a); }
Prop prop_mk_ite(Prop c, Prop p, Prop q) { return Prop::mk_ite(c, p, q); }
Prop prop_mk_conj(Props l) { return Prop::mk_conj(l); }
Prop prop_mk_disj(Props l) { return Prop::mk_disj(l); }
Prop prop_mk_iff(Prop p, Prop q) { return Prop::mk_iff(p, q); }
Prop prop_mk_neg(Prop p) { return Prop::mk_neg(p); }
Prop prop_mk_let(Name x, Prop p, Prop q) { return Prop::mk_let(x, p, q); }
bool prop_is_true(Prop p) { return Prop::is_true(p); }
bool prop_is_false(Prop p) { return Prop::is_false(p); }
bool prop_is_var(Prop p) { return Prop::is_var(p); }
bool prop_is_atom(Prop p) { return Prop::is_atom(p); }
bool prop_is_ite(Prop p) { return Prop::is_ite(p); }
bool prop_is_disj(Prop p) { return Prop::is_disj(p); }
bool prop_is_iff(Prop p) { return Prop::is_iff(p); }
bool prop_is_neg(Prop p) { return Prop::is_neg(p); }
bool prop_is_let(Prop p) { return Prop::is_let(p); }
Atom prop_d_atom(Prop p) { return Prop::d_atom(p); }
Name prop_d_var(Prop p) { return Prop::d_var(p); }
std::tuple<Prop, Prop, Prop> prop_d_ite(Prop p) { return Prop::d_ite(p); }
Props prop_d_disj(Prop p) { return Prop::d_disj(p); }
std::pair<Prop, Prop> prop_d_iff(Prop p) { return Prop::d_iff(p); }
Prop prop_d_neg(Prop p) { return Prop::d_neg(p); }
std::tuple<Name, Prop, Prop> prop_d_let(Prop p) { return Prop::d_let(p); }
void assignment_pp(Assignment a) { Assignment::pp(out(), a); }
// Returns just the truth values of the named propositional variables.
std::vector<std::pair<Name, bool>> assignment_valuation(Assignment a) { return a.valuation; }
Value assignment_literals(Value) { to_do(); }
// The context that the search reached is dropped.
std::optional<Assignment> prop_sat(Context s, Prop p) {
  auto found = PropSat::sat(s, p);
  // No value means that the search found no satisfying assignment.
  if (!found) return std::nullopt;
  return std::move(found->first);
}
Term term_mk_mult(Term a, Term b) { return Pprod::mk_mult(a, b); }
// Left to right: ((t1 * t2) * t3) * ...
Term term_mk_multl(Terms l) {
  // The empty product is the number 1, and a single factor comes back as it is, because the loop
  // starts at the second one.
  if (l.empty()) return Arith::mk_num(Q::one());
  Term acc = l[0];
  for (size_t i = 1; i < l.size(); ++i) acc = Pprod::mk_mult(acc, l[i]);
  return acc;
}
Term term_mk_create(Term a) { return Funarr::mk_create(a); }
// The array operations take their equality test as an argument. This one and term_mk_select pass
// Term::is_equal and no context, so equalities asserted in a Context play no part in comparing
// indices.
Term term_mk_update(Term a, Term i, Term x) { return Funarr::mk_update(Term::is_equal, a, i, x); }
Term term_mk_select(Term a, Term j) { return Funarr::mk_select(Term::is_equal, a, j); }
Term term_mk_apply(Term a, Term b) { return Apply::mk_apply(a, b); }
Terms terms_to_list(Term::Set s) { return s.elements(); }
// Duplicates collapse in the set, so a list that goes through terms_of_list and terms_to_list can
// come back shorter and in another order.
Term::Set terms_of_list(Terms l) { return Term::Set::of_list(l); }
bool term_eq(Term a, Term b) { return Term::eq(a, b); }
long term_cmp(Term a, Term b) { return Term::cmp(a, b); }

// Tracing and justifications.
void trace_reset() { Trace::reset(); }
void trace_add(std::string s) { Trace::add(s); }
void trace_remove(std::string s) { Trace::remove(s); }
std::vector<std::string> trace_get() { return Trace::get(); }
void justification_pp(Jst j) { Jst::pp(out(), j); }

// Logical contexts.
bool context_eq(Context a, Context b) { return Context::eq(a, b); }
Context context_empty() { return Context::empty(); }
std::vector<Atom> context_ctxt_of(Context s) {
  // The atoms are copied out because s is this function's own copy and ends with the call.
  return std::vector<Atom>(s.ctxt_of().begin(), s.ctxt_of().end());
}
Value context_use(Value, Value, Value) { to_do(); }
Value context_inv(Value, Value, Value) { to_do(); }
Value context_find(Value, Value, Value) { to_do(); }
Value context_apply(Value, Value, Value) { to_do(); }
bool context_mem(Value, Value, Value) { to_do(); }
void context_pp(Context s) {
  Context::pp(out(), s);
  out().flush();
}
void context_ctxt_pp(Context s) {
  // Writes each atom in the form of an assert command on a line of its own. For an empty context
  // nothing is printed, but the flush still happens.
  for (const Atom& a : context_ctxt_of(s)) {
    out().print_string("\nassert ");
    Atom::pp(out(), a);
    out().print_string(" .");
  }
  out().flush();
}
// The three tests share status_of, so a value that is no status throws instead of answering false.
bool is_consistent(Value s) { return status_of(s).tag == 2; }
bool is_redundant(Value s) { return status_of(s).tag == 0; }
bool is_inconsistent(Value s) { return status_of(s).tag == 1; }
Context d_consistent(Value s) {
  const Block& b = status_of(s);
  // For the other two outcomes the result is the empty context, not an error. Callers have to ask
  // is_consistent first if they must tell that from a consistent status that holds an empty
  // context.
  return b.tag == 2 ? b.fields[0].get<Context>() : Context::empty();
}
Status process(Context s, Atom a) { return Context::add(s, a); }
Value split(Value) { to_do(); }
std::pair<Term, Jst> can(Context s, Term t) {
  // Canonizes t against the equalities and the partition of s, and returns the canonical term with
  // the justification for it.
  return Combine::can(Combine::Config{s.eqs_of(), s.partition_of()}, t);
}

// Interactor and process control.
void set_outchannel(Outchannel f) { Istate::outchannel = std::move(f); }
void set_inchannel(Inchannel c) { Istate::inchannel = std::move(c); }
void set_prompt(std::string s) { Istate::set_prompt(s); }
void set_eot(std::string s) { Istate::set_eot(s); }
// The qualification matters: inside ops a bare cmd_rep would name this function and call itself.
// The same holds for cmd_batch below and for ::sleep.
void cmd_rep() { Kav::cmd_rep(); }
long cmd_batch(Inchannel c) { return Kav::cmd_batch(c); }
void reset() { Tools::do_at_reset(); }
void gc() {
  // The collector is an optional hook; while none is installed, the operation does nothing.
  if (Gc::collect) Gc::collect();
}
void flush() { out().flush(); }
void sleep(long n) {
  // Zero and negative numbers skip the wait; without the test, -1 would turn into the largest
  // unsigned number of seconds. A handled signal can end the wait early, and the check that
  // follows then notices a pending break.
  if (n > 0) ::sleep(static_cast<unsigned>(n));
  Sys::check_break();
}

// Values of the host language.
bool is_nil(Value l) {
  // Among immediates only 0 is the empty list. For a block, list_cell is called just for its
  // check, so anything without exactly two fields throws.
  if (l.is_immediate()) return l.to_int() == 0;
  list_cell(l, "hd");
  return false;
}
// Builds the cell that list_cell expects: the list holding only 7 is a block with the fields 7 and
// 0.
Value cons(Value x, Value l) { return Value::block(0, {std::move(x), std::move(l)}); }
Value head(Value l) { return list_cell(l, "hd").fields[0]; }
Value tail(Value l) { return list_cell(l, "tl").fields[1]; }
// A pair has the same shape as a list cell, tag 0 and two fields, so fst and head give the same
// answer on either; the values carry no mark to tell them apart.
Value pair(Value a, Value b) { return Value::block(0, {std::move(a), std::move(b)}); }
Value fst(Value p) { return field(p, 2, 0, "a pair"); }
Value snd(Value p) { return field(p, 2, 1, "a pair"); }
Value triple(Value a, Value b, Value c) {
  return Value::block(0, {std::move(a), std::move(b), std::move(c)});
}
// The size passed to field must match the tuple: a pair given here throws "a triple expected, got
// a block" instead of yielding its first part.
Value fst_of_triple(Value t) { return field(t, 3, 0, "a triple"); }
Value snd_of_triple(Value t) { return field(t, 3, 1, "a triple"); }
Value third_of_triple(Value t) { return field(t, 3, 2, "a triple"); }
Value fst_of_quadruple(Value t) { return field(t, 4, 0, "a quadruple"); }
Value snd_of_quadruple(Value t) { return field(t, 4, 1, "a quadruple"); }
Value third_of_quadruple(Value t) { return field(t, 4, 2, "a quadruple"); }
Value fourth_of_quadruple(Value t) { return field(t, 4, 3, "a quadruple"); }
// None is the immediate 0, the same value as the empty list, and a present value is a block with
// one field around it. The block is what keeps a present 0 distinct from none.
bool is_some(Value o) { return !o.is_immediate() || o.to_int() != 0; }
bool is_none(Value o) { return !is_some(o); }
Value value_of(Value o) {
  // An absent value raises an assertion failure, while a block of the wrong size is reported by
  // field as an invalid argument.
  if (!is_some(o)) throw AssertFailure("shell/published.cpp", __LINE__);
  return field(o, 1, 0, "an optional value");
}

// Rational numbers.
std::pair<std::string, std::string> ints_of_num(Q q) {
  // Numerator and denominator go out as text, so their size is not bound by the range of a long.
  return {Mpa::Z::to_string(Q::numerator(q)), Mpa::Z::to_string(Q::denominator(q))};
}
Q num_of_int(long n) { return Q::of_int(n); }
Q num_of_ints(long n, long d) {
  // Tested here so that a zero denominator always gives this exception and never reaches of_ints.
  if (d == 0) throw Q::ZeroDivision();
  return Q::of_ints(n, d);
}
std::string string_of_num(Q q) { return Q::to_string(q); }
Q num_of_string(std::string s) { return Q::of_string(s); }

}  // namespace ops

namespace {

// The C kinds of shell/published.def.
enum class CKind { H, S, I, B, INT, STR, NONE };

template <CKind K, class T>
constexpr bool argument_fits() {
  using U = std::decay_t<T>;
  if constexpr (K == CKind::S) return std::is_same_v<U, std::string>;
  if constexpr (K == CKind::I) return std::is_same_v<U, long>;
  if constexpr (K == CKind::B) return std::is_same_v<U, bool>;
  return !std::is_same_v<U, std::string> && !std::is_same_v<U, long> && !std::is_same_v<U, bool>;
}

// INT covers both long and bool results, and NONE requires void. The final test serves H: any
// result that is neither void nor one of the plain types.
template <CKind K, class R>
constexpr bool result_fits() {
  using U = std::decay_t<R>;
  if constexpr (K == CKind::NONE) return std::is_void_v<U>;
  if constexpr (K == CKind::STR) return std::is_same_v<U, std::string>;
  if constexpr (K == CKind::INT) return std::is_same_v<U, long> || std::is_same_v<U, bool>;
  return !std::is_void_v<U> && !std::is_same_v<U, std::string> && !std::is_same_v<U, long> &&
         !std::is_same_v<U, bool>;
}

// The index sequence pairs args[0] with the first parameter, args[1] with the second, and so on;
// args must hold that many values, which call checks. All conversions finish before f runs, so a
// bad argument stops the operation before it has any effect.
template <class R, class... A, size_t... I>
Value invoke(R (*f)(A...), const Value* args, std::index_sequence<I...>) {
  // Braces convert the arguments left to right.
  std::tuple<std::decay_t<A>...> converted{ValueOf<std::decay_t<A>>::from(args[I])...};
  // A void result cannot be converted, so such functions answer with the unit value and every
  // operation yields a Value.
  if constexpr (std::is_void_v<R>) {
    std::apply(f, std::move(converted));
    return Value::unit();
  } else {
    return ValueOf<std::decay_t<R>>::to(std::apply(f, std::move(converted)));
  }
}

template <class R, class... A>
Operation make_operation(R (*f)(A...)) {
  Operation op;
  // A function without parameters still has arity 1: it is called with one argument, which invoke
  // ignores because its index sequence is empty. This matches the unit value that call supplies.
  op.arity = sizeof...(A) == 0 ? 1 : static_cast<int>(sizeof...(A));
  op.fn = [f](const Value* args) { return invoke(f, args, std::index_sequence_for<A...>()); };
  return op;
}

// Created at first use and never destroyed, so the list can be used regardless of the order in
// which static objects are set up and torn down.
std::vector<std::string>& names() {
  static auto* v = new std::vector<std::string>();
  return *v;
}

// The names keep the order of enrolment, and each enrolment adds one entry to the list.
void enroll(const char* name, Operation op) {
  names().push_back(name);
  Registry::register_value(name, std::move(op));
}

template <CKind R, class FR, class... A>
void enroll0(const char* name, FR (*f)(A...)) {
  // The caller names just the kinds, and the function's types are deduced. An entry of
  // published.def that disagrees with its function therefore stops the build instead of failing at
  // a call.
  static_assert(sizeof...(A) == 0 && result_fits<R, FR>());
  enroll(name, make_operation(f));
}
template <CKind R, CKind A1, class FR, class T1>
void enroll1(const char* name, FR (*f)(T1)) {
  // The pointer type also fixes the number of parameters: a function with two does not match
  // enroll1 at all.
  static_assert(result_fits<R, FR>() && argument_fits<A1, T1>());
  enroll(name, make_operation(f));
}
template <CKind R, CKind A1, CKind A2, class FR, class T1, class T2>
void enroll2(const char* name, FR (*f)(T1, T2)) {
  static_assert(result_fits<R, FR>() && argument_fits<A1, T1>() && argument_fits<A2, T2>());
  enroll(name, make_operation(f));
}
template <CKind R, CKind A1, CKind A2, CKind A3, class FR, class T1, class T2, class T3>
void enroll3(const char* name, FR (*f)(T1, T2, T3)) {
  static_assert(result_fits<R, FR>() && argument_fits<A1, T1>() && argument_fits<A2, T2>() &&
                argument_fits<A3, T3>());
  enroll(name, make_operation(f));
}

}  // namespace

void publish() {
  // Makes later calls do nothing; without the flag a second call would enroll every operation
  // again and double the list of names.
  static bool done = false;
  if (done) return;
  done = true;
// One entry supplies both the text name and the function. KAV_OP2(term_mk_add, H, H, H) becomes
// enroll2 with three H kinds, the name "term_mk_add" and the address of ops::term_mk_add. The
// first kind is the result, the rest are the arguments in order.
#define KAV_OP0(name, r) enroll0<CKind::r>(#name, &ops::name);
#define KAV_OP1(name, r, a) enroll1<CKind::r, CKind::a>(#name, &ops::name);
#define KAV_OP2(name, r, a, b) enroll2<CKind::r, CKind::a, CKind::b>(#name, &ops::name);
#define KAV_OP3(name, r, a, b, c) \
  enroll3<CKind::r, CKind::a, CKind::b, CKind::c>(#name, &ops::name);
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3
}

// Refers to the live list rather than a copy, so a reference taken before publish shows the names
// once it has run.
const std::vector<std::string>& published_names() { return names(); }

const Operation* lookup(const std::string& name) {
  const std::any* v = Registry::lookup(name);
  // The pointer form of any_cast gives null instead of throwing when the entry holds another type,
  // so a registered value that is no Operation counts as not found.
  return v == nullptr ? nullptr : std::any_cast<Operation>(v);
}

// Runs the operation called name. An unknown name throws NotFound, a wrong number of arguments
// InvalidArgument, and exceptions from the conversions or the operation itself pass through.
Value call(const std::string& name, std::vector<Value> args) {
  const Operation* op = lookup(name);
  if (op == nullptr) throw NotFound();
  // An empty list stands for one unit argument. An operation of arity 1 then runs, while one of
  // arity 2 is still refused, with "2 arguments expected".
  if (args.empty()) args.push_back(Value::unit());
  // The wrapped function indexes the array without looking at its length, so this test must come
  // before the call.
  if (static_cast<int>(args.size()) != op->arity)
    throw InvalidArgument(name + ": " + std::to_string(op->arity) + " arguments expected");
  return op->fn(args.data());
}

}  // namespace Kav

}  // namespace kav
