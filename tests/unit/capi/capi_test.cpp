// The exported interface checked in the library's own process: the C
// signatures against the table of families, the frame of the stubs, handles
// and the engine value table, exception messages and signal switching.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "capi/exn_message.h"
#include "capi/heap.h"
#include "capi/kav.h"
#include "foundation/exc.h"
#include "foundation/jst.h"
#include "foundation/tools.h"
#include "sat/registry.h"
#include "shell/published.h"

// Cells of released handles that hold immediates stay registered, so a host
// cannot free them; the leak checker would count them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kav {
namespace {

// The families of exported functions by C signature, as documented.
const char* const kFamilies =
    "| start-up | 2 | (I) → nothing: `init`; () → string: `version` |\n"
    "| option | 19 | (B) → nothing: `set_profile`, `set_compactify`, `set_verbose`, "
    "`set_remove_subsumed_clauses`, `set_validate`, `set_polarity_optimization`, "
    "`set_justifications`, `set_statistic`, `set_show_explanations`, `set_integer_solve`; (S) → "
    "nothing: `set_pretty`, `set_proofmode`, `set_gc_mode`; (I) → nothing: "
    "`set_assertion_frequency`, `set_clause_relevance`, `set_cleanup_period`, "
    "`set_num_refinements`, `set_gc_space_overhead`, `set_gc_max_overhead` |\n"
    "| channel | 5 | () → H: `channel_stdin`, `channel_stdout`, `channel_stderr`; (S) → H: "
    "`inchannel_of_string`, `outchannel_of_string` |\n"
    "| name | 3 | (S) → H: `name_of_string`; (H) → string: `name_to_string`; (H, H) → int: "
    "`name_eq` |\n"
    "| dom | 4 | () → H: `dom_mk_int`, `dom_mk_real`; (H) → int: `dom_is_int`, `dom_is_real` |\n"
    "| th | 2 | (H) → string: `th_to_string`; (S) → H: `th_of_string` |\n"
    "| sym | 55 | (H, H) → int: `sym_eq`, `sym_cmp`; (H) → H: `sym_theory_of`, `sym_d_uninterp`, "
    "`sym_mk_num`, `sym_d_num`, `sym_mk_multq`, `sym_d_multq`, `sym_d_bv_conc`, `sym_d_bv_sub`; "
    "(H) → int: `sym_is_uninterp`, `sym_is_num`, `sym_is_multq`, `sym_is_add`, `sym_is_cons`, "
    "`sym_is_car`, `sym_is_cdr`, `sym_is_inl`, `sym_is_inr`, `sym_is_outl`, `sym_is_outr`, "
    "`sym_is_mult`, `sym_is_bv_const`, `sym_is_bv_conc`, `sym_is_bv_sub`, `sym_is_select`, "
    "`sym_is_update`, `sym_is_apply`, `sym_is_s`, `sym_is_k`, `sym_is_i`, `sym_is_empty`, "
    "`sym_is_full`, `sym_is_ite`; () → H: `sym_mk_add`, `sym_mk_cons`, `sym_mk_car`, `sym_mk_cdr`, "
    "`sym_mk_inl`, `sym_mk_inr`, `sym_mk_outl`, `sym_mk_outr`, `sym_mk_mult`, `sym_mk_update`, "
    "`sym_mk_select`, `sym_mk_apply`, `sym_mk_s`, `sym_mk_k`, `sym_mk_i`, `sym_mk_empty`, "
    "`sym_mk_full`, `sym_mk_ite`; (S) → H: `sym_mk_bv_const`; (I, I) → H: `sym_mk_bv_conc`; (I, I, "
    "I) → H: `sym_mk_bv_sub` |\n"
    "| term | 35 | (S) → H: `term_of_string`, `term_mk_var`, `term_mk_bvconst`; (H) → string: "
    "`term_to_string`; (H) → H: `term_input`, `term_mk_num`, `term_mk_addl`, "
    "`term_mk_unary_minus`, `term_mk_tuple`, `term_mk_multl`, `term_mk_create`, `terms_to_list`, "
    "`terms_of_list`; (H, H) → nothing: `term_output`; (H) → nothing: `term_pp`; (S, H) → H: "
    "`term_mk_uninterp`; (H, H) → H: `term_mk_multq`, `term_mk_add`, `term_mk_sub`, "
    "`term_mk_bvsub`, `term_mk_mult`, `term_mk_select`, `term_mk_apply`; (H) → int: "
    "`iterm_s_arith`, `term_is_true`, `term_is_false`; (I, H) → H: `term_mk_proj`, `term_mk_inj`, "
    "`term_mk_out`; (H, H, H) → H: `term_mk_bvconc`, `term_mk_update`; () → H: `term_mk_true`, "
    "`term_mk_false`; (H, H) → int: `term_eq`, `term_cmp` |\n"
    "| atom | 12 | (H) → nothing: `atom_pp`; (S) → H: `atom_of_string`; (H) → string: "
    "`atom_to_string`; (H, H) → H: `atom_mk_equal`, `atom_mk_diseq`, `atom_mk_lt`, `atom_mk_le`, "
    "`atom_mk_gt`, `atom_mk_ge`; () → H: `atom_mk_true`, `atom_mk_false`; (H) → H: `atom_negate` "
    "|\n"
    "| prop | 31 | (S) → H: `prop_of_string`; (H) → string: `prop_to_string`; (H) → nothing: "
    "`prop_pp`; () → H: `prop_mk_true`, `prop_mk_false`; (H) → H: `prop_mk_var`, `prop_mk_poslit`, "
    "`prop_mk_neglit`, `prop_mk_conj`, `prop_mk_disj`, `prop_mk_neg`, `prop_d_atom`, `prop_d_var`, "
    "`prop_d_ite`, `prop_d_disj`, `prop_d_iff`, `prop_d_neg`, `prop_d_let`; (H, H, H) → H: "
    "`prop_mk_ite`, `prop_mk_let`; (H, H) → H: `prop_mk_iff`, `prop_sat`; (H) → int: "
    "`prop_is_true`, `prop_is_false`, `prop_is_var`, `prop_is_atom`, `prop_is_ite`, "
    "`prop_is_disj`, `prop_is_iff`, `prop_is_neg`, `prop_is_let` |\n"
    "| assignment | 3 | (H) → nothing: `assignment_pp`; (H) → H: `assignment_valuation`, "
    "`assignment_literals` |\n"
    "| trace | 4 | () → nothing: `trace_reset`; (S) → nothing: `trace_add`, `trace_remove`; () → "
    "H: `trace_get` |\n"
    "| justification | 1 | (H) → nothing: `justification_pp` |\n"
    "| context | 10 | (H, H) → int: `context_eq`; () → H: `context_empty`; (H) → H: "
    "`context_ctxt_of`; (H, H, H) → H: `context_use`, `context_inv`, `context_find`, "
    "`context_apply`; (H, H, H) → int: `context_mem`; (H) → nothing: `context_pp`, "
    "`context_ctxt_pp` |\n"
    "| solver | 7 | (H) → int: `is_consistent`, `is_redundant`, `is_inconsistent`; (H) → H: "
    "`d_consistent`, `split`; (H, H) → H: `process`, `can` |\n"
    "| command | 10 | (H) → nothing: `set_outchannel`, `set_inchannel`; (S) → nothing: "
    "`set_prompt`, `set_eot`; () → nothing: `cmd_rep`, `reset`, `gc`, `flush`; (H) → int: "
    "`cmd_batch`; (I) → nothing: `sleep` |\n"
    "| list | 4 | (H) → int: `is_nil`; (H, H) → H: `cons`; (H) → H: `head`, `tail` |\n"
    "| tuple | 11 | (H, H) → H: `pair`; (H) → H: `fst`, `snd`, `fst_of_triple`, `snd_of_triple`, "
    "`third_of_triple`, `fst_of_quadruple`, `snd_of_quadruple`, `third_of_quadruple`, "
    "`fourth_of_quadruple`; (H, H, H) → H: `triple` |\n"
    "| option-value | 3 | (H) → int: `is_some`, `is_none`; (H) → H: `value_of` |\n"
    "| number | 5 | (H) → H: `ints_of_num`; (I) → H: `num_of_int`; (I, I) → H: `num_of_ints`; (H) "
    "→ string: `string_of_num`; (S) → H: `num_of_string` |\n";

// name -> "(A, B) -> R" with the documented letters.
std::map<std::string, std::string> documented_signatures() {
  // Each match of group is one run of names that share a signature, so "(H, H) → int: `sym_eq`,
  // `sym_cmp`" gives both names the value "(H, H) -> int". A run ends at the semicolon or the
  // closing bar. The family and count columns are not read. A name listed twice would overwrite
  // its first entry and leave the map smaller.
  std::map<std::string, std::string> out;
  std::regex group(R"(\(([^)]*)\) → (\w+): ((?:`\w+`(?:, )?)+))");
  std::regex name("`(\\w+)`");
  // The match iterators point into the strings they search, so table and, below, names have to be
  // named variables that outlive their loops.
  std::string table = kFamilies;
  for (std::sregex_iterator g(table.begin(), table.end(), group), end; g != end; ++g) {
    std::string args = (*g)[1], result = (*g)[2], names = (*g)[3];
    for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n)
      out[(*n)[1]] = "(" + args + ") -> " + result;
  }
  return out;
}

