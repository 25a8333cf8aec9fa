/*
 * Calls the operations that the shell publishes by name, passing and receiving Value objects, and
 * checks their results, error texts and effects on global state. Small helpers box arguments, call
 * an operation and unbox its answer, so tests chain calls by feeding one result into the next.
 * Proof mode, trace levels and the interactor's state are set up or restored by the fixture. Tests
 * that change the pretty-printing mode, the output channel, the working directory or the SIGINT
 * handling switch those back themselves.
 */
#include "shell/published.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/jst.h"
#include "foundation/sys.h"
#include "foundation/trace.h"
#include "sat/registry.h"
#include "shell/init.h"

namespace kav {
namespace {

// The registration order, as the documentation of the published operations
// lists it.
const char* const kRegistrationOrder =
    "init, version, set_profile, set_pretty, set_compactify, set_verbose, "
    "set_assertion_frequency, set_remove_subsumed_clauses, set_validate, "
    "set_polarity_optimization, set_clause_relevance, set_cleanup_period, set_num_refinements, "
    "set_justifications, set_statistic, set_show_explanations, set_integer_solve, set_proofmode, "
    "set_gc_mode, set_gc_space_overhead, set_gc_max_overhead, channel_stdin, channel_stdout, "
    "channel_stderr, inchannel_of_string, outchannel_of_string, name_of_string, name_to_string, "
    "name_eq, dom_mk_int, dom_mk_real, dom_is_int, dom_is_real, th_to_string, th_of_string, "
    "sym_eq, sym_cmp, sym_theory_of, sym_is_uninterp, sym_d_uninterp, sym_mk_num, sym_is_num, "
    "sym_d_num, sym_mk_multq, sym_is_multq, sym_d_multq, sym_mk_add, sym_is_add, sym_mk_cons, "
    "sym_is_cons, sym_mk_car, sym_is_car, sym_mk_cdr, sym_is_cdr, sym_mk_inl, sym_is_inl, "
    "sym_mk_inr, sym_is_inr, sym_mk_outl, sym_is_outl, sym_mk_outr, sym_is_outr, sym_mk_mult, "
    "sym_is_mult, sym_mk_bv_const, sym_is_bv_const, sym_mk_bv_conc, sym_is_bv_conc, "
    "sym_d_bv_conc, sym_mk_bv_sub, sym_is_bv_sub, sym_d_bv_sub, sym_mk_update, sym_is_select, "
    "sym_mk_select, sym_is_update, sym_mk_apply, sym_is_apply, sym_mk_s, sym_is_s, sym_mk_k, "
    "sym_is_k, sym_mk_i, sym_is_i, sym_mk_empty, sym_is_empty, sym_mk_full, sym_is_full, "
    "sym_mk_ite, sym_is_ite, term_of_string, term_to_string, term_input, term_output, term_pp, "
    "term_mk_var, term_mk_uninterp, term_mk_num, term_mk_multq, term_mk_add, term_mk_addl, "
    "term_mk_sub, term_mk_unary_minus, iterm_s_arith, term_mk_tuple, term_mk_proj, "
    "term_mk_bvconst, term_mk_bvsub, term_mk_bvconc, term_mk_true, term_mk_false, term_mk_inj, "
    "term_mk_out, atom_pp, atom_of_string, atom_to_string, atom_mk_equal, atom_mk_diseq, "
    "atom_mk_true, atom_mk_false, atom_mk_lt, atom_mk_le, atom_mk_gt, atom_mk_ge, atom_negate, "
    "term_is_true, term_is_false, prop_of_string, prop_to_string, prop_pp, prop_mk_true, "
    "prop_mk_false, prop_mk_var, prop_mk_poslit, prop_mk_neglit, prop_mk_ite, prop_mk_conj, "
    "prop_mk_disj, prop_mk_iff, prop_mk_neg, prop_mk_let, prop_is_true, prop_is_false, "
    "prop_is_var, prop_is_atom, prop_is_ite, prop_is_disj, prop_is_iff, prop_is_neg, prop_is_let, "
    "prop_d_atom, prop_d_var, prop_d_ite, prop_d_disj, prop_d_iff, prop_d_neg, prop_d_let, "
    "assignment_pp, assignment_valuation, assignment_literals, prop_sat, term_mk_mult, "
    "term_mk_multl, term_mk_create, term_mk_update, term_mk_select, term_mk_apply, "
    "terms_to_list, terms_of_list, term_eq, term_cmp, trace_reset, trace_add, trace_remove, "
    "trace_get, justification_pp, context_eq, context_empty, context_ctxt_of, context_use, "
    "context_inv, context_find, context_apply, context_mem, context_pp, context_ctxt_pp, "
    "is_consistent, is_redundant, is_inconsistent, d_consistent, process, split, can, "
    "set_outchannel, set_inchannel, set_prompt, set_eot, cmd_rep, cmd_batch, reset, gc, flush, "
    "sleep, is_nil, cons, head, tail, pair, fst, snd, triple, fst_of_triple, snd_of_triple, "
    "third_of_triple, fst_of_quadruple, snd_of_quadruple, third_of_quadruple, "
    "fourth_of_quadruple, is_some, is_none, value_of, ints_of_num, num_of_int, num_of_ints, "
    "string_of_num, num_of_string";

// Cuts the list at its commas and drops the blanks before a name. A piece made of blanks alone
// would make find_first_not_of return npos and substr throw, so the list must not contain one.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string w;
  while (std::getline(in, w, ',')) out.push_back(w.substr(w.find_first_not_of(' ')));
  return out;
}

// Operations that take unit are called with no arguments here, although their arity is 1. An
// unknown name or a failing operation raises an Error, which failure() can turn into text.
Value call(const std::string& name, std::vector<Value> args = {}) {
  return Kav::call(name, std::move(args));
}
Value str(const std::string& s) { return Value::box(s); }
// This is a plain integer of the host language, not a term; numeral() below makes the term for a
// number.
Value num(long n) { return Value::of_int(n); }
std::string text(const Value& v) { return v.get<std::string>(); }
Value var(const std::string& x) { return call("term_mk_var", {str(x)}); }
// The term constructor wants a rational, so the integer is converted first: numeral(2) is
// num_of_int of 2 wrapped as a term.
Value numeral(long n) { return call("term_mk_num", {call("num_of_int", {num(n)})}); }
// The text depends on the pretty-printing mode in force at the time of the call.
std::string term(const Value& t) { return text(call("term_to_string", {t})); }
std::string atom(const Value& a) { return text(call("atom_to_string", {a})); }
Value list(std::vector<Value> l) { return ValueOf<std::vector<Value>>::to(l); }

// The message of the exception that f raises.
template <class F>
std::string failure(F&& f) {
  // Only Error is caught, so an exception of another type escapes and fails the test. Comparing
  // the result for inequality with "no exception" accepts whatever Error was raised.
  try {
    f();
  } catch (const Error& e) {
    return e.render();
  }
  return "no exception";
}

class PublishedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init();
    // The proof mode is global and one test switches it to "no". Dependency justifications are
    // needed where the axioms behind a canonical form are counted.
    Jst::Mode::set(Jst::Mode::Dep);
  }
  // Trace levels and the interactor's state are static, so what a test leaves there would be
  // visible to the next one.
  void TearDown() override {
    Trace::reset();
    Istate::init();
  }
};

