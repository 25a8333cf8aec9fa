// The grammar of the command language: terms, atoms, propositions and
// commands, parsed by recursive descent with one loop per precedence level.
//
// Values are built bottom-up the moment their phrase is complete, and a
// command runs as soon as its final "." has been read, before any later
// token is read. The grammar is generic over its actions A, which build the
// values and run the commands; A gives the value types Term, Atom, Prop and
// Parameter and the operations named after the productions below (mk_add,
// do_can, ...). The shell's own actions are in shell/actions.h.
//
// Precedence of the term operators, loosest first: "$" (left), "union"
// (right), "inter" (right), "+" "-" (left), "*" (left), "^" with an integer
// constant, "::" (right), "++" (right), the postfix brackets, then prefix "-"
// and lambda, whose operands end before the first infix operator or bracket.
// Relations bind looser than every term operator and do not chain.
// Propositional connectives, loosest first: "|" "#" "=>" (right, one
// level), "&" "<=>" (left, one level), prefix "~".
//
// Operator chains are read by loops. The nonterminals that nest (terms in
// parentheses, brackets and arguments, lambda, formulas in brackets) are
// steps (shell/step.h): their frames are on the heap, not the native stack,
// so nesting is bounded by max_nesting only, which keeps the memory of one
// command's parse within a few hundred megabytes; deeper input fails with a
// Failure that states the bound.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dom.h"
#include "foundation/error.h"
#include "foundation/formatter.h"
#include "foundation/mpa.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/sys.h"
#include "foundation/th.h"
#include "foundation/trace.h"
#include "foundation/var.h"
#include "shell/lexer.h"
#include "shell/step.h"

namespace kav {

// A theory selector of show and find: a theory, or the variable partition.
struct ThSel {
  std::optional<Th> th;  // nullopt: the partition
};

// What help asks for: the list of commands, one command, or one syntactic
// category.
struct HelpRequest {
  enum class Kind { All, Command, Nonterminal };
  Kind kind;
  std::string name;
};

// The deepest nesting that one command may have: a setting. Each level
// costs the parser one or two kilobytes of heap while the command is read.
inline long max_nesting = 100000;

template <class A>
class Grammar {
 public:
  using Term = typename A::Term;
  using Atom = typename A::Atom;
  using Prop = typename A::Prop;
  using Parameter = typename A::Parameter;
  using K = Token::Kind;

  Grammar(A& actions, Lexbuf& lb) : a_(actions), lb_(lb) {}

  // commands ::= command "." | end-of-input. Runs one command; throws
  // EndOfFile at the end of the input (and for exit).
  void commands() {
    if (peek().kind == K::END_OF_INPUT) throw EndOfFile();
    Step<void>::run(command());
  }

  // term / atom / prop followed by the end of the input.
  Term termeof() { return at_end(Step<Term>::run(term())); }
  Atom atomeof() { return at_end(Step<Atom>::run(atom())); }
  Prop propeof() { return at_end(Step<Prop>::run(prop())); }

  // True until the current command's "." has been read.
  bool in_command() const { return in_command_; }

 private:
  // Tokens: at most two are read ahead, and never beyond a command's ".".
  const Token& peek() {
    if (!cur_) cur_ = Lexer::token(lb_);
    return *cur_;
  }
  const Token& peek2() {
    peek();
    if (!next_) next_ = Lexer::token(lb_);
    return *next_;
  }
  Token take() {
    Token t = peek();
    cur_ = std::move(next_);
    next_.reset();
    return t;
  }
  bool accept(K k) {
    if (peek().kind != k) return false;
    take();
    return true;
  }
  Token expect(K k) {
    if (peek().kind != k) throw ParseError();
    return take();
  }
  template <class V>
  V at_end(V v) {
    expect(K::END_OF_INPUT);
    return v;
  }

  // Counts one level of nesting for as long as it lives.
  class Nest {
   public:
    explicit Nest(Grammar& g) : g_(g) {
      if (++g_.depth_ > max_nesting) {
        --g_.depth_;
        throw Failure("Parser: input nested more than " + std::to_string(max_nesting) +
                      " levels deep");
      }
    }
    ~Nest() { --g_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Grammar& g_;
  };