// The same for the list that builds the stubs.
std::vector<std::pair<std::string, std::string>> built_signatures() {
  // A vector rather than a map, because the order of the entries is itself compared with the
  // registration order.
  std::vector<std::pair<std::string, std::string>> out;
  // Turns the result words of the list into those of the documented table. A letter such as H
  // passes through unchanged.
  auto res = [](const char* r) -> std::string {
    std::string s = r;
    return s == "INT" ? "int" : s == "STR" ? "string" : s == "NONE" ? "nothing" : s;
  };
// Each entry of the list expands to one push_back, with its arguments turned into text by #. An
// entry (term_cmp, INT, H, H) under KAV_OP2 would append "term_cmp" with "(H, H) -> int". The
// macros are undefined afterwards so that the list can be included again with another meaning.
#define KAV_OP0(name, r) out.push_back({#name, "() -> " + res(#r)});
#define KAV_OP1(name, r, a) out.push_back({#name, "(" #a ") -> " + res(#r)});
#define KAV_OP2(name, r, a, b) out.push_back({#name, "(" #a ", " #b ") -> " + res(#r)});
#define KAV_OP3(name, r, a, b, c) out.push_back({#name, "(" #a ", " #b ", " #c ") -> " + res(#r)});
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3
  return out;
}

// The host's error function for these tests: what the last failure said.
struct Reported {
  // Counts failures since the start of the current test, as SetUp clears the whole record.
  int calls = 0;
  std::string function, message;
} reported;

