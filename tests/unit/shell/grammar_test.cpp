/*
 * Runs the command parser with actions that build strings, so that each expectation shows how a
 * text was grouped and what was handed over. Grammar calls the mk_ and prop_ methods of
 * TextActions for terms and propositions and a do_ method for each command, which adds one line to
 * the log. run drives a whole text through one Lexbuf, starting a new Grammar for each call of
 * commands, so definitions, signatures and widths that must outlast a command live in the
 * TextActions object. The tests cover precedence, argument order, errors, name resolution, the
 * nesting limit and how far input is read before a command runs.
 */
#include "shell/grammar.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kav {
namespace {

// Goes through the constraint's own printer, so expected texts such as bitvector[8] follow
// Var::Cnstrnt::pp. The flush precedes take so that pending output is part of the result.
std::string cnstrnt_text(const Var::Cnstrnt& c) {
  Formatter f;
  Var::Cnstrnt::pp(f, c);
  f.flush();
  return f.take();
}

template <class L>
std::string join(const L& l) {
  std::string s;
  // The separator depends on the text collected so far, not on the position. An empty list gives
  // an empty string, which is why "valid." is logged with a trailing blank.
  for (const auto& x : l) s += (s.empty() ? "" : ", ") + std::string(x);
  return s;
}

// The @ marks a name that was given, whatever the input looked like: "save s." logs save @s, and
// "save." logs save - because there is no name.
std::string opt(const std::optional<Name>& n) { return n ? "@" + Name::to_string(*n) : "-"; }

// Actions that spell out what they build, fully parenthesised, and log each
// command with its arguments in the order handed over.
struct TextActions {
  using Term = std::string;
  using Atom = std::string;
  using Prop = std::string;
  using Parameter = std::string;

  // run returns a copy of this, but when the input throws there is no return value, and the tests
  // read the member to see which commands completed before the exception.
  std::vector<std::string> log;
  // Without it a chain of n links would build n texts, each containing the one before, so the
  // total length would grow with the square of n. mk_cons, mk_inj, prop_disj and prop_neg consult
  // it.
  bool terse = false;  // builds short texts, for long inputs
  // Keyed by printed name, written by do_def and read by term_def, so a definition takes effect
  // for later commands that run on the same object. props and types work the same way for prop_def
  // and type_of.
  std::map<std::string, Term> defs;
  std::map<std::string, Prop> props;
  std::map<std::string, Var::Cnstrnt> types;
  // No command writes here. A test fills it by hand to give a plain variable a width that the
  // syntax would reject, such as -1.
  std::map<std::string, long> arities;  // bit-vector widths of variables
  // The key is the text of the term, so two terms spelled alike share one width. The entry has to
  // be made while the term is built, because a later ++ finds it through width_of.
  std::map<Term, long> widths;          // widths of bit-vector terms built

  // An empty result leaves the name to stand for itself; a hit replaces it by the stored text.
  // After "def a := 5." the atom a < 3 is therefore built as pos (3 - 5).
  std::optional<Term> term_def(Name x) {
    auto i = defs.find(Name::to_string(x));
    return i == defs.end() ? std::nullopt : std::optional<Term>(i->second);
  }
  std::optional<Var::Cnstrnt> type_of(Name x) {
    auto i = types.find(Name::to_string(x));
    return i == types.end() ? std::nullopt : std::optional<Var::Cnstrnt>(i->second);
  }
  std::optional<Prop> prop_def(Name x) {
    auto i = props.find(Name::to_string(x));
    return i == props.end() ? std::nullopt : std::optional<Prop>(i->second);
  }
  // Widths of built terms win over the hand-set ones. A term found in neither map has no width,
  // which is what makes "x ++ y" fail with "x not a bitvector."
  std::optional<long> width_of(const Term& t) {
    auto i = widths.find(t);
    if (i != widths.end()) return i->second;
    auto j = arities.find(t);
    return j == arities.end() ? std::nullopt : std::optional<long>(j->second);
  }
  std::string to_string(const Term& t) { return t; }
  // Every bit-vector builder except mk_expt passes its text through here, so that text and width
  // are recorded together.
  Term bv(Term t, long w) {
    widths[t] = w;
    return t;
  }