TEST_F(PublishedTest, EveryNameIsRegisteredInTheDocumentedOrder) {
  std::vector<std::string> expected = split(kRegistrationOrder);
  // The count is checked first, so that a name lost from the list above is reported as such and
  // not as a difference in order.
  ASSERT_EQ(expected.size(), 226u);
  EXPECT_EQ(Kav::published_names(), expected);
  for (const std::string& n : expected) {
    // Both tables must know the name: the registry of the sat layer and the shell's own, which
    // also records the arity.
    ASSERT_NE(Registry::lookup(n), nullptr) << n;
    ASSERT_NE(Kav::lookup(n), nullptr) << n;
  }
  // Names are registered without a prefix: "process" is found, "kav_process" is not.
  EXPECT_EQ(Registry::lookup("kav_process"), nullptr);
  EXPECT_EQ(Kav::lookup("no_such_operation"), nullptr);
  // Looking up an unknown name gives null, but calling it raises Not_found.
  EXPECT_EQ(failure([] { call("no_such_operation"); }), "Not_found");
}

TEST_F(PublishedTest, ArityIsTheNumberOfArgumentsWithUnitForNone) {
  // An operation without arguments takes unit, which counts as one.
  EXPECT_EQ(Kav::lookup("version")->arity, 1);
  EXPECT_EQ(Kav::lookup("term_mk_uninterp")->arity, 2);
  EXPECT_EQ(Kav::lookup("sym_mk_bv_sub")->arity, 3);
  EXPECT_EQ(text(call("version")), "KAV 2.0 (Wed Nov 19 10:58:16 PST 2003)");
  // Too few arguments are an error; no partial application is returned. Only part of the message
  // is compared.
  EXPECT_NE(failure([] { call("term_mk_add", {var("x")}); }).find("2 arguments expected"),
            std::string::npos);
}