// Copies both texts into strings, so nothing here depends on the caller's buffers after the
// return. A null message is kept as "(null)"; function must not be null, since it is assigned
// straight to a string.
void record(const char* function, char* message) {
  ++reported.calls;
  reported.function = function;
  reported.message = message ? message : "(null)";
}

}  // namespace
}  // namespace kav

// Resolves the index that SetUpTestSuite registers to the function that receives failures. The two
// 3s have to agree: any other index yields a null address.
extern "C" void* lisp_call_address(int index) {
  return index == 3 ? reinterpret_cast<void*>(&kav::record) : nullptr;
}

namespace kav {
namespace {

// Starts the engine once for the whole suite and clears the failure record before each test.
// Engine state is shared by the tests, so one that changes a switch, a handler or a bound cell has
// to put it back.
class CapiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Registered ahead of start-up, so that a failure in any later call already has a receiver.
    register_lisp_error_function(3);
    // Start-up prints to standard output. The text of this first run has to be captured here,
    // because a repeated start-up prints something different.
    testing::internal::CaptureStdout();
    kav_engine_startup();
    startup_output = new std::string(testing::internal::GetCapturedStdout());
  }
  void SetUp() override {
    reported = {};
    // Puts the justification mode back to a known value, whatever an earlier test left in force.
    Jst::Mode::set(Jst::Mode::Dep);
  }
  // Allocated once in SetUpTestSuite and kept until the process ends; the start-up test reads it.
  static std::string* startup_output;
};
std::string* CapiTest::startup_output = nullptr;