  // An unconstrained variable is its bare name and gets no width. Otherwise the constraint becomes
  // part of the text: after "sig b, c : bitvector[4]." the name b builds b{bitvector[4]} with
  // width 4, and b ++ c can become conc[4,4].
  Term mk_var(Name x, const Var::Cnstrnt& c) {
    std::string s = Name::to_string(x);
    if (c.kind() == Var::Cnstrnt::Kind::Unconstrained) return s;
    s += "{" + cnstrnt_text(c) + "}";
    if (c.kind() == Var::Cnstrnt::Kind::Bitvector) return bv(s, c.width());
    return s;
  }
  Term mk_app(Name f, const std::vector<Term>& l) {
    return Name::to_string(f) + "(" + join(l) + ")";
  }
  Term mk_num(const Mpa::Q& q) { return Mpa::Q::to_string(q); }
  Term mk_add(const Term& a, const Term& b) { return "(" + a + " + " + b + ")"; }
  Term mk_sub(const Term& a, const Term& b) { return "(" + a + " - " + b + ")"; }
  Term mk_neg(const Term& a) { return "-" + a; }
  // Folds from the left, so l must hold at least one term. minus[i - 1] is the sign in front of
  // l[i], as the first term has none: a + b - c arrives as {a, b, c} with {false, true} and gives
  // ((a + b) - c).
  Term mk_sum(const std::vector<Term>& l, const std::vector<bool>& minus) {
    Term t = l.front();
    for (size_t i = 1; i < l.size(); ++i) t = minus[i - 1] ? mk_sub(t, l[i]) : mk_add(t, l[i]);
    return t;
  }
  Term mk_mult(const Term& a, const Term& b) { return "(" + a + " * " + b + ")"; }
  // The parentheses enclose the whole power and so show what it covers: -a ^ 2 gives (-a ^ 2), the
  // power of the negation, where the other reading would give -(a ^ 2).
  Term mk_expt(const Term& a, long n) {
    Term t = "(" + a + " ^ " + std::to_string(n) + ")";
    if (auto w = width_of(a)) widths[t] = *w;  // only to test the grouping of ++
    return t;
  }
  Term mk_create(const Term& a) { return "create(" + a + ")"; }
  Term mk_select(const Term& a, const Term& i) { return a + "[" + i + "]"; }
  Term mk_update(const Term& a, const Term& i, const Term& x) {
    return a + "[" + i + " := " + x + "]";
  }
  // One digit is one bit, so 0b101 has width 3 and a bare 0b is a constant of width 0.
  Term mk_bvconst(const std::string& bits) { return bv("0b" + bits, long(bits.size())); }
  Term mk_conc(long n, long m, const Term& a, const Term& b) {
    return bv("conc[" + std::to_string(n) + "," + std::to_string(m) + "](" + a + ", " + b + ")",
              n + m);
  }
  // Takes pairs of width and term and nests them to the right; a single pair comes back unchanged,
  // and the list must not be empty. For 0b1 ++ 0b0 ++ 0b11 the widths are 1, 1, 2: the first step
  // builds conc[1,2] and raises w to 3, the second builds conc[1,3] around it.
  Term mk_concl(const std::vector<std::pair<long, Term>>& l) {
    Term t = l.back().second;
    long w = l.back().first;
    // The test decrements i before the body runs, so the body starts at the last but one element
    // and still handles index 0 without the unsigned counter wrapping inside it.
    for (size_t i = l.size() - 1; i-- > 0;) {
      t = mk_conc(l[i].first, w, l[i].second, t);
      // w has to grow after mk_conc, which needs the width of the right part as it was before this
      // element joined it.
      w += l[i].first;
    }
    return t;
  }
  // Both bit positions are included, hence the + 1: 0b1100[1:2] has width 2. w is the width of the
  // term cut from and appears in the text alone.
  Term mk_sub(long w, long i, long j, const Term& t) {
    return bv("sub[" + std::to_string(w) + "," + std::to_string(i) + "," + std::to_string(j) +
                  "](" + t + ")",
              j - i + 1);
  }
  Term mk_one(long n) { return bv("one" + std::to_string(n), n); }
  Term mk_zero(long n) { return bv("zero" + std::to_string(n), n); }
  Term mk_eps() { return bv("eps", 0); }
  Term mk_cons(const Term& a, const Term& b) { return terse ? "t" : "cons(" + a + ", " + b + ")"; }
  Term mk_car(const Term& a) { return "car(" + a + ")"; }
  Term mk_cdr(const Term& a) { return "cdr(" + a + ")"; }
  Term mk_inl(const Term& a) { return "inl(" + a + ")"; }
  Term mk_inr(const Term& a) { return "inr(" + a + ")"; }
  Term mk_outl(const Term& a) { return "outl(" + a + ")"; }
  Term mk_outr(const Term& a) { return "outr(" + a + ")"; }
  Term mk_inj(long i, const Term& a) {
    return terse ? "t" : "inj" + std::to_string(i) + "(" + a + ")";
  }
  Term mk_out(long i, const Term& a) { return "out" + std::to_string(i) + "(" + a + ")"; }
  Term mk_apply(const Term& a, const Term& b) { return "(" + a + " $ " + b + ")"; }
  // Applies the arguments one by one from the left, the same grouping that a $ b $ c gets.
  Term mk_apply_star(const Term& a, const std::vector<Term>& l) {
    Term t = a;
    for (const Term& x : l) t = mk_apply(t, x);
    return t;
  }
  Term mk_combinator(char c) { return std::string(1, c); }
  // Puts the name before a finished body, so the innermost name has to be abstracted first: lambda
  // x, y: x gives [y]x and then [x][y]x.
  Term abstract(Name x, const Term& t) { return "[" + Name::to_string(x) + "]" + t; }
  Term mk_empty() { return "empty"; }
  Term mk_full() { return "full"; }
  // Set operators arrive in this form too: a union b as ite(a, full, b), a inter b as ite(a, b,
  // empty).
  Term mk_ite(const Term& a, const Term& b, const Term& c) {
    return "ite(" + a + ", " + b + ", " + c + ")";
  }