TEST_F(PublishedTest, ArgumentsOfTheWrongKindFailClearly) {
  // For a boxed argument the message names its kind; for an immediate one, as in the next check,
  // it shows the integer itself.
  EXPECT_EQ(failure([] {
              call("term_mk_add", {var("x"), str("y")});
            }),
            "Invalid_argument(\"a term expected, got a string\")");
  EXPECT_EQ(failure([] {
              call("name_eq", {num(3), num(3)});
            }),
            "Invalid_argument(\"a name expected, got the integer 3\")");
}

TEST_F(PublishedTest, Domains) {
  Value i = call("dom_mk_int"), r = call("dom_mk_real");
  // The numbers are part of the interface: callers see a domain as a plain integer, 0 for int and
  // 1 for real.
  EXPECT_EQ(i.to_int(), 0);
  EXPECT_EQ(r.to_int(), 1);
  EXPECT_TRUE(call("dom_is_int", {i}).to_bool());
  EXPECT_TRUE(call("dom_is_real", {r}).to_bool());
  // No published operation makes this domain, so it is converted directly. It must answer false to
  // both recognizers.
  Value nonint = ValueOf<Dom>::to(Dom::Nonint);
  EXPECT_FALSE(call("dom_is_real", {nonint}).to_bool());
  EXPECT_FALSE(call("dom_is_int", {nonint}).to_bool());
}

TEST_F(PublishedTest, NamesTheoriesAndSymbols) {
  Value x = call("name_of_string", {str("x")});
  EXPECT_TRUE(call("name_eq", {x, call("name_of_string", {str("x")})}).to_bool());
  EXPECT_EQ(text(call("name_to_string", {x})), "x");
  EXPECT_EQ(text(call("th_to_string", {call("th_of_string", {str("la")})})), "la");
  EXPECT_EQ(failure([] { call("th_of_string", {str("w")}); }),
            "Invalid_argument(\"w: no such theory\")");
  Value add = call("sym_mk_add");
  EXPECT_TRUE(call("sym_is_add", {add}).to_bool());
  EXPECT_FALSE(call("sym_is_cons", {add}).to_bool());
  EXPECT_EQ(text(call("th_to_string", {call("sym_theory_of", {add})})), "la");
  // The two symbols come from separate calls, so equality must not depend on passing the same
  // Value twice.
  EXPECT_TRUE(call("sym_eq", {add, call("sym_mk_add")}).to_bool());
  EXPECT_EQ(call("sym_cmp", {add, add}).to_int(), 0);
  Value q = call("num_of_ints", {num(3), num(4)});
  EXPECT_EQ(text(call("string_of_num", {call("sym_d_num", {call("sym_mk_num", {q})})})), "3/4");
  // Taking a symbol apart gives the constructor's arguments in their original order, here 2 and 3,
  // and below 8, 1 and 4.
  auto conc = ValueOf<std::pair<long, long>>::from(
      call("sym_d_bv_conc", {call("sym_mk_bv_conc", {num(2), num(3)})}));
  EXPECT_EQ(conc, std::make_pair(2L, 3L));
  auto sub = ValueOf<std::tuple<long, long, long>>::from(
      call("sym_d_bv_sub", {call("sym_mk_bv_sub", {num(8), num(1), num(4)})}));
  EXPECT_EQ(sub, std::make_tuple(8L, 1L, 4L));
  EXPECT_TRUE(call("sym_is_bv_const", {call("sym_mk_bv_const", {str("0110")})}).to_bool());
  // A destructor applied to a symbol of another kind fails.
  EXPECT_NE(failure([&] { call("sym_d_num", {add}); }), "no exception");
}