  // Small nonterminals.

  Name ident() { return Name::of_string(expect(K::IDENT).text); }

  // The names of an identlist, last-written first.
  std::vector<Name> identlist() {
    std::vector<Name> l{ident()};
    while (accept(K::COMMA)) l.push_back(ident());
    return {l.rbegin(), l.rend()};
  }

  // int ::= INTCONST, where a machine integer is required.
  long int_() {
    Token t = expect(K::INTCONST);
    if (!t.fits) throw InvalidArgument(t.text + ": integer constant out of range");
    return t.number;
  }

  Var::Cnstrnt cnstrnt() {
    switch (peek().kind) {
      case K::INT:
        take();
        return Var::Cnstrnt::mk_real(Dom::Int);
      case K::REAL:
        take();
        return Var::Cnstrnt::mk_real(Dom::Real);
      case K::BV: {
        take();
        expect(K::LBRA);
        long n = int_();
        expect(K::RBRA);
        Sym::Bv::checked_width(n, "bitvector[" + std::to_string(n) + "]");
        return Var::Cnstrnt::mk_bitvector(n);
      }
      default:
        throw ParseError();
    }
  }

  // Terms.

  // The infix levels 1 to 8 in one step, 9 being the postfix brackets.
  // Level k is a chain of level-(k+1) operands joined by the operators of
  // level k, folded once the chain ends, as a loop per level would read it;
  // level 6 is a level-7 term raised by "^" and a constant any number of
  // times, and the power begins the next level-7 term: a ^ 2 :: b is
  // (a ^ 2) :: b. Only the chains open at the moment are kept, one per
  // level, so the step's frame does not grow with the input.
  Step<Term> term() {
    Nest nest(*this);
    struct Chain {
      std::vector<Term> operands;
      std::vector<K> ops;
    };
    std::array<Chain, 9> chains;  // chains[k] for the levels 1 to 8
    auto open_above = [&chains](int k) {
      for (int l = k + 1; l <= 8; ++l) chains[l] = Chain();
    };
    open_above(0);
    std::optional<Term> l = leaf();
    if (!l || peek().kind == K::LBRA) l = co_await postfix(std::move(l));
    Term ret = std::move(*l);
    int k = 8;  // the level that ret is an operand of
    for (;;) {
      if (k == 6) {
        if (!accept(K::EXPT)) {
          k = 5;
          continue;
        }
        Term power = a_.mk_expt(ret, int_());
        open_above(6);
        ret = co_await postfix(std::move(power));
        k = 8;
        continue;
      }
      Chain& c = chains[k];
      if (level_of(peek().kind) != k && c.operands.empty()) {
        // A chain of one operand is that operand.
        if (k == 1) co_return ret;
        --k;
        continue;
      }
      c.operands.push_back(std::move(ret));
      if (level_of(peek().kind) == k) {
        c.ops.push_back(take().kind);
        open_above(k);
        l = leaf();
        if (!l || peek().kind == K::LBRA) l = co_await postfix(std::move(l));
        ret = std::move(*l);
        k = 8;
        continue;
      }
      ret = fold(k, c);
      if (k == 1) co_return ret;
      --k;
    }
  }

  static int level_of(K k) {
    switch (k) {
      case K::APPLY:
        return 1;
      case K::UNION:
        return 2;
      case K::INTER:
        return 3;
      case K::PLUS:
      case K::MINUS:
        return 4;
      case K::TIMES:
        return 5;
      case K::EXPT:
        return 6;
      case K::LISTCONS:
        return 7;
      case K::BVCONC:
        return 8;
      default:
        return 0;
    }
  }