  Atom mk_true() { return "TT"; }
  Atom mk_false() { return "FF"; }
  Atom mk_equal(const Term& a, const Term& b) { return a + " = " + b; }
  Atom mk_diseq(const Term& a, const Term& b) { return a + " <> " + b; }
  // Inequalities reach the actions as one difference: a < b as pos (b - a), a > b as pos (a - b).
  // mk_nonneg serves <= and >= likewise.
  Atom mk_pos(const Term& a) { return "pos " + a; }
  Atom mk_nonneg(const Term& a) { return "nonneg " + a; }

  // The question mark tells a propositional variable from an atom, which prop_poslit puts in
  // braces. This shows whether a name was expanded: a defined p prints as its atom, an unknown z
  // as ?z.
  Prop prop_var(Name x) { return "?" + Name::to_string(x); }
  Prop prop_poslit(const Atom& a) { return "{" + a + "}"; }
  // Reads exactly the first two operands, so the list must hold at least two; longer conjunctions
  // arrive as nested pairs. prop_disj relies on the same.
  Prop prop_conj(const std::vector<Prop>& l) { return "(" + l[0] + " & " + l[1] + ")"; }
  Prop prop_disj(const std::vector<Prop>& l) {
    return terse ? "p" : "(" + l[0] + " | " + l[1] + ")";
  }
  Prop prop_iff(const Prop& p, const Prop& q) { return "(" + p + " <=> " + q + ")"; }
  Prop prop_neg(const Prop& p) { return terse ? "p" : "~" + p; }
  Prop prop_ite(const Prop& c, const Prop& p, const Prop& q) {
    return "(if " + c + " then " + p + " else " + q + ")";
  }

  // Knows just the parameters that the test inputs use. Any other name throws during parsing,
  // before the command could be logged, which the "get foo." case checks.
  Parameter parameter_of_string(const std::string& s) {
    if (s == "pretty" || s == "outchannel" || s == "prompt") return s;
    throw InvalidArgument(s + ": no such parameter");
  }