TEST_F(PublishedTest, TermsAreBuiltCanonically) {
  Value x = var("x"), y = var("y");
  // Built and parsed terms are compared by their printed form, so the test does not depend on the
  // order in which the sum lists x and y.
  EXPECT_EQ(term(call("term_mk_add", {x, y})), term(call("term_of_string", {str("x + y")})));
  EXPECT_EQ(term(call("term_mk_sub", {x, x})), "0");
  EXPECT_EQ(term(call("term_mk_unary_minus", {numeral(2)})), "-2");
  EXPECT_EQ(term(call("term_mk_uninterp", {str("f"), list({x, y})})), "f(x, y)");
  EXPECT_TRUE(call("iterm_s_arith", {call("term_mk_add", {x, numeral(1)})}).to_bool());
  // A variable alone does not count as an arithmetic term, while x + 1 does.
  EXPECT_FALSE(call("iterm_s_arith", {x}).to_bool());
  // The integer of a projection comes first.
  Value tuple = call("term_mk_tuple", {list({x, y, numeral(3)})});
  EXPECT_EQ(term(call("term_mk_proj", {num(0), tuple})), "x");
  EXPECT_TRUE(call("term_is_true", {call("term_mk_true")}).to_bool());
  EXPECT_FALSE(call("term_is_true", {call("term_mk_false")}).to_bool());
  EXPECT_TRUE(call("term_is_false", {call("term_mk_false")}).to_bool());
  EXPECT_TRUE(call("term_eq", {x, var("x")}).to_bool());
  EXPECT_EQ(call("term_cmp", {x, x}).to_int(), 0);
  // Which of x and y comes first is left open; swapping the arguments must negate the result.
  EXPECT_EQ(call("term_cmp", {x, y}).to_int(), -call("term_cmp", {y, x}).to_int());
  // The duplicate y is merged, so three list items become a set of two terms.
  Value set = call("terms_of_list", {list({y, x, y})});
  EXPECT_EQ(ValueOf<std::vector<Term>>::from(call("terms_to_list", {set})).size(), 2u);
  EXPECT_EQ(failure([] { call("term_of_string", {str("x +")}); }), "Parsing.Parse_error");
}

TEST_F(PublishedTest, ProductsOfListsAndTheirEdges) {
  // The empty product is the neutral element 1, and a product of one factor is that factor without
  // a wrapper around it.
  EXPECT_EQ(term(call("term_mk_multl", {list({})})), "1");
  Value x = var("x");
  EXPECT_TRUE(call("term_eq", {call("term_mk_multl", {list({x})}), x}).to_bool());
}

TEST_F(PublishedTest, ComparisonsInternTheDifferenceUnfolded) {
  // 1 < 2 is pos(2 - 1), not the atom true.
  Value lt = call("atom_mk_lt", {numeral(1), numeral(2)});
  // The kind is inspected directly, because a comparison of two numerals could also have been
  // decided on the spot and become a constant atom.
  EXPECT_EQ(Atom::atom_of(lt.get<Atom>()).kind, Atom::Kind::Pos);
  EXPECT_NE(atom(lt), atom(call("atom_mk_true")));
  Value x = var("x"), y = var("y");
  EXPECT_EQ(Atom::atom_of(call("atom_mk_le", {x, y}).get<Atom>()).kind, Atom::Kind::Nonneg);
  // Greater-than is less-than with the sides exchanged, so both must print alike; the same holds
  // for the two weak comparisons.
  EXPECT_EQ(atom(call("atom_mk_gt", {x, y})), atom(call("atom_mk_lt", {y, x})));
  EXPECT_EQ(atom(call("atom_mk_ge", {x, y})), atom(call("atom_mk_le", {y, x})));
  Value eq = call("atom_mk_equal", {x, y});
  // Negating an equality gives the disequality itself, not an equality under a negation sign.
  EXPECT_EQ(atom(call("atom_negate", {eq})), atom(call("atom_mk_diseq", {x, y})));
  EXPECT_EQ(atom(call("atom_of_string", {str("x = y")})), atom(eq));
}