// Takes ownership of a string result: copies it, then releases it with free. A null result, which
// is what a failed call returns, becomes "(null)" and so shows up in a comparison instead of
// crashing.
std::string take(char* s) {
  std::string out = s ? s : "(null)";
  std::free(s);
  return out;
}

// Compares the documented table with the list behind the stubs, name by name, then the list with
// the registered operations in arity and order.
TEST_F(CapiTest, SignaturesAreTheDocumentedOnes) {
  std::map<std::string, std::string> documented = documented_signatures();
  auto built = built_signatures();
  // With both sizes fixed, a name missing from the table still fails below: documented[name] then
  // inserts an empty signature, which equals no built one.
  ASSERT_EQ(documented.size(), 226u);
  ASSERT_EQ(built.size(), 226u);
  std::map<int, int> by_arity;
  for (const auto& [name, sig] : built) {
    EXPECT_EQ(sig, documented[name]) << name;
    ++by_arity[Kav::lookup(name)->arity];
  }
  // Functions without C arguments count under arity 1, since their operations still take one
  // argument; hence no key 0. The three counts add up to 226.
  EXPECT_EQ(by_arity, (std::map<int, int>{{1, 183}, {2, 32}, {3, 11}}));
  // The stubs are bound in the registration order of the operations.
  for (size_t i = 0; i < built.size(); ++i) EXPECT_EQ(built[i].first, Kav::published_names()[i]);
}

TEST_F(CapiTest, StartUpBindsEveryCellOnce) {
  EXPECT_EQ(engine_started_p, 1);
  EXPECT_NE(startup_output->find("### "), std::string::npos);
  EXPECT_NE(startup_output->find("### successful\n"), std::string::npos);
  EXPECT_EQ(kav_process_rv, Registry::lookup("process"));
  EXPECT_EQ(kav_num_of_string_rv, Registry::lookup("num_of_string"));
  void* before = kav_term_mk_var_rv;
  testing::internal::CaptureStdout();
  // A second start-up is allowed: it prints its "### " line but not the success line, and leaves
  // the bound cells as they were.
  kav_engine_startup();
  std::string again = testing::internal::GetCapturedStdout();
  EXPECT_EQ(again.rfind("### ", 0), 0u);
  EXPECT_EQ(again.find("successful"), std::string::npos);
  EXPECT_EQ(kav_term_mk_var_rv, before);
}

// An immediate n is the word 2n + 1, so true (1) is 3, while false, nil and void (0) are all 1.
TEST_F(CapiTest, ConstantHandles) {
  EXPECT_EQ(kav_direct_true(), 3);
  EXPECT_EQ(kav_direct_void(), 1);
  EXPECT_EQ(kav_direct_false(), 1);
  EXPECT_EQ(kav_direct_nil(), 1);
  EXPECT_EQ(*kav_true(), 3);
  EXPECT_EQ(*kav_void(), 1);
  // The constant handles are four distinct cells although three hold the same word. They are not
  // registered, and deregistering one leaves its content in place, so a host that releases every
  // handle does no harm to them.
  std::vector<kav_value*> cells = {kav_void(), kav_false(), kav_true(), kav_nil()};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(kav_registered_value_p(cells[i]), 0);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(cells[i], cells[j]);
    kav_deregister(cells[i]);
    EXPECT_EQ(*cells[i], i == 2 ? 3 : 1);
  }
  EXPECT_EQ(kav_registered_value_p(nullptr), 0);
}