  void put(std::string s) { log.push_back(std::move(s)); }
  // Receives an assertion of one atom without a comma. As soon as a comma follows, even with
  // nothing after it, do_process gets a list instead.
  void do_process1(std::optional<Name> n, const Atom& a) { put("process1 " + opt(n) + " " + a); }
  void do_process(std::optional<Name> n, const std::vector<Atom>& l) {
    put("process " + opt(n) + " " + join(l));
  }
  void do_valid(std::optional<Name> n, const std::vector<Atom>& l) {
    put("valid " + opt(n) + " " + join(l));
  }
  void do_unsat(std::optional<Name> n, const std::vector<Atom>& l) {
    put("unsat " + opt(n) + " " + join(l));
  }
  void do_can(const Term& t) { put("can " + t); }
  void do_sigma(const Term& t) { put("sigma " + t); }
  void do_simplify(const Atom& a) { put("simplify " + a); }
  void do_cmp(const Term& a, const Term& b) { put("cmp " + a + " , " + b); }
  void do_ctxt(std::optional<Name> n) { put("ctxt " + opt(n)); }
  void do_split(std::optional<Name> n) { put("split " + opt(n)); }
  void do_check_sat(std::optional<Name> n) { put("check " + opt(n)); }
  // A selector without a theory means the variable partition, which the input writes as v.
  static std::string sel(const ThSel& s) { return s.th ? Th::to_string(*s.th) : "partition"; }
  // Tells apart no selector at all, logged as all, and a selector without a theory, logged as
  // partition.
  void do_show(std::optional<Name> n, std::optional<ThSel> s) {
    put("show " + opt(n) + " " + (s ? sel(*s) : "all"));
  }
  void do_find(std::optional<Name> n, ThSel s, const Term& t) {
    put("find " + opt(n) + " " + sel(s) + " " + t);
  }
  void do_inv(std::optional<Name> n, Th i, const Term& t) {
    put("inv " + opt(n) + " " + Th::to_string(i) + " " + t);
  }
  void do_dep(std::optional<Name> n, Th i, const Term& t) {
    put("dep " + opt(n) + " " + Th::to_string(i) + " " + t);
  }
  void do_dom(std::optional<Name> n, const Term& t) { put("dom " + opt(n) + " " + t); }
  void do_diseq(std::optional<Name> n, const Term& t) { put("diseq " + opt(n) + " " + t); }
  void do_sup(std::optional<Name> n, const Term& t) { put("sup " + opt(n) + " " + t); }
  void do_inf(std::optional<Name> n, const Term& t) { put("inf " + opt(n) + " " + t); }
  void do_solve(Th i, const std::pair<Term, Term>& e) {
    put("solve " + Th::to_string(i) + " " + e.first + " = " + e.second);
  }
  void do_model(std::optional<Name> n, const std::vector<Name>& l) {
    put("model " + opt(n) + " " + std::to_string(l.size()));
  }
  void do_sat(std::optional<Name> n, const Prop& p) { put("sat " + opt(n) + " " + p); }
  void do_save(std::optional<Name> n) { put("save " + opt(n)); }
  void do_restore(Name n) { put("restore " + Name::to_string(n)); }
  void do_remove(Name n) { put("remove " + Name::to_string(n)); }
  void do_forget() { put("forget"); }
  void do_undo() { put("undo"); }
  void do_reset() { put("reset"); }
  void do_def(Name n, const Term& t) {
    // emplace keeps an existing entry, so the first definition of a name stays in force on this
    // object while the log still shows the later command.
    defs.emplace(Name::to_string(n), t);
    put("def " + Name::to_string(n) + " " + t);
  }
  void do_prop(Name n, const Prop& p) {
    props.emplace(Name::to_string(n), p);
    put("prop " + Name::to_string(n) + " " + p);
  }
  // Stores one shared constraint under each name and logs the names in the order received, which
  // for "sig x, y, z : int." is z, y, x.
  void do_typ(const std::vector<Name>& l, const Var::Cnstrnt& c) {
    std::vector<std::string> names;
    for (Name n : l) {
      names.push_back(Name::to_string(n));
      types.emplace(Name::to_string(n), c);
    }
    put("typ " + join(names) + " : " + cnstrnt_text(c));
  }
  void do_symtab(std::optional<Name> n) { put("symtab " + opt(n)); }
  void do_trace(const std::vector<std::string>& l) { put("trace " + join(l)); }
  // A missing list means every level and is logged as all; it is not the same as an empty list,
  // which would log nothing after the word.
  void do_untrace(const std::optional<std::vector<std::string>>& l) {
    put("untrace " + (l ? join(*l) : "all"));
  }
  void do_show_vars() { put("show_vars"); }
  void do_get(const Parameter& p) { put("get " + p); }
  void do_set(const Parameter& p, const std::string& v) { put("set " + p + " " + v); }
  void do_help(const HelpRequest& h) {
    // Indexed by the numeric value of the request's kind, so the order of these words has to match
    // the enumerators of HelpRequest.
    const char* kinds[] = {"all", "command", "nonterminal"};
    put("help " + std::string(kinds[static_cast<int>(h.kind)]) + " " + h.name);
  }
};

// Runs every command of the text; returns the log. Exceptions pass.
std::vector<std::string> run(TextActions& a, const std::string& text) {
  // One buffer serves the whole text. Each new Grammar picks up where the last one stopped
  // reading.
  auto lb = Lexbuf::of_string(text);
  try {
    // The loop has no exit of its own: the end of input arrives as EndOfFile and is the regular
    // way out. Parse errors and failures leave through the caller, with the log in the actions
    // object kept.
    for (;;) Grammar<TextActions>(a, *lb).commands();
  } catch (const EndOfFile&) {
  }
  return a.log;
}

// Uses fresh actions, so no definition from another case can leak in.
std::string run1(const std::string& text) {
  TextActions a;
  std::vector<std::string> l = run(a, text);
  // A count other than one is turned into a text that no expected line matches, so a missing or
  // surplus command shows up in the failure message.
  return l.size() == 1 ? l[0] : "<" + std::to_string(l.size()) + " commands>";
}

// Each case gives a term and the grouping it must get. The constructors nest visibly, so a change
// of precedence or associativity alters the text.
TEST(GrammarTest, TermPrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    const char* built;
  };
  // From tight to loose, the cases show selection, then ^ and ::, then * , then + and -, then $.
  // The power is the subtle one: before :: it belongs to the left operand alone, but after the
  // right operand it covers the whole list, so a ^ 2 :: b ^ 3 is (inj1(cons((a ^ 2), b)) ^ 3). A
  // lambda body ends before $.
  const Case cases[] = {
      {"a + b * c", "(a + (b * c))"},
      {"a - b - c", "((a - b) - c)"},
      {"a + b - c + d - e", "((((a + b) - c) + d) - e)"},
      {"0b1 ++ 0b0 ++ 0b11", "conc[1,3](0b1, conc[1,2](0b0, 0b11))"},
      {"a * b :: c", "(a * inj1(cons(b, c)))"},
      {"a :: b ^ 2", "(inj1(cons(a, b)) ^ 2)"},
      {"a ^ 2 ^ 3", "((a ^ 2) ^ 3)"},
      {"a * b ^ 2 :: c", "(a * inj1(cons((b ^ 2), c)))"},
      {"a ^ 2 :: b ^ 3", "(inj1(cons((a ^ 2), b)) ^ 3)"},
      {"0b1 ^ 2 ++ 0b0", "conc[1,1]((0b1 ^ 2), 0b0)"},
      {"a ^ 2 [i]", "(a ^ 2)[i]"},
      {"a :: b :: c", "inj1(cons(a, inj1(cons(b, c))))"},
      {"a union b inter c", "ite(a, full, ite(b, c, empty))"},
      {"a inter b union c", "ite(ite(a, b, empty), full, c)"},
      {"a union b union c", "ite(a, full, ite(b, full, c))"},
      {"a $ b $ c", "((a $ b) $ c)"},
      {"a $ b + c", "(a $ (b + c))"},
      {"a + b[i]", "(a + b[i])"},
      {"-a[i]", "-a[i]"},
      {"-a ^ 2", "(-a ^ 2)"},
      {"- - a", "--a"},
      {"a[i][j := k]", "a[i][j := k]"},
      {"lambda x: x $ y", "([x]x $ y)"},
      {"lambda x: a[i]", "[x]a[i]"},
      {"lambda x, y: x", "[x][y]x"},
      {"(a + b) * c", "((a + b) * c)"},
      {"x - 1/2", "(x - 1/2)"},
      {"x-1", "(x - 1)"},
      {"2/4", "1/2"},
      {"-2", "-2"},
      {"f()", "f()"},
      {"f(x, g(y), 3)", "f(x, g(y), 3)"},
      {"x{int} + y{real}", "(x{int} + y{real})"},
      {"[]", "inj0(eps)"},
      {"hd(l) :: tl(l)", "inj1(cons(car(out1(l)), cdr(out1(l))))"},
      {"inj[2](x) + out[3](y)", "(inj2(x) + out3(y))"},
      {"cons(a, b) + car(x) + cdr(y)", "((cons(a, b) + car(x)) + cdr(y))"},
      {"inl(a) $ inr(b) $ outl(c) $ outr(d)", "(((inl(a) $ inr(b)) $ outl(c)) $ outr(d))"},
      {"create(0)[1 := 2]", "create(0)[1 := 2]"},
      {"S $ K $ I $ C", "(((S $ K) $ I) $ C)"},
      {"true ++ false", "conc[1,1](one1, zero1)"},
      {"0b101 ++ 0b", "conc[3,0](0b101, 0b)"},
      {"conc[2,5](x, y)", "conc[2,5](x, y)"},
      {"0b1100[1:2]", "sub[4,1,2](0b1100)"},
      {"nil", "nil"},
  };
  // Every term is wrapped in a can command, since that hands its term over unchanged; the final
  // dot completes it.
  for (const Case& c : cases)
    EXPECT_EQ(run1(std::string("can ") + c.text + "."), std::string("can ") + c.built) << c.text;
}