TEST_F(PublishedTest, PropositionsAreBuiltAndTakenApart) {
  Value a = call("prop_mk_var", {call("name_of_string", {str("a")})});
  Value b = call("prop_of_string", {str("b")});
  Value ite = call("prop_mk_ite", {a, b, call("prop_mk_true")});
  EXPECT_TRUE(call("prop_is_ite", {ite}).to_bool());
  // The components stay Values, so they can be passed on to further operations: the condition is
  // a, the first branch b and the second the constant true.
  auto [c, p, q] = ValueOf<std::tuple<Value, Value, Value>>::from(call("prop_d_ite", {ite}));
  EXPECT_TRUE(call("prop_is_var", {c}).to_bool());
  EXPECT_TRUE(call("prop_is_true", {q}).to_bool());
  EXPECT_EQ(text(call("name_to_string", {call("prop_d_var", {p})})), "b");
  Value disj = call("prop_mk_disj", {list({a, b})});
  EXPECT_EQ(ValueOf<std::vector<Value>>::from(call("prop_d_disj", {disj})).size(), 2u);
  EXPECT_EQ(text(call("prop_to_string", {call("prop_mk_neg", {a})})),
            text(call("prop_to_string", {call("prop_of_string", {str("~a")})})));
  Value let = call("prop_mk_let", {call("name_of_string", {str("z")}), a, b});
  EXPECT_TRUE(call("prop_is_let", {let}).to_bool());
  // A destructor applied to a proposition of another shape must raise, not return something
  // arbitrary.
  EXPECT_NE(failure([&] { call("prop_d_let", {a}); }), "no exception");
}

TEST_F(PublishedTest, PrintingOperationsFlushOrNotAsDocumented) {
  Formatter& out = Formatter::std_formatter();
  // Whatever earlier code left in the shared formatter is written out now, since it would
  // otherwise turn up in the captured text.
  out.flush();
  testing::internal::CaptureStdout();
  call("prop_pp", {call("prop_of_string", {str("a & b")})});
  std::string before_flush = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  call("flush");
  std::string after_flush = testing::internal::GetCapturedStdout();
  // The proposition is complete only once the formatter is flushed.
  EXPECT_EQ(before_flush.find("~(~(a) | ~(b))"), std::string::npos);
  // The two captures together must give the whole text once, with nothing lost or repeated at the
  // flush. The conjunction prints as a negated disjunction of negations.
  EXPECT_EQ(before_flush + after_flush, "~(~(a) | ~(b))");
  testing::internal::CaptureStdout();
  // Unlike prop_pp, this operation flushes by itself: the text is captured without a call to
  // flush.
  call("term_pp", {var("x")});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x");
}

TEST_F(PublishedTest, OperationsNotProvidedFailBeforeLookingAtTheirArguments) {
  for (const char* name : {"assignment_literals", "context_use", "context_inv", "context_find",
                           "context_apply", "context_mem", "split"}) {
    // The arguments match the arity, so a wrong count cannot be what fails. Being plain sevens,
    // they would give a message about their kind if they were converted before the operation gives
    // up.
    std::vector<Value> junk(static_cast<size_t>(Kav::lookup(name)->arity), num(7));
    EXPECT_EQ(failure([&] { call(name, junk); }), "Failure(\"to do\")") << name;
  }
}

TEST_F(PublishedTest, SettingsReachTheirSwitches) {
  // The term is built once and printed in several modes, which shows that the mode acts when
  // printing and not when building.
  Value sum = call("term_mk_add", {var("x"), var("y")});
  std::string mixfix = term(sum);
  call("set_pretty", {str("sexpr")});
  EXPECT_EQ(term(sum).substr(0, 1), "(");
  call("set_pretty", {str("mixfix")});
  EXPECT_EQ(term(sum), mixfix);
  EXPECT_NE(failure([] { call("set_pretty", {str("fancy")}); }), "no exception");
  call("set_proofmode", {str("no")});
  EXPECT_TRUE(Jst::Mode::is_none());
  // Mode names are case-sensitive, and a rejected name leaves the mode as it was, which the next
  // check confirms.
  EXPECT_EQ(failure([] { call("set_proofmode", {str("No")}); }),
            "Invalid_argument(\"No : no such proof mode\")");
  EXPECT_TRUE(Jst::Mode::is_none());
  call("set_proofmode", {str("dep")});
  call("set_integer_solve", {Value::of_bool(false)});
  EXPECT_FALSE(Arith::integer_solve);
  // The switch is global and TearDown does not touch it directly, so it is turned on again here.
  call("set_integer_solve", {Value::of_bool(true)});
  call("set_gc_mode", {str("eager")});
  // A mode is a shorthand for two numbers: eager sets 10 and 100, lazy sets 10000 and 1000000.
  EXPECT_EQ(Gc::space_overhead, 10);
  EXPECT_EQ(Gc::max_overhead, 100);
  call("set_gc_mode", {str("lazy")});
  EXPECT_EQ(Gc::max_overhead, 1000000);
  for (const char* bad : {"Eager", "Lazy", "none"})
    EXPECT_EQ(failure([&] { call("set_gc_mode", {str(bad)}); }),
              "Invalid_argument(\"no such GC option\")");
  // This is still the value from lazy, so the three rejected options changed nothing.
  EXPECT_EQ(Gc::space_overhead, 10000);
  // The two numbers can also be set one by one, replacing what the mode chose.
  call("set_gc_space_overhead", {num(80)});
  call("set_gc_max_overhead", {num(500)});
  EXPECT_EQ(Gc::space_overhead, 80);
  EXPECT_EQ(Gc::max_overhead, 500);
}