TEST_F(CapiTest, HandlesStayRegisteredUntilReleased) {
  // Each call returns a new cell even when the value is equal, so handles are compared by content
  // and not by address.
  kav_value* d1 = kav_dom_mk_int();
  kav_value* d2 = kav_dom_mk_int();
  EXPECT_NE(d1, d2);
  EXPECT_EQ(*d1, 1);
  EXPECT_EQ(*d1, *d2);
  EXPECT_EQ(kav_registered_value_p(d1), 1);
  kav_deregister(d1);
  // A cell holding an immediate stays registered.
  EXPECT_EQ(kav_registered_value_p(d1), 1);
  kav_value* x = kav_term_mk_var("x");
  // An even word is not an immediate but refers to an engine value. Only for such a cell does
  // kav_deregister end the registration, after which the host frees the cell itself.
  EXPECT_EQ(*x & 1, 0);
  EXPECT_EQ(kav_registered_value_p(x), 1);
  kav_deregister(x);
  EXPECT_EQ(kav_registered_value_p(x), 0);
  std::free(x);
}

TEST_F(CapiTest, CollectionsKeepRootedValuesAndFreeTheRest) {
  kav_value* kept = kav_term_mk_var("kept");
  // A direct stub returns the bare word without a registered cell, so nothing keeps this value
  // alive through a collection, unlike the one behind kept.
  kav_value lost = kav_direct_term_mk_var("lost");
  size_t live = Capi::live_slots();
  kav_gc();
  EXPECT_LT(Capi::live_slots(), live);
  // Using the collected word is reported as a failure and returns null. The report names
  // kav_term_to_string although the direct form was called.
  EXPECT_EQ(kav_direct_term_to_string(lost), nullptr);
  EXPECT_EQ(reported.function, "kav_term_to_string");
  EXPECT_EQ(reported.message, "Invalid_argument(\"Capi.value_of: no live engine value\")");
  EXPECT_EQ(take(kav_term_to_string(kept)), "kept");
  // Allocation collects by itself: a long run of direct values stays bounded.
  for (int i = 0; i < 100000; ++i) kav_direct_term_mk_var("y");
  // 100000 values are made without any call of kav_gc, so a count under 50000 shows that
  // collections ran along the way.
  EXPECT_LT(Capi::live_slots(), 50000u);
  EXPECT_EQ(take(kav_term_to_string(kept)), "kept");
}

TEST_F(CapiTest, IntegersAndFlagsCrossAsEngineWords) {
  // Engine integers have 31 bits, from -2^30 to 2^30 - 1. The argument is 2^30, one past the top,
  // and wraps to 2^30 - 2^31 = -1073741824.
  kav_value* q = kav_num_of_int(1073741824);
  EXPECT_EQ(take(kav_string_of_num(q)), "-1073741824");
  // 2 has its lowest bit clear, so this also shows that a flag is tested as a whole and not by
  // that bit.
  kav_set_profile(2);
  EXPECT_TRUE(Tools::profiling);
  kav_set_profile(0);
  EXPECT_FALSE(Tools::profiling);
  kav_value* x = kav_term_mk_var("x");
  kav_value* y = kav_term_mk_var("y");
  int c = kav_term_cmp(x, y);
  EXPECT_NE(c, 0);
  // Only the opposite sign and equal size of the two results are checked, because the order of two
  // variables is not fixed by their names here.
  EXPECT_EQ(kav_term_cmp(y, x), -c);
  EXPECT_EQ(kav_term_eq(x, x), 1);
  kav_value* add = kav_sym_mk_add();
  EXPECT_EQ(kav_sym_eq(add, add), 1);
  EXPECT_EQ(kav_sym_eq(add, kav_sym_mk_cons()), 0);
  EXPECT_EQ(kav_direct_sym_is_add(*add), 1);
}