  template <class Chain>
  Term fold(int k, const Chain& c) {
    const std::vector<Term>& operands = c.operands;
    const std::vector<K>& ops = c.ops;
    // Long sums, applications and concatenations are built in one pass:
    // folding them operand by operand rebuilds the growing term at every
    // step.
    if (k == 4 && ops.size() > 1) return sum(ops, operands);
    if (k == 1 && ops.size() > 1)
      return a_.mk_apply_star(operands[0], std::vector<Term>(operands.begin() + 1, operands.end()));
    if (k == 8 && ops.size() > 1) {
      if (auto t = concs(operands)) return *t;
    }
    // A long chain is long work even after its last token: each step
    // rebuilds the term so far.
    bool right = k == 2 || k == 3 || k == 7 || k == 8;
    if (right) {
      Term t = operands.back();
      for (size_t i = ops.size(); i-- > 0;) {
        Sys::check_break();
        t = binary(ops[i], operands[i], t);
      }
      return t;
    }
    Term t = operands[0];
    for (size_t i = 0; i < ops.size(); ++i) {
      Sys::check_break();
      t = binary(ops[i], t, operands[i + 1]);
    }
    return t;
  }

  // The left fold of + and - over the operands, in one call.
  Term sum(const std::vector<K>& ops, const std::vector<Term>& operands) {
    std::vector<bool> minus;
    minus.reserve(ops.size());
    for (K op : ops) minus.push_back(op == K::MINUS);
    return a_.mk_sum(operands, minus);
  }

  // The right fold of ++ over the operands when every one is a bit vector
  // of known width; none otherwise, and the fold reports the fault.
  std::optional<Term> concs(const std::vector<Term>& operands) {
    std::vector<std::pair<long, Term>> l;
    l.reserve(operands.size());
    for (const Term& t : operands) {
      std::optional<long> w = a_.width_of(t);
      if (!w || *w < 0) return std::nullopt;
      l.emplace_back(*w, t);
    }
    return a_.mk_concl(l);
  }

  Term binary(K op, const Term& x, const Term& y) {
    switch (op) {
      case K::APPLY:
        return a_.mk_apply(x, y);
      case K::UNION:
        return a_.mk_ite(x, a_.mk_full(), y);
      case K::INTER:
        return a_.mk_ite(x, y, a_.mk_empty());
      case K::PLUS:
        return a_.mk_add(x, y);
      case K::MINUS:
        return a_.mk_sub(x, y);
      case K::TIMES:
        return a_.mk_mult(x, y);
      case K::LISTCONS:
        return a_.mk_inj(1, a_.mk_cons(x, y));
      case K::BVCONC:
        return conc(x, y);
      default:
        throw ParseError();
    }
  }

  [[noreturn]] void not_a_bitvector(const Term& t) {
    throw InvalidArgument(a_.to_string(t) + " not a bitvector.");
  }

  Term conc(const Term& x, const Term& y) {
    std::optional<long> wx = a_.width_of(x), wy = a_.width_of(y);
    if (!wx) not_a_bitvector(x);
    if (!wy) not_a_bitvector(y);
    if (*wx < 0) throw InvalidArgument("Negative length of " + a_.to_string(x));
    if (*wy < 0) throw InvalidArgument("Negative length of " + a_.to_string(y));
    return a_.mk_conc(*wx, *wy, x, y);
  }

  Term extract(const Term& t, long i, long j) {
    std::optional<long> w = a_.width_of(t);
    if (!w) not_a_bitvector(t);
    if (*w < 0) throw InvalidArgument("Negative length of " + a_.to_string(t));
    if (!(0 <= i && i <= j && j < *w))
      throw InvalidArgument("Invalid extraction from " + a_.to_string(t));
    return a_.mk_sub(*w, i, j, t);
  }

  // The postfix brackets, applied left to right to the term before them.
  Step<Term> postfix(std::optional<Term> first) {
    // No co_await inside a conditional expression: the compiler mistakes
    // the lifetime of its operands.
    std::optional<Term> t0 = std::move(first);
    if (!t0) {
      // Without a prefix operator the primary term needs no step between.
      if (peek().kind == K::MINUS || peek().kind == K::LAMBDA)
        t0 = co_await prefix();
      else
        t0 = co_await primary();
    }
    Term t = std::move(*t0);
    while (accept(K::LBRA)) {
      if (peek().kind == K::INTCONST && peek2().kind == K::COLON) {
        long i = int_();
        take();
        long j = int_();
        expect(K::RBRA);
        t = extract(t, i, j);
        continue;
      }
      Term i = co_await term();
      if (accept(K::ASSIGN)) {
        Term x = co_await term();
        expect(K::RBRA);
        t = a_.mk_update(t, i, x);
      } else {
        expect(K::RBRA);
        t = a_.mk_select(t, i);
      }
    }
    co_return t;
  }