TEST_F(PublishedTest, TraceLevelsComeAndGo) {
  auto levels = [] { return ValueOf<std::vector<std::string>>::from(call("trace_get")); };
  // Levels may already be active, so the additions and removals are judged against this list and
  // not against an empty one.
  std::vector<std::string> before = levels();
  call("trace_add", {str("bar")});
  EXPECT_EQ(levels().size(), before.size() + 1);
  call("trace_remove", {str("bar")});
  EXPECT_EQ(levels(), before);
  call("trace_add", {str("bar")});
  call("trace_reset");
  // A reset clears the levels that were active before the test as well, not just the added one.
  EXPECT_TRUE(levels().empty());
}

TEST_F(PublishedTest, ValuesOfTheHostLanguage) {
  // The default Value ends the list. The same value serves as the absent option further down, so
  // is_nil and is_none both accept it.
  Value l = call("cons", {num(1), call("cons", {num(2), Value()})});
  EXPECT_FALSE(call("is_nil", {l}).to_bool());
  EXPECT_TRUE(call("is_nil", {Value()}).to_bool());
  EXPECT_EQ(call("head", {l}).to_int(), 1);
  EXPECT_EQ(call("head", {call("tail", {l})}).to_int(), 2);
  // Taking the head or tail of an empty list raises an error with a short text of its own, not a
  // message about argument kinds.
  EXPECT_EQ(failure([] { call("head", {Value()}); }), "Failure(\"hd\")");
  EXPECT_EQ(failure([] { call("tail", {Value()}); }), "Failure(\"tl\")");
  Value p = call("pair", {num(1), str("b")});
  EXPECT_EQ(call("fst", {p}).to_int(), 1);
  EXPECT_EQ(text(call("snd", {p})), "b");
  Value t = call("triple", {num(1), num(2), num(3)});
  EXPECT_EQ(call("third_of_triple", {t}).to_int(), 3);
  // There is an operation to build pairs and triples but none for quadruples, so the block is put
  // together by hand, with tag 0 and the four fields in order.
  Value quad = Value::block(0, {num(1), num(2), num(3), num(4)});
  EXPECT_EQ(call("fourth_of_quadruple", {quad}).to_int(), 4);
  EXPECT_EQ(call("snd_of_quadruple", {quad}).to_int(), 2);
  Value some = ValueOf<std::optional<long>>::to(5);
  EXPECT_TRUE(call("is_some", {some}).to_bool());
  EXPECT_TRUE(call("is_none", {Value()}).to_bool());
  EXPECT_EQ(call("value_of", {some}).to_int(), 5);
  // Only a fragment is compared, so the test does not depend on the rest of the assertion message.
  EXPECT_NE(failure([] { call("value_of", {Value()}); }).find("Assertion failed"),
            std::string::npos);
}

TEST_F(PublishedTest, LongListsAreFreedWithoutRecursion) {
  Value l;
  // Each new cell holds the previous list, giving a chain 200000 deep with the last number,
  // 199999, at its head. Destroying it cell within cell would need a stack frame or more for each.
  for (long i = 0; i < 200000; ++i) l = call("cons", {num(i), l});
  EXPECT_EQ(call("head", {l}).to_int(), 199999);
  l = Value();  // freeing so many cells must not exhaust the stack
  SUCCEED();
}

TEST_F(PublishedTest, RationalNumbers) {
  // The fraction is reduced by 2 and its sign moves to the numerator, so 6/-4 becomes -3/2 with a
  // positive denominator.
  Value q = call("num_of_ints", {num(6), num(-4)});
  EXPECT_EQ(text(call("string_of_num", {q})), "-3/2");
  // Numerator and denominator come back as strings of digits, not as machine integers.
  auto [n, d] = ValueOf<std::pair<std::string, std::string>>::from(call("ints_of_num", {q}));
  EXPECT_EQ(n, "-3");
  EXPECT_EQ(d, "2");
  EXPECT_EQ(text(call("string_of_num", {call("num_of_string", {str("10/4")})})), "5/2");
  // A zero denominator is refused both when given as an integer and when read from text.
  EXPECT_EQ(failure([] { call("num_of_ints", {num(1), num(0)}); }), "Mpa.Q.ZeroDivision");
  EXPECT_EQ(failure([] { call("num_of_string", {str("1/0")}); }), "Mpa.Q.ZeroDivision");
}