// Uses asymmetric arguments, so that a swap or reversal in a stub changes the printed term: index
// 0 of the tuple (x, y) has to give x, and the list has to print as f(x, y), not f(y, x).
TEST_F(CapiTest, ArgumentsGoInTheirOrder) {
  kav_value* x = kav_term_mk_var("x");
  kav_value* l = kav_cons(x, kav_cons(kav_term_mk_var("y"), kav_nil()));
  kav_value* t = kav_term_mk_tuple(l);
  EXPECT_EQ(take(kav_term_to_string(kav_term_mk_proj(0, t))), "x");
  EXPECT_EQ(take(kav_term_to_string(kav_term_mk_uninterp("f", l))), "f(x, y)");
  // The name is converted before the value is read.
  kav_value g = kav_direct_term_mk_uninterp("g", *l);
  EXPECT_EQ(take(kav_direct_term_to_string(g)), "g(x, y)");
}

TEST_F(CapiTest, DirectStubsReturnWords) {
  kav_value one = 3;  // the immediate 1
  kav_value l = kav_direct_cons(one, kav_direct_nil());
  // A cons is an even word, unlike nil, while its immediate head comes back as the very same word,
  // 3.
  EXPECT_EQ(l & 1, 0);
  EXPECT_EQ(kav_direct_head(l), one);
  kav_value* h = kav_cons(kav_true(), kav_nil());
  EXPECT_EQ(kav_registered_value_p(h), 1);
  EXPECT_EQ(kav_is_nil(h), 0);
  EXPECT_EQ(kav_is_nil(kav_nil()), 1);
  EXPECT_EQ(*kav_head(h), 3);
}

TEST_F(CapiTest, FailuresReachTheHostUnderThePlainName) {
  // A failed direct stub returns the word 0, which is no immediate, as those are odd. Handle stubs
  // return null instead.
  EXPECT_EQ(kav_direct_head(kav_direct_nil()), 0);
  EXPECT_EQ(reported.calls, 1);
  EXPECT_EQ(reported.function, "kav_head");
  EXPECT_EQ(reported.message, "Failure(\"hd\")");
  EXPECT_EQ(kav_tail(kav_nil()), nullptr);
  EXPECT_EQ(reported.function, "kav_tail");
  EXPECT_EQ(kav_th_of_string("w"), nullptr);
  EXPECT_EQ(reported.message, "Invalid_argument(\"w: no such theory\")");
  // For an int result a failure also returns 0, the same as a plain "no", so a host can tell them
  // apart only through its error function.
  EXPECT_EQ(kav_context_mem(kav_void(), kav_void(), kav_void()), 0);
  EXPECT_EQ(reported.message, "Failure(\"to do\")");
  EXPECT_EQ(kav_value_of(kav_void()), nullptr);
  // The source line is matched as any number, so that edits to the named file do not break the
  // test.
  EXPECT_TRUE(std::regex_match(reported.message,
                               std::regex(R"(Assert_failure\("shell/published.cpp", \d+, 0\))")))
      << reported.message;
  // The full text would exceed 300 characters. It is cut to 255, losing its end and keeping the
  // exception's name at the front.
  kav_set_proofmode(std::string(300, 'z').c_str());
  EXPECT_EQ(reported.message.size(), 255u);
  EXPECT_EQ(reported.message.rfind("Invalid_argument(\"zzz", 0), 0u);
  // One report for each failing call above: head, tail, th_of_string, context_mem, value_of and
  // set_proofmode.
  EXPECT_EQ(reported.calls, 6);
}

TEST_F(CapiTest, StringResultsAreFreshAndCutAtNul) {
  char* a = kav_version();
  char* b = kav_version();
  EXPECT_NE(a, b);
  EXPECT_STREQ(a, b);
  std::free(a);
  std::free(b);
  // An operation whose string holds a NUL byte, bound in place of version.
  static std::any op =
      Kav::Operation{1, [](const Value*) { return Value::box(std::string("ab\0cd", 5)); }};
  // The cell is a pointer that the stub follows at each call, so replacing it redirects
  // kav_version. It has to be put back, or later calls in this process would reach the test's
  // operation.
  void* saved = kav_version_rv;
  kav_version_rv = &op;
  // The operation's string has five bytes, but a C string ends at its first NUL, so the host sees
  // two.
  EXPECT_EQ(take(kav_version()), "ab");
  kav_version_rv = saved;
}