// Checks the two levels of propositional operators. The loose one holds | , => and #, and groups
// to the right; the tight one holds & and <=>, and groups to the left.
TEST(GrammarTest, AtomsAndPropositionLevels) {
  struct Case {
    const char* text;
    const char* built;
  };
  // Some operators are rewritten while parsing: p => q becomes (~?p | ?q), and # becomes a negated
  // equivalence. So p | q => r reads (?p | (~?q | ?r)), while p <=> q & r reads ((?p <=> ?q) &
  // ?r). a sub b turns into the equation that the intersection of a and b equals a.
  const Case cases[] = {
      {"a < b", "{pos (b - a)}"},
      {"a > b", "{pos (a - b)}"},
      {"a <= b", "{nonneg (b - a)}"},
      {"a >= b", "{nonneg (a - b)}"},
      {"a sub b", "{ite(a, b, empty) = a}"},
      {"a + 1 <> b", "{(a + 1) <> b}"},
      {"tt & ff", "({TT} & {FF})"},
      {"p | q => r", "(?p | (~?q | ?r))"},
      {"p => q | r", "(~?p | (?q | ?r))"},
      {"p # q | r", "~(?p <=> (?q | ?r))"},
      {"p & q <=> r", "((?p & ?q) <=> ?r)"},
      {"p <=> q & r", "((?p <=> ?q) & ?r)"},
      {"p | q & r", "(?p | (?q & ?r))"},
      {"~ p & q", "(~?p & ?q)"},
      {"~ x = y", "~{x = y}"},
      {"~ ~ p", "~~?p"},
      {"[p | q] & r", "((?p | ?q) & ?r)"},
      {"x[y] = z", "{x[y] = z}"},
      {"if p then x = y else tt end", "(if ?p then {x = y} else {TT})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run1(std::string("sat ") + c.text + "."), std::string("sat - ") + c.built) << c.text;
}

// Pins the order in which lists arrive and the command each spelling leads to. Code behind the
// actions sees this order, so it is part of what the parser promises.
TEST(GrammarTest, CommandsHandOverTheirArgumentsInTheDocumentedOrder) {
  struct Case {
    const char* text;
    const char* run;
  };
  // Lists come out reversed, as in valid, unsat, sig and trace. assert differs: its first atom
  // stays in front and the rest is reversed, so a = 1, b = 2, c = 3 arrives as a = 1, c = 3, b =
  // 2. Terms in a cmp reach across $ on both sides of <<.
  const Case cases[] = {
      {"assert a = b.", "process1 - a = b"},
      {"assert @s a = b, .", "process @s a = b"},
      {"assert a = 1, b = 2, c = 3.", "process - a = 1, c = 3, b = 2"},
      {"valid a = 1, b = 2, c = 3.", "valid - c = 3, b = 2, a = 1"},
      {"valid.", "valid - "},
      {"unsat @s a = 1, b = 2.", "unsat @s b = 2, a = 1"},
      {"sig x, y, z : int.", "typ z, y, x : int"},
      {"sig b : bitvector[8].", "typ b : bitvector[8]"},
      {"trace a, b, c.", "trace c, b, a"},
      {"untrace.", "untrace all"},
      {"untrace a, b.", "untrace b, a"},
      {"save.", "save -"},
      {"save s.", "save @s"},
      {"show.", "show - all"},
      {"show v.", "show - partition"},
      {"show @s la.", "show @s la"},
      {"find arr x.", "find - arr x"},
      {"inv @s la x + 1.", "inv @s la (x + 1)"},
      {"dep u f(x).", "dep - u f(x)"},
      {"solve la x + y = 2 * z.", "solve la (x + y) = (2 * z)"},
      {"model @s.", "model @s 0"},
      {"a $ b << c + d.", "cmp (a $ b) , (c + d)"},
      {"x << y.", "cmp x , y"},
      {"pretty := prefix.", "set pretty prefix"},
      {"prompt := true.", "set prompt true"},
      {"get.", "show_vars"},
      {"get prompt.", "get prompt"},
      {"help.", "help all "},
      {"help <term>.", "help nonterminal term"},
      {"help dep.", "help command use"},
      {"help <<.", "help command cmp"},
      {"help :=.", "help command set"},
      {"help load.", "help command load"},
      {"def x := y + z.", "def x (y + z)"},
      {"prop p := x = y.", "prop p {x = y}"},
      {"symtab.", "symtab -"},
      {"symtab s.", "symtab @s"},
      {"ctxt @s.", "ctxt @s"},
      {"dom x.", "dom - x"},
      {"diseq @s x.", "diseq @s x"},
      {"sup x.", "sup - x"},
      {"inf x.", "inf - x"},
      {"split.", "split -"},
      {"check.", "check -"},
      {"restore s.", "restore s"},
      {"remove s.", "remove s"},
      {"forget.", "forget"},
      {"undo.", "undo"},
      {"reset.", "reset"},
      {"simplify x = x.", "simplify x = x"},
      {"sigma x.", "sigma x"},
  };
  for (const Case& c : cases) EXPECT_EQ(run1(c.text), c.run) << c.text;
}

// Inputs that must be refused as syntax. Several differ in one detail from accepted ones: save
// takes a bare name and ctxt one with @, x - 1/2 parses with blanks but x-1/2 does not, and a
// trailing comma is accepted by assert but not by valid.
TEST(GrammarTest, SyntaxErrors) {
  for (const char* text : {"save @s.",
                           "symtab @s.",
                           "ctxt s.",
                           "help set.",
                           "help foo.",
                           "help <int>.",
                           "help <prop>.",
                           "help <dom>.",
                           "prompt := end.",
                           "sat (a = b).",
                           "assert a = b = c.",
                           "can [ ].",
                           "can 5/x.",
                           "can x-1/2.",
                           "can x!12.",
                           "assert a = b, , c = d.",
                           "valid a = b, .",
                           "sat p q.",
                           "can in.",
                           "can a + .",
                           "load foo.",
                           "echo x.",
                           "can f(x,).",
                           "can x{bitvector}.",
                           "can x{bitvector[8]}[1:].",
                           "sig : int.",
                           "symtab empty.",
                           "exit",
                           "can x",
                           "outchannel := out."}) {
    TextActions a;
    // run swallows EndOfFile, so the unfinished inputs "exit" and "can x" pass here because they
    // raise ParseError; a plain end of input would count as success.
    EXPECT_THROW(run(a, text), ParseError) << text;
    // Checks that the command did not run before its error was noticed.
    EXPECT_TRUE(a.log.empty()) << text;
  }
}

// Covers errors raised while a phrase is converted to a term, theory or parameter. They carry the
// text of their own exception and leave the log empty, just like syntax errors.
TEST(GrammarTest, ConversionsFailWhileParsing) {
  struct Case {
    const char* text;
    const char* rendered;
  };
  // An empty rendering marks a case that must end in ParseError instead. For extraction from 8
  // bits, [3:8] fails as the last position is 7, and [5:3] fails because it runs backwards.
  const Case cases[] = {
      {"show w.", "Invalid_argument(\"w: no such theory\")"},
      {"get foo.", "Invalid_argument(\"foo: no such parameter\")"},
      {"can x ++ y.", "Invalid_argument(\"x not a bitvector.\")"},
      {"can 0b1 ++ y.", "Invalid_argument(\"y not a bitvector.\")"},
      // A chain reports its rightmost faulty pair first, as the fold meets it.
      {"can x ++ 0b1 ++ y ++ 0b1.", "Invalid_argument(\"y not a bitvector.\")"},
      {"can x ++ 0b1 ++ 0b1.", "Invalid_argument(\"x not a bitvector.\")"},
      {"can x{bitvector[8]}[3:8].",
       "Invalid_argument(\"Invalid extraction from x{bitvector[8]}\")"},
      {"can x{bitvector[8]}[5:3].",
       "Invalid_argument(\"Invalid extraction from x{bitvector[8]}\")"},
      {"can x{bitvector[-1]}.", ""},
      {"can a ^ 99999999999999999999.",
       "Invalid_argument(\"99999999999999999999: integer constant out of range\")"},
      {"can 1/0.", "Mpa.Q.ZeroDivision"},
  };
  for (const Case& c : cases) {
    TextActions a;
    try {
      run(a, c.text);
      // Reached when the input was accepted; without it a case that throws nothing would pass
      // unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const ParseError&) {
      EXPECT_STREQ(c.rendered, "") << c.text;  // only where a parse error is meant
    } catch (const Error& e) {
      // Compares the rendered form, which includes the kind of exception and its quoting, not the
      // bare message.
      EXPECT_EQ(e.render(), c.rendered) << c.text;
    }
    EXPECT_TRUE(a.log.empty()) << c.text;
  }
  // The counterpart to the failing extractions: 0 to 7 is the widest range that 8 bits allow.
  EXPECT_EQ(run1("can x{bitvector[8]}[0:7]."), "can sub[8,0,7](x{bitvector[8]})");
  // The number that is out of range as an exponent is accepted as a term, where it is a rational
  // of arbitrary size.
  EXPECT_EQ(run1("can 99999999999999999999 + 1."), "can (99999999999999999999 + 1)");
  // A negative width from the variable's declaration.
  TextActions a;
  // v has no declared type, so mk_var yields the bare name and width_of falls through to this map.
  a.arities["v"] = -1;
  try {
    run(a, "can v ++ 0b1.");
    ADD_FAILURE();
  } catch (const InvalidArgument& e) {
    EXPECT_EQ(e.render(), "Invalid_argument(\"Negative length of v\")");
  }
}

// Runs three lines of commands on one object, so each definition is in force for the commands
// after it and not for its own right-hand side.
TEST(GrammarTest, NamesResolveWhenTheirPhraseCompletes) {
  TextActions a;
  run(a,
      "def a := 5. simplify a < 3. def x := x + 1. def f := 1. can f(x) + f.\n"
      "sig b, c : bitvector[4]. can b ++ c.\n"
      "prop p := x = y. def q := 1. sat p & z. sat q.\n");
  // sat p & z expands p to the atom stored for it, which already contains the definition of x,
  // while z stays a variable. The names b and c take their width from the sig command; without it
  // ++ would have none to use.
  EXPECT_EQ(a.log, (std::vector<std::string>{
                       "def a 5", "simplify pos (3 - 5)",
                       "def x (x + 1)",  // the x on the right is resolved first
                       "def f 1",
                       "can (f((x + 1)) + 1)",  // no expansion in function position
                       "typ c, b : bitvector[4]", "can conc[4,4](b{bitvector[4]}, c{bitvector[4]})",
                       "prop p {(x + 1) = y}", "def q 1", "sat - ({(x + 1) = y} & ?z)",
                       "sat - ?q",  // a term definition is no proposition
                   }));
}

// Checks that nesting depth is bounded and reported as Failure, and that the length of a chain
// does not count as depth.
TEST(GrammarTest, DeepNestingFailsInsteadOfOverflowing) {
  // A lower bound keeps the failing cases quick; the parse itself has no
  // native recursion to overflow.
  struct Bound {
    // Initialised before the constructor body lowers the limit, so it holds the old value. The
    // destructor puts that back however the test ends, which matters because the limit is shared
    // with other tests.
    long saved = max_nesting;
    Bound() { max_nesting = 3000; }
    ~Bound() { max_nesting = saved; }
  } bound;
  // Far above the lowered limit of 3000, so the closing brackets are not reached in the failing
  // cases.
  const int deep = 100000;
  const std::string cases[] = {
      "can " + std::string(deep, '(') + "x" + std::string(deep, ')') + ".",
      "sat " + std::string(deep, '[') + "p" + std::string(deep, ']') + ".",
      "can " +
          [&] {
            // Opens one call per step; the run of closing parentheses behind x would match them.
            std::string s;
            for (int i = 0; i < deep; ++i) s += "f(";
            return s;
          }() +
          "x" + std::string(deep, ')') + ".",
      "can " +
          [&] {
            // A lambda has no closing token, so the depth comes from the bodies alone.
            std::string s;
            for (int i = 0; i < deep; ++i) s += "lambda x: ";
            return s;
          }() +
          "x.",
  };
  for (const std::string& text : cases) {
    TextActions a;
    // Shows just the start of the text on failure, as the inputs are hundreds of thousands of
    // characters long.
    EXPECT_THROW(run(a, text), Failure) << text.substr(0, 20);
  }
  // Long chains are no nesting.
  std::string chain = "x";
  for (int i = 0; i < deep; ++i) chain += " :: x";
  TextActions a;
  // Has to be set before the run: the two chains below have 100000 links each, and full texts
  // would grow with every one of them.
  a.terse = true;
  // Expects both commands to be logged. The second chain also repeats ~ ~, so depth gained inside
  // one operand must be given back before the next.
  EXPECT_EQ(run(
                a, "can " + chain + ". sat " +
                       [&] {
                         std::string s = "p";
                         for (int i = 0; i < deep; ++i) s += " | ~ ~ p";
                         return s;
                       }() +
                       ".")
                .size(),
            2u);
  // With the limit at 3000 this is 2998. That many brackets parse, in terms and in propositions
  // alike, and the 3000 used further down fail.
  const long ok = max_nesting - 2;
  EXPECT_EQ(run1("can " + std::string(ok, '(') + "x" + std::string(ok, ')') + "."), "can x");
  EXPECT_EQ(run1("sat " + std::string(ok, '[') + "p" + std::string(ok, ']') + "."), "sat - ?p");
  try {
    run1("can " + std::string(ok + 2, '(') + "x" + std::string(ok + 2, ')') + ".");
    ADD_FAILURE();
  } catch (const Failure& f) {
    // The message quotes the current limit, so this text depends on the 3000 set by Bound.
    EXPECT_EQ(f.render(), "Failure(\"Parser: input nested more than 3000 levels deep\")");
  }
}

// Shows how far the parser reads: a command has to run as soon as its dot is seen, so bad input
// behind it cannot prevent it.
TEST(GrammarTest, ACommandRunsBeforeAnyTokenAfterItsDot) {
  TextActions a;
  auto lb = Lexbuf::of_string("symtab. ! symtab.");
  Grammar<TextActions>(a, *lb).commands();
  // The stray ! comes right after the dot. Had it been read as lookahead, the first call would
  // have failed and the log would be empty.
  EXPECT_EQ(a.log.size(), 1u);
  // A new Grammar on the same buffer continues behind the first dot and now meets the !.
  EXPECT_THROW(Grammar<TextActions>(a, *lb).commands(), ParseError);
  // The assignment runs with the value out; ".txt." is then a syntax error.
  TextActions b;
  EXPECT_THROW(run(b, "outchannel := foo.txt."), ParseError);
  EXPECT_EQ(b.log, std::vector<std::string>{"set outchannel foo"});
  // 1.5 is 1, ".", 5: the command ends after 1, and "5." is no command.
  TextActions d;
  EXPECT_THROW(run(d, "can 1.5."), ParseError);
  EXPECT_EQ(d.log, std::vector<std::string>{"can 1"});
  // exit stops the run like the end of input: run returns normally and the symtab behind it is not
  // carried out.
  EXPECT_EQ(run1("exit. symtab."), "<0 commands>");
  TextActions c;
  try {
    // drop raises Failure when it runs. The first symtab has been logged by then, and the last one
    // is not reached.
    run(c, "symtab. drop. symtab.");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.render(), "Failure(\"drop\")");
  }
  EXPECT_EQ(c.log.size(), 1u);
}

// termeof, atomeof and propeof each parse one phrase that must extend to the end of the input,
// without a dot and without a command.
TEST(GrammarTest, EntryPointsForOnePhrase) {
  TextActions a;
  {
    auto lb = Lexbuf::of_string("a + b");
    EXPECT_EQ(Grammar<TextActions>(a, *lb).termeof(), "(a + b)");
  }
  {
    auto lb = Lexbuf::of_string("a = b");
    EXPECT_EQ(Grammar<TextActions>(a, *lb).atomeof(), "a = b");
  }
  {
    auto lb = Lexbuf::of_string("p & q");
    EXPECT_EQ(Grammar<TextActions>(a, *lb).propeof(), "(?p & ?q)");
  }
  {
    auto lb = Lexbuf::of_string("a b");
    // a is a complete term, so it is the leftover b that causes the error.
    EXPECT_THROW(Grammar<TextActions>(a, *lb).termeof(), ParseError);
  }
}

}  // namespace
}  // namespace kav