TEST_F(PublishedTest, ContextsAndStatuses) {
  Value empty = call("context_empty");
  EXPECT_TRUE(call("context_eq", {empty, empty}).to_bool());
  EXPECT_TRUE(call("is_nil", {call("context_ctxt_of", {empty})}).to_bool());
  Value x = var("x"), y = var("y");
  // Processing an atom yields a status, not a context; d_consistent takes the extended context out
  // of it for the next step.
  Value ok = call("process", {empty, call("atom_mk_equal", {x, numeral(1)})});
  EXPECT_TRUE(call("is_consistent", {ok}).to_bool());
  Value s = call("d_consistent", {ok});
  EXPECT_EQ(ValueOf<std::vector<Atom>>::from(call("context_ctxt_of", {s})).size(), 1u);
  Value s2 = call("d_consistent", {call("process", {s, call("atom_mk_equal", {y, x})})});
  // The canonical form of y + 1 is the numeral 2, justified by both atoms.
  auto [t, rho] =
      ValueOf<std::pair<Term, Jst>>::from(call("can", {s2, call("term_mk_add", {y, numeral(1)})}));
  EXPECT_EQ(Term::to_string(t), "2");
  // Both assertions are needed: y = x and x = 1 give y = 1, hence y + 1 = 2.
  EXPECT_EQ(Jst::axioms_of(rho).elements().size(), 2u);
  // The atom y = 1 already follows from the two assertions, so it adds nothing, while y = 2 below
  // contradicts them.
  Value redundant = call("process", {s2, call("atom_mk_equal", {y, numeral(1)})});
  EXPECT_TRUE(call("is_redundant", {redundant}).to_bool());
  Value inconsistent = call("process", {s2, call("atom_mk_equal", {y, numeral(2)})});
  EXPECT_TRUE(call("is_inconsistent", {inconsistent}).to_bool());
  EXPECT_FALSE(call("is_consistent", {inconsistent}).to_bool());
  // d_consistent of anything but Ok is the empty context, not an error.
  EXPECT_TRUE(call("context_eq", {call("d_consistent", {inconsistent}), empty}).to_bool());
  // The published operations leave the interactor's context alone.
  EXPECT_TRUE(Context::eq(Istate::current, Context::empty()));
  testing::internal::CaptureStdout();
  call("context_ctxt_pp", {s2});
  // The most recent assertion is printed first.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nassert y = x .\nassert x = 1 .");
}

TEST_F(PublishedTest, SatisfiabilityGivesAnAssignmentOrNothing) {
  Value empty = call("context_empty");
  Value sat = call("prop_sat", {empty, call("prop_mk_true")});
  EXPECT_TRUE(call("is_some", {sat}).to_bool());
  // Having no model is an ordinary answer, the absent option, and not an error.
  EXPECT_TRUE(call("is_none", {call("prop_sat", {empty, call("prop_mk_false")})}).to_bool());
  Value p = call("prop_of_string", {str("a & ~b")});
  Value model = call("value_of", {call("prop_sat", {empty, p})});
  auto v = ValueOf<std::vector<std::pair<Name, bool>>>::from(call("assignment_valuation", {model}));
  ASSERT_EQ(v.size(), 2u);
  // The formula forces a to be true and b to be false. The pairs are checked by name, so their
  // order does not matter.
  for (const auto& [n, b] : v) EXPECT_EQ(b, Name::to_string(n) == "a");
  Value x = var("x");
  // As plain propositions the two literals could both be true; only arithmetic rules out x = 1
  // together with x = 2.
  Value p2 = call("prop_mk_conj",
                  {list({call("prop_mk_poslit", {call("atom_mk_equal", {x, numeral(1)})}),
                         call("prop_mk_poslit", {call("atom_mk_equal", {x, numeral(2)})})})});
  EXPECT_TRUE(call("is_none", {call("prop_sat", {empty, p2})}).to_bool());
}