  // Prefix "-" and lambda, then a primary term.
  Step<Term> prefix() {
    long minuses = 0;
    while (accept(K::MINUS)) ++minuses;
    std::optional<Term> t0;
    if (peek().kind == K::LAMBDA)
      t0 = co_await lambda();
    else
      t0 = co_await primary();
    Term t = std::move(*t0);
    for (; minuses > 0; --minuses) t = a_.mk_neg(t);
    co_return t;
  }

  Step<Term> lambda() {
    Nest nest(*this);
    take();
    std::vector<Name> xs = identlist();  // last-written first
    expect(K::COLON);
    Term t = co_await prefix();
    for (const Name& x : xs) t = a_.abstract(x, t);
    co_return t;
  }

  // "(" term ")" for the operators that take their arguments so.
  Step<Term> arg() {
    expect(K::LPAR);
    Term t = co_await term();
    expect(K::RPAR);
    co_return t;
  }
  // "[" INTCONST "]" "(" term ")".
  Step<std::pair<long, Term>> indexed_arg() {
    expect(K::LBRA);
    long i = int_();
    expect(K::RBRA);
    Term t = co_await arg();
    co_return std::make_pair(i, std::move(t));
  }
  Step<std::pair<Term, Term>> arg2() {
    expect(K::LPAR);
    Term x = co_await term();
    expect(K::COMMA);
    Term y = co_await term();
    expect(K::RPAR);
    co_return std::make_pair(std::move(x), std::move(y));
  }

  // A primary term; the cases that nest are steps, the others plain.
  // A primary term that nests nothing, read at once: nullopt, and nothing
  // read, for the others. Most operands are such leaves, and reading them
  // without a step of their own saves a heap frame each.
  std::optional<Term> leaf() {
    switch (peek().kind) {
      case K::IDENT: {
        if (peek2().kind == K::LPAR) return std::nullopt;
        Name x = ident();
        if (accept(K::LCUR)) {
          Var::Cnstrnt c = cnstrnt();
          expect(K::RCUR);
          return a_.mk_var(x, c);
        }
        return var(x);
      }
      case K::INTCONST:
      case K::RATCONST:
        return num(take().rat);
      case K::BVCONST:
        return a_.mk_bvconst(take().text);
      case K::TRUE:
        take();
        return a_.mk_one(1);
      case K::FALSE:
        take();
        return a_.mk_zero(1);
      case K::NIL:
        take();
        return a_.mk_inj(0, a_.mk_eps());
      case K::S:
      case K::K:
      case K::I:
      case K::C: {
        K k = take().kind;
        return a_.mk_combinator(k == K::S ? 'S' : k == K::K ? 'K' : k == K::I ? 'I' : 'C');
      }
      case K::EMPTY:
        take();
        return a_.mk_empty();
      case K::FULL:
        take();
        return a_.mk_full();
      default:
        return std::nullopt;
    }
  }