TEST_F(CapiTest, ExceptionMessages) {
  // Taking e by value with auto keeps its concrete type, so the exception pointer holds exactly
  // the type thrown in each case.
  auto message = [](auto e) { return Capi::format_engine_exception(std::make_exception_ptr(e)); };
  EXPECT_EQ(message(NotFound()), "Not_found");
  // Quotes and newlines inside the text are passed on as they are, without escapes.
  EXPECT_EQ(message(Failure("a \"quoted\"\nline")), "Failure(\"a \"quoted\"\nline\")");
  EXPECT_EQ(message(Exc::Inconsistent()), "Exc.Inconsistent");
  // The justification carried by the exception is not printed; an underscore stands in its place.
  EXPECT_EQ(message(Jst::Inconsistent(Jst())), "Jst.Inconsistent(_)");
  EXPECT_EQ(message(AssertFailure("f.cpp", 12)), "Assert_failure(\"f.cpp\", 12, 0)");
  EXPECT_EQ(message(std::bad_alloc()), "Out_of_memory");
  EXPECT_EQ(message(Failure(std::string(400, 'x'))).size(), 255u);
}

// The actions of the four switched signals, in force now.
std::vector<void (*)(int)> actions() {
  std::vector<void (*)(int)> out;
  // A null new action makes sigaction only read the current one, so calling this changes nothing.
  for (int sig : {SIGILL, SIGSEGV, SIGTRAP, SIGINT}) {
    struct sigaction a {};
    sigaction(sig, nullptr, &a);
    out.push_back(a.sa_handler);
  }
  return out;
}

// Tells whether the host's handler or the engine's received a SIGINT: only the host's raises it.
int host_interrupts = 0;
void host_on_sigint(int) { ++host_interrupts; }

TEST_F(CapiTest, SignalActionsAreSwitchedAroundEveryCall) {
  struct sigaction host {};
  host.sa_handler = host_on_sigint;
  sigaction(SIGINT, &host, nullptr);
  // Taken after the host's handler is installed, so that the later comparisons also require that
  // handler to be back.
  std::vector<void (*)(int)> before = actions();
  // The engine installs its own SIGINT action inside the call.
  kav_init(0);
  EXPECT_EQ(actions(), before);
  // The switch out of the call saved the engine's own action here, and the switch in saved the
  // host's in the lisp record.
  EXPECT_NE(engine_sigint_handler.sa_handler, host_on_sigint);
  EXPECT_NE(engine_sigint_handler.sa_handler, SIG_DFL);
  EXPECT_EQ(lisp_sigint_handler.sa_handler, host_on_sigint);
  // Between calls SIGINT is the host's.
  raise(SIGINT);
  EXPECT_EQ(host_interrupts, 1);
  // Inside a call it is the engine's: it interrupts the running operation.
  set_engine_handlers();
  // The engine's handler lets raise return, and the interrupt stays pending. The next operation,
  // kav_sleep, then fails with Sys.Break, and the host's count stays at 1.
  raise(SIGINT);
  restore_lisp_handlers();
  kav_sleep(0);
  EXPECT_EQ(reported.message, "Sys.Break");
  EXPECT_EQ(host_interrupts, 1);
  // The sigstksz pair stays empty: 8192 is no signal.
  EXPECT_EQ(engine_sigstksz_handler.sa_handler, SIG_DFL);
  EXPECT_EQ(lisp_sigstksz_handler.sa_handler, SIG_DFL);
  // With protect at 0 nothing is switched.
  protect = 0;
  // Needs no matching restore_lisp_handlers, because with protect at 0 it leaves every action
  // alone.
  set_engine_handlers();
  EXPECT_EQ(actions(), before);
  protect = 1;
  // Removes the host handler, which would otherwise stay in force for the rest of the process and
  // swallow interrupts.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGINT, &dfl, nullptr);
}

}  // namespace
}  // namespace kav