TEST_F(PublishedTest, ChannelsOfStringsAreAlwaysFiles) {
  // The array must be writable, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/kav_published_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string old = std::filesystem::current_path();
  // The names used below are relative, so the test moves into the scratch directory to keep the
  // created files there. The old directory is restored before this one is deleted.
  std::filesystem::current_path(dir);
  {
    // "stdout" names a file, which is created; it is not standard output.
    Value f = call("outchannel_of_string", {str("stdout")});
    EXPECT_FALSE(Value::same(f, call("channel_stdout")));
    EXPECT_NE(f.get<Outchannel>().get(), call("channel_stdout").get<Outchannel>().get());
    // The channel's last holder goes out of scope at the end of this block, before the file is
    // read back.
    call("term_output", {f, var("x")});
  }
  EXPECT_TRUE(std::filesystem::exists("stdout"));
  std::ifstream written("stdout");
  std::string content((std::istreambuf_iterator<char>(written)), {});
  EXPECT_EQ(content, "x");
  // The scratch directory holds no file called stdin, and the name is not taken for standard
  // input, so opening it fails.
  EXPECT_EQ(failure([] { call("inchannel_of_string", {str("stdin")}); }),
            "Sys_error(\"stdin: No such file or directory\")");
  {
    // The temporary stream is destroyed at the end of the statement, which closes the file and
    // puts its text on disk before it is opened for reading.
    std::ofstream("t.kav") << "f(a, b)";
    Value c = call("inchannel_of_string", {str("t.kav")});
    EXPECT_EQ(term(call("term_input", {c})), "f(a, b)");
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

TEST_F(PublishedTest, TheInteractorRunsBatchesOnChannelsItIsGiven) {
  char dir[] = "/tmp/kav_published_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string good = std::string(dir) + "/good.kav", bad = std::string(dir) + "/bad.kav";
  std::string replies = std::string(dir) + "/replies";
  std::ofstream(good) << "assert x = 1. assert x = 2.";
  // The equation has no right-hand side, so this input cannot be parsed.
  std::ofstream(bad) << "assert x = .";
  {
    call("set_outchannel", {call("outchannel_of_string", {str(replies)})});
    // The second assertion contradicts the first, but an unsatisfiable context is a valid answer,
    // so the batch still returns 0.
    EXPECT_EQ(call("cmd_batch", {call("inchannel_of_string", {str(good)})}).to_int(), 0);
    // The capture keeps the error report of the bad batch out of the test log; its text is
    // dropped, and only the return value 2 is checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(call("cmd_batch", {call("inchannel_of_string", {str(bad)})}).to_int(), 2);
    testing::internal::GetCapturedStderr();
    // Replies go back to standard output, which releases the file before its content is examined.
    call("set_outchannel", {call("channel_stdout")});
  }
  std::ifstream written(replies);
  std::string content((std::istreambuf_iterator<char>(written)), {});
  EXPECT_NE(content.find(":ok s1"), std::string::npos) << content;
  EXPECT_NE(content.find(":unsat"), std::string::npos) << content;
  std::filesystem::remove_all(dir);
}

TEST_F(PublishedTest, ResetRunsTheResetHooksOnly) {
  // A value other than zero makes it visible if the reset were to touch the interactor's counter.
  Istate::counter = 5;
  call("trace_add", {str("bar")});
  call("reset");
  EXPECT_TRUE(ValueOf<std::vector<std::string>>::from(call("trace_get")).empty());
  // The interactor's state stays as it was.
  EXPECT_EQ(Istate::counter, 5);
}

TEST_F(PublishedTest, InitWithZeroMakesSigintRaiseTheInterrupt) {
  struct sigaction none {};
  // Passing null as the new action only reads the current one, which is kept for comparison.
  sigaction(SIGINT, nullptr, &none);
  call("init", {num(1)});
  struct sigaction after_one {};
  sigaction(SIGINT, nullptr, &after_one);
  // An argument other than 0, here 1, leaves the handling of SIGINT unchanged.
  EXPECT_EQ(after_one.sa_handler, none.sa_handler);
  call("init", {num(0)});
  // The signal arrives outside failure(), yet the test carries on: the interrupt is raised as an
  // exception later, in the call to sleep. A pause of zero is enough to bring it out.
  raise(SIGINT);
  EXPECT_EQ(failure([] { call("sleep", {num(0)}); }), "Sys.Break");
  // The handling is process-wide, so it is switched off again for the tests that follow.
  Sys::catch_break(false);
}

}  // namespace
}  // namespace kav