  Step<Term> primary() {
    if (std::optional<Term> l = leaf()) co_return std::move(*l);
    switch (peek().kind) {
      case K::LPAR:
        co_return co_await arg();
      case K::IDENT:  // an application: leaf() took the other names
        co_return co_await app();
      case K::CREATE: {
        take();
        Term a = co_await arg();
        co_return a_.mk_create(a);
      }
      case K::CONC: {
        take();
        expect(K::LBRA);
        long n = int_();
        expect(K::COMMA);
        long m = int_();
        expect(K::RBRA);
        auto [x, y] = co_await arg2();
        co_return a_.mk_conc(n, m, x, y);
      }
      case K::CONS: {
        take();
        auto [x, y] = co_await arg2();
        co_return a_.mk_cons(x, y);
      }
      case K::CAR: {
        take();
        Term a = co_await arg();
        co_return a_.mk_car(a);
      }
      case K::CDR: {
        take();
        Term a = co_await arg();
        co_return a_.mk_cdr(a);
      }
      case K::INL: {
        take();
        Term a = co_await arg();
        co_return a_.mk_inl(a);
      }
      case K::INR: {
        take();
        Term a = co_await arg();
        co_return a_.mk_inr(a);
      }
      case K::OUTL: {
        take();
        Term a = co_await arg();
        co_return a_.mk_outl(a);
      }
      case K::OUTR: {
        take();
        Term a = co_await arg();
        co_return a_.mk_outr(a);
      }
      case K::INJ: {
        take();
        auto [i, x] = co_await indexed_arg();
        co_return a_.mk_inj(i, x);
      }
      case K::OUT: {
        take();
        auto [i, x] = co_await indexed_arg();
        co_return a_.mk_out(i, x);
      }
      case K::HEAD: {
        take();
        Term a = co_await arg();
        co_return a_.mk_car(a_.mk_out(1, a));
      }
      case K::TAIL: {
        take();
        Term a = co_await arg();
        co_return a_.mk_cdr(a_.mk_out(1, a));
      }
      default:
        throw ParseError();
    }
  }

  // A name as a variable, resolved now: its term definition, else the
  // variable with its declared constraint, else the unconstrained variable.
  Term var(Name x) {
    if (std::optional<Term> t = a_.term_def(x)) return *t;
    if (std::optional<Var::Cnstrnt> c = a_.type_of(x)) return a_.mk_var(x, *c);
    return a_.mk_var(x, Var::Cnstrnt::mk_unconstrained());
  }

  Term num(const Mpa::Q& q) {
    Trace::msg("parser", "Rational", Mpa::Q::pp, q);
    return a_.mk_num(q);
  }

  // f "(" termlist ")", the arguments in the order written.
  Step<Term> app() {
    Nest nest(*this);
    Name f = ident();
    expect(K::LPAR);
    std::vector<Term> args;
    if (!accept(K::RPAR)) {
      args.push_back(co_await term());
      while (accept(K::COMMA)) args.push_back(co_await term());
      expect(K::RPAR);
    }
    co_return a_.mk_app(f, args);
  }

  // Atoms.

  static bool is_relation(K k) {
    switch (k) {
      case K::EQUAL:
      case K::DISEQ:
      case K::LESS:
      case K::GREATER:
      case K::LESSOREQUAL:
      case K::GREATEROREQUAL:
      case K::SUBSET:
        return true;
      default:
        return false;
    }
  }

  Step<Atom> atom() {
    if (accept(K::TT)) co_return a_.mk_true();
    if (accept(K::FF)) co_return a_.mk_false();
    Term x = co_await term();
    K rel = peek().kind;
    if (!is_relation(rel)) throw ParseError();
    take();
    Term y = co_await term();
    co_return relation(rel, x, y);
  }

  Atom relation(K rel, const Term& x, const Term& y) {
    switch (rel) {
      case K::EQUAL:
        return a_.mk_equal(x, y);
      case K::DISEQ:
        return a_.mk_diseq(x, y);
      case K::LESS:
        return a_.mk_pos(a_.mk_sub(y, x));
      case K::GREATER:
        return a_.mk_pos(a_.mk_sub(x, y));
      case K::LESSOREQUAL:
        return a_.mk_nonneg(a_.mk_sub(y, x));
      case K::GREATEROREQUAL:
        return a_.mk_nonneg(a_.mk_sub(x, y));
      default:  // SUBSET
        return a_.mk_equal(a_.mk_ite(x, y, a_.mk_empty()), x);
    }
  }

  // The atoms of an atomlist in the order written.
  Step<std::vector<Atom>> atoms_as_written() {
    std::vector<Atom> l;
    if (peek().kind == K::DOT) co_return l;
    l.push_back(co_await atom());
    while (accept(K::COMMA)) l.push_back(co_await atom());
    co_return l;
  }

  // Propositions.

  Step<Prop> prop() {
    Nest nest(*this);
    std::vector<Prop> operands;
    operands.push_back(co_await prop2());
    std::vector<K> ops;
    for (K k = peek().kind; k == K::DISJ || k == K::XOR || k == K::IMPL; k = peek().kind) {
      ops.push_back(take().kind);
      operands.push_back(co_await prop2());
    }
    Prop p = operands.back();
    for (size_t i = ops.size(); i-- > 0;) {
      Sys::check_break();
      const Prop& q = operands[i];
      switch (ops[i]) {
        case K::DISJ:
          p = a_.prop_disj({q, p});
          break;
        case K::XOR:
          p = a_.prop_neg(a_.prop_iff(q, p));
          break;
        default:  // IMPL
          p = a_.prop_disj({a_.prop_neg(q), p});
      }
    }
    co_return p;
  }

  Step<Prop> prop2() {
    Prop p = co_await prop3();
    for (K k = peek().kind; k == K::CONJ || k == K::BIIMPL; k = peek().kind) {
      take();
      Prop q = co_await prop3();
      p = k == K::CONJ ? a_.prop_conj({p, q}) : a_.prop_iff(p, q);
    }
    co_return p;
  }

  // Whether a token after an identifier continues a term.
  static bool continues_term(K k) {
    return k == K::LPAR || k == K::LCUR || k == K::LBRA || level_of(k) != 0 || is_relation(k);
  }

  Step<Prop> prop3() {
    long negations = 0;
    while (accept(K::NEG)) ++negations;
    Prop p = co_await literal();
    for (; negations > 0; --negations) p = a_.prop_neg(p);
    co_return p;
  }

  Step<Prop> literal() {
    switch (peek().kind) {
      case K::LBRA: {
        take();
        Prop p = co_await prop();
        expect(K::RBRA);
        co_return p;
      }
      case K::IF: {
        take();
        Prop c = co_await prop();
        expect(K::THEN);
        Prop p = co_await prop();
        expect(K::ELSE);
        Prop q = co_await prop();
        expect(K::END);
        co_return a_.prop_ite(c, p, q);
      }
      case K::IDENT:
        if (!continues_term(peek2().kind)) {
          // A name as a proposition: its definition, else the variable.
          Name x = ident();
          if (std::optional<Prop> p = a_.prop_def(x)) co_return *p;
          co_return a_.prop_var(x);
        }
        break;
      default:
        break;
    }
    Atom a = co_await atom();
    co_return a_.prop_poslit(a);
  }

  // Commands.

  std::optional<Name> optname() {
    if (!accept(K::KLAMMERAFFE)) return std::nullopt;
    return ident();
  }

  Th th() { return Th::of_string(expect(K::IDENT).text); }

  ThSel thsel() {
    std::string s = expect(K::IDENT).text;
    try {
      return ThSel{Th::of_string(s)};
    } catch (const InvalidArgument&) {
      if (s == "v") return ThSel{std::nullopt};
      throw;
    }
  }

  // The level names, last-written first.
  std::vector<std::string> levels() {
    std::vector<std::string> l{expect(K::IDENT).text};
    while (accept(K::COMMA)) l.push_back(expect(K::IDENT).text);
    return {l.rbegin(), l.rend()};
  }

  std::string value() {
    switch (peek().kind) {
      case K::IDENT:
        return take().text;
      case K::TRUE:
        take();
        return "true";
      case K::FALSE:
        take();
        return "false";
      default:
        throw ParseError();
    }
  }

  // Reads the "." that ends the command; the command may then run.
  void dot() {
    expect(K::DOT);
    in_command_ = false;
  }

  // The command name that help asks for after a token, if any.
  static const char* help_name(K k) {
    switch (k) {
      // clang-format off
      case K::CAN: return "can";         case K::HELP: return "help";
      case K::SIMPLIFY: return "simplify"; case K::ASSERT: return "assert";
      case K::DEF: return "def";         case K::PROP: return "prop";
      case K::SIG: return "sig";         case K::RESET: return "reset";
      case K::SAVE: return "save";       case K::RESTORE: return "restore";
      case K::REMOVE: return "remove";   case K::FORGET: return "forget";
      case K::VALID: return "valid";     case K::UNSAT: return "unsat";
      case K::EXIT: return "exit";       case K::DROP: return "drop";
      case K::SYMTAB: return "symtab";   case K::CTXT: return "ctxt";
      case K::SIGMA: return "sigma";     case K::SHOW: return "show";
      case K::FIND: return "find";       case K::INV: return "inv";
      case K::DOM: return "dom";         case K::DISEQ: return "diseq";
      case K::SPLIT: return "split";     case K::SOLVE: return "solve";
      case K::TRACE: return "trace";     case K::UNTRACE: return "untrace";
      case K::SAT: return "sat";         case K::MODEL: return "model";
      case K::CHECK: return "check";     case K::ECHO: return "echo";
      case K::GET: return "get";         case K::SUP: return "sup";
      case K::INF: return "inf";         case K::UNDO: return "undo";
      case K::LOAD: return "load";       case K::CMP: return "cmp";
      case K::USE: return "use";         case K::ASSIGN: return "set";
      // clang-format on
      default:
        return nullptr;
    }
  }

  void help() {
    if (peek().kind == K::DOT) {
      dot();
      return a_.do_help(HelpRequest{HelpRequest::Kind::All, ""});
    }
    if (accept(K::LESS)) {
      std::string n = expect(K::IDENT).text;
      expect(K::GREATER);
      dot();
      return a_.do_help(HelpRequest{HelpRequest::Kind::Nonterminal, n});
    }
    const char* name = help_name(peek().kind);
    if (!name) throw ParseError();
    take();
    dot();
    a_.do_help(HelpRequest{HelpRequest::Kind::Command, name});
  }

  // One command and its ".", then the command runs.
  Step<void> command() {
    in_command_ = true;
    switch (peek().kind) {
      case K::ASSERT: {
        take();
        auto n = optname();
        Atom first = co_await atom();
        if (!accept(K::COMMA)) {
          dot();
          co_return a_.do_process1(n, first);
        }
        std::vector<Atom> rest = co_await atoms_as_written();
        dot();
        std::vector<Atom> l{first};
        l.insert(l.end(), rest.rbegin(), rest.rend());
        co_return a_.do_process(n, l);
      }
      case K::VALID:
      case K::UNSAT: {
        bool valid = take().kind == K::VALID;
        auto n = optname();
        std::vector<Atom> l = co_await atoms_as_written();
        dot();
        std::vector<Atom> r(l.rbegin(), l.rend());
        co_return valid ? a_.do_valid(n, r) : a_.do_unsat(n, r);
      }
      case K::CAN:
      case K::SIGMA: {
        bool can = take().kind == K::CAN;
        Term t = co_await term();
        dot();
        co_return can ? a_.do_can(t) : a_.do_sigma(t);
      }
      case K::SIMPLIFY: {
        take();
        Atom x = co_await atom();
        dot();
        co_return a_.do_simplify(x);
      }
      case K::CTXT:
      case K::SPLIT:
      case K::CHECK: {
        K k = take().kind;
        auto n = optname();
        dot();
        if (k == K::CTXT) co_return a_.do_ctxt(n);
        if (k == K::SPLIT) co_return a_.do_split(n);
        co_return a_.do_check_sat(n);
      }
      case K::SHOW: {
        take();
        auto n = optname();
        std::optional<ThSel> s;
        if (peek().kind == K::IDENT) s = thsel();
        dot();
        co_return a_.do_show(n, s);
      }
      case K::FIND: {
        take();
        auto n = optname();
        ThSel s = thsel();
        Term t = co_await term();
        dot();
        co_return a_.do_find(n, s, t);
      }
      case K::INV:
      case K::USE: {
        bool inv = take().kind == K::INV;
        auto n = optname();
        Th i = th();
        Term t = co_await term();
        dot();
        co_return inv ? a_.do_inv(n, i, t) : a_.do_dep(n, i, t);
      }
      case K::DOM:
      case K::DISEQ:
      case K::SUP:
      case K::INF: {
        K k = take().kind;
        auto n = optname();
        Term t = co_await term();
        dot();
        if (k == K::DOM) co_return a_.do_dom(n, t);
        if (k == K::DISEQ) co_return a_.do_diseq(n, t);
        if (k == K::SUP) co_return a_.do_sup(n, t);
        co_return a_.do_inf(n, t);
      }
      case K::SOLVE: {
        take();
        Th i = th();
        Term x = co_await term();
        expect(K::EQUAL);
        Term y = co_await term();
        dot();
        co_return a_.do_solve(i, std::make_pair(x, y));
      }
      case K::MODEL: {
        take();
        auto n = optname();
        dot();
        co_return a_.do_model(n, std::vector<Name>());
      }
      case K::SAT: {
        take();
        auto n = optname();
        Prop p = co_await prop();
        dot();
        co_return a_.do_sat(n, p);
      }
      case K::SAVE: {
        take();
        std::optional<Name> n;
        if (peek().kind == K::IDENT) n = ident();
        dot();
        co_return a_.do_save(n);
      }
      case K::RESTORE:
      case K::REMOVE: {
        bool restore = take().kind == K::RESTORE;
        Name n = ident();
        dot();
        co_return restore ? a_.do_restore(n) : a_.do_remove(n);
      }
      case K::FORGET:
      case K::UNDO:
      case K::RESET: {
        K k = take().kind;
        dot();
        if (k == K::FORGET) co_return a_.do_forget();
        if (k == K::UNDO) co_return a_.do_undo();
        co_return a_.do_reset();
      }
      case K::DEF: {
        take();
        Name n = ident();
        expect(K::ASSIGN);
        Term t = co_await term();
        dot();
        co_return a_.do_def(n, t);
      }
      case K::PROP: {
        take();
        Name n = ident();
        expect(K::ASSIGN);
        Prop p = co_await prop();
        dot();
        co_return a_.do_prop(n, p);
      }
      case K::SIG: {
        take();
        std::vector<Name> l = identlist();
        expect(K::COLON);
        Var::Cnstrnt c = cnstrnt();
        dot();
        co_return a_.do_typ(l, c);
      }
      case K::SYMTAB: {
        take();
        std::optional<Name> n;
        if (peek().kind == K::IDENT) n = ident();
        dot();
        co_return a_.do_symtab(n);
      }
      case K::TRACE: {
        take();
        std::vector<std::string> l = levels();
        dot();
        co_return a_.do_trace(l);
      }
      case K::UNTRACE: {
        take();
        std::optional<std::vector<std::string>> l;
        if (peek().kind == K::IDENT) l = levels();
        dot();
        co_return a_.do_untrace(l);
      }
      case K::GET: {
        take();
        if (peek().kind == K::DOT) {
          dot();
          co_return a_.do_show_vars();
        }
        Parameter p = a_.parameter_of_string(expect(K::IDENT).text);
        dot();
        co_return a_.do_get(p);
      }
      case K::ECHO: {
        take();
        std::string s = expect(K::STRING).text;
        dot();
        Formatter::err_formatter().printf("%s@.", s);
        co_return;
      }
      case K::EXIT:
        take();
        dot();
        throw EndOfFile();
      case K::DROP:
        take();
        dot();
        throw Failure("drop");
      case K::HELP:
        take();
        co_return help();
      case K::IDENT:
        if (peek2().kind == K::ASSIGN) {
          Parameter p = a_.parameter_of_string(take().text);
          take();
          std::string v = value();
          dot();
          co_return a_.do_set(p, v);
        }
        [[fallthrough]];
      default: {
        Term x = co_await term();
        expect(K::CMP);
        Term y = co_await term();
        dot();
        co_return a_.do_cmp(x, y);
      }
    }
  }

  A& a_;
  Lexbuf& lb_;
  std::optional<Token> cur_, next_;
  long depth_ = 0;
  bool in_command_ = false;
};

}  // namespace kav
