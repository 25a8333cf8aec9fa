#!/usr/bin/env python3
"""Random sessions that mix theories, run through kav at the prompt
(commands on standard input) in both proof modes and judged by z3.

The fragment. Every script uses linear arithmetic and uninterpreted
functions, and at least one of bit vectors, propositional sets, arrays and
tuples, so that facts must pass between theories through shared variables
and the congruence closure: f(x + 1) = y beside f(x) <> f(y) with x = y
derived by arithmetic, bit vectors inside uninterpreted functions and
equalities, sets as arguments and results of functions, arrays read and
written at arithmetic indices, pairs of arithmetic values. A script holds
assert, valid, unsat and sat commands; sat asks about Boolean combinations
of atoms of every theory in the script and of propositional variables.

Every variable and function symbol has one sort for the whole script, the
one z3 declares for it:
  x, y, z             Real
  i, j                Real, and integers (is_int) in one script of three,
                      where kav reads "sig i, j : int."
  bx, by, bz          bit vectors of the widths of the script's sig
  sa, sb, sc          propositional sets, bit vectors of n bits
  a, b                arrays (Array Real Real), never compared as arrays:
                      kav's arrays are not extensional and z3's are
  pa, pb              pairs: the datatype Pair with constructor cons and
                      selectors car and cdr over Real, which is what kav's
                      tuple solver assumes of a term under car and cdr
  f, g                Real -> Real, Real Real -> Real
  hb, vb              bit vectors of the script's width W -> Real, and
                      Real -> bit vectors of width W
  fs, sg              sets -> Real, Real -> sets
  pf                  Pair -> Real
  p, q, r             Bool (propositional variables of sat)
A set is a bit vector of n bits, one bit an element: union is bvor, inter
bvand, empty 0, full all ones. A problem whose set terms take d distinct
values in some Boolean algebra has a model in which each value differs
from the others at some bit, and one more bit keeps the universe from being
empty; so n is one more than the number of atoms of a query plus the pairs
of applications of fs, at least 8 (as in the set oracle).

The judgment, against the atoms that kav's context holds (the asserts
answered :ok):
  assert  ":ok sN"      the context and the new atoms are satisfiable;
          ":valid J"    the context entails the new atoms, and so does J;
          ":unsat J"    the context and the new atoms are unsatisfiable,
                        and so is J (J is printed in proof mode dep only);
  valid   ":true"       the context entails each atom;
  unsat   ":true"       the context and the atoms are unsatisfiable;
          ":false"      the context and the atoms are satisfiable;
  sat     ":unsat"      the context and the formula are unsatisfiable;
          ":sat sN\\n:model M"  the context and the model's literals are
                        satisfiable, and together with the model's valuation
                        they entail the formula.
":ok" of assert and ":false" of unsat are judged only where kav's
processing is complete: not over integers or arrays, where it does not
branch (see "What kav does not do" in the README). Nor are disequalities of
bit vectors split on their bits: a refutation by z3 of a script with bit
vectors is counted as "finite domain", and not as a disagreement, when the
atoms other than disequalities are satisfiable and each disequality is
satisfiable together with them. ":false" of valid is not judged, and sat
may answer ":incomplete" over integers and arrays only. The verdicts of
the two proof modes must be the same.

Usage: mix_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/mix_oracle.py build/release/shell/kav --seed 7 --count 2000
"""
import os
import re
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402
import bv_oracle  # noqa: E402
import pset_oracle  # noqa: E402
from assert_oracle import RELS, smt_num, tokens  # noqa: E402
from sat_oracle import PVARS, ArrayParser, formula, model_atoms  # noqa: E402

REALS = ["x", "y", "z"]
INTS = ["i", "j"]
BVS = ["bx", "by", "bz"]
SETS = ["sa", "sb", "sc"]
ARRAYS = ["a", "b"]
PAIRS = ["pa", "pb"]
THEORIES = ["bv", "pset", "arr", "pair"]


def num(q):
    q = Fraction(q)
    return (str(q.numerator) if q.denominator == 1 else f"{q.numerator}/{q.denominator}"), smt_num(q)


def app(f, args):
    return f"{f}(" + ", ".join(k for k, _ in args) + ")", f"(f_{f} " + " ".join(s for _, s in args) + ")"


class Gen:
    """Random terms and atoms of the script's theories, each as a pair
    (kav text, SMT-LIB text)."""

    def __init__(self, rnd, theories, widths, width):
        self.r = rnd
        self.theories = theories
        self.width = width  # of the arguments of hb and the results of vb
        self.bv = bv_oracle.Gen(rnd, widths)
        self.sets = pset_oracle.Gen(rnd, SETS)
        # Applications made so far: taken again often, so that atoms meet.
        self.pool = []

    def var(self):
        x = self.r.choice(REALS + INTS)
        return x, "v_" + x

    def bv_term(self, n, depth=1):
        t = self.bv.term(n, depth)
        return bv_oracle.kav_term(t), bv_oracle.smt_term(t)

    def set_term(self, depth=1):
        r = self.r
        if r.random() < 0.2:
            return app("sg", [self.arith(0)])
        if depth > 0 and r.random() < 0.3:
            a, b = self.set_term(depth - 1), self.set_term(depth - 1)
            if r.random() < 0.5:
                return f"({a[0]} union {b[0]})", f"(bvor {a[1]} {b[1]})"
            return f"({a[0]} inter {b[0]})", f"(bvand {a[1]} {b[1]})"
        return self.sets.term(depth)

    def pair_term(self, depth=1):
        r = self.r
        if depth > 0 and r.random() < 0.4:
            a, b = self.arith(depth - 1), self.arith(depth - 1)
            return f"cons({a[0]}, {b[0]})", f"(cons {a[1]} {b[1]})"
        x = r.choice(PAIRS)
        return x, "v_" + x

    def array_term(self, depth=1):
        r = self.r
        x = r.choice(ARRAYS)
        a = (x, "v_" + x)
        for _ in range(r.choice([0, 0, 1, 1, 2]) if depth > 0 else 0):
            i, v = self.arith(0), self.arith(0)
            a = f"{a[0]}[{i[0]} := {v[0]}]", f"(store {a[1]} {i[1]} {v[1]})"
        return a

    def leaf(self, depth):
        """A variable, a numeral, or an application of some theory's symbol
        whose value is a real."""
        r = self.r
        if depth <= 0 or r.random() < 0.3:
            return self.var() if r.random() < 0.85 else num(r.randint(-1, 2))
        if self.pool and r.random() < 0.5:
            return r.choice(self.pool)
        t = self.application(depth)
        self.pool.append(t)
        return t

    def application(self, depth):
        r = self.r
        kinds = ["f", "f", "g"] + [t for t in self.theories for _ in range(2)]
        k = r.choice(kinds)
        if k == "f":
            return app("f", [self.arith(depth - 1)])
        if k == "g":
            return app("g", [self.arith(depth - 1), self.arith(depth - 1)])
        if k == "bv":
            return app("hb", [self.bv_term(self.width, depth - 1)])
        if k == "pset":
            return app("fs", [self.set_term(depth - 1)])
        if k == "pair":
            if r.random() < 0.3:
                return app("pf", [self.pair_term(depth - 1)])
            p = self.pair_term(depth - 1)
            sel = r.choice(["car", "cdr"])
            return f"{sel}({p[0]})", f"({sel} {p[1]})"
        a, i = self.array_term(depth - 1), self.arith(depth - 1)
        return f"({a[0]})[{i[0]}]", f"(select {a[1]} {i[1]})"

    def arith(self, depth=1):
        """A linear combination of leaves, with an optional constant."""
        r = self.r
        parts = []
        for _ in range(r.choice([1, 1, 1, 2, 2, 3])):
            c = Fraction(r.choice([-2, -1, 1, 1, 1, 1, 2]), r.choice([1, 1, 1, 2]))
            t = self.leaf(depth)
            if c == 1:
                parts.append(t)
            else:
                n = num(c)
                parts.append((f"({n[0]} * {t[0]})", f"(* {n[1]} {t[1]})"))
        if r.random() < 0.4:
            parts.append(num(r.randint(-1, 2)))
        if len(parts) == 1:
            return parts[0]
        return "(" + " + ".join(k for k, _ in parts) + ")", "(+ " + " ".join(s for _, s in parts) + ")"

    def relation(self, rel, a, b):
        smt = f"({RELS[rel]} {a[1]} {b[1]})"
        return f"{a[0]} {rel} {b[0]}", smt

    def arith_atom(self):
        r = self.r
        k = r.random()
        if k < 0.3:
            # Between applications, for congruence.
            return self.relation(r.choice(["=", "=", "<>"]), self.leaf(2), self.leaf(2))
        if k < 0.5:
            # Between variables and small sums: equalities that arithmetic derives.
            a, b = self.var(), self.var()
            c = num(r.randint(-1, 1))
            b = b if r.random() < 0.5 else (f"({b[0]} + {c[0]})", f"(+ {b[1]} {c[1]})")
            return self.relation(r.choice(["=", "<>", "<=", ">=", "<", ">"]), a, b)
        if k < 0.7:
            # A variable naming an application, as definitions do.
            return self.relation("=", self.var(), self.leaf(2))
        rel = r.choice(["=", "=", "<>", "<", "<=", ">", ">="])
        return self.relation(rel, self.arith(1), self.arith(1) if r.random() < 0.6 else num(r.randint(-2, 3)))

    def bv_atom(self):
        r = self.r
        k = r.random()
        if k < 0.4:
            a = self.bv.atom()
            return bv_oracle.kav_atom(a), bv_oracle.smt_atom(a)
        if k < 0.5:
            # A vector defined by pieces of others: solved forms with fresh
            # vectors, whose extractions then meet hb.
            x = r.choice(BVS)
            n = self.bv.widths[x]
            a = ("=", ("var", x, n), self.bv.term(n, 2))
            return bv_oracle.kav_atom(a), bv_oracle.smt_atom(a)
        rel = r.choice(["=", "=", "<>"])
        a = app("vb", [self.arith(1)])
        b = app("vb", [self.arith(1)]) if k < 0.6 else self.bv_term(self.width, r.randint(0, 2))
        if rel == "=":
            return f"{a[0]} = {b[0]}", f"(= {a[1]} {b[1]})"
        return f"{a[0]} <> {b[0]}", f"(not (= {a[1]} {b[1]}))"

    def set_atom(self):
        r = self.r
        k = r.random()
        if k < 0.35:
            return self.sets.atom()
        if k < 0.5:
            # Two sets that cover the universe or are disjoint: their solved
            # forms hold fresh sets.
            a, b = r.sample(SETS, 2)
            if r.random() < 0.5:
                return f"{a} union {b} = full", f"(= (bvor s_{a} s_{b}) full)"
            return f"{a} inter {b} = empty", f"(= (bvand s_{a} s_{b}) empty)"
        if k < 0.6:
            x = r.choice(SETS)
            return self.relation("=", (x, "s_" + x), self.set_term(1))
        a, b = self.set_term(r.choice([0, 1, 2])), self.set_term(r.choice([0, 1, 2]))
        rel = r.choice(["=", "=", "<>", "sub"])
        if rel == "sub":
            return f"{a[0]} sub {b[0]}", f"(= (bvand {a[1]} {b[1]}) {a[1]})"
        return self.relation(rel, a, b)

    def pair_atom(self):
        r = self.r
        return self.relation(r.choice(["=", "=", "<>"]), self.pair_term(1), self.pair_term(1))

    def atom(self):
        k = self.r.choice(["arith", "arith"] + self.theories)
        if k == "bv":
            return self.bv_atom()
        if k == "pset":
            return self.set_atom()
        if k == "pair":
            return self.pair_atom()
        # Arrays are read inside arithmetic atoms.
        return self.arith_atom()


# ---- Printed atoms read back as SMT-LIB ------------------------------------

TOKEN = re.compile(r"\s*(0b[01]*|\[\d+:\d+\]|\{bitvector\[\d+\]\}|:=|<>|\+\+|>=0|>0|[-]?\d+/\d+|[-]?\d+"
                   r"|[A-Za-z_][A-Za-z0-9_!']*|\{real\}|\{int\}|[{}(),+*=\[\];])")


class MixParser(ArrayParser):
    """Reads printed atoms of every theory of the fragment: arithmetic and
    applications (JstParser), array reads and writes (ArrayParser), and bit
    vectors, sets and pairs here. A name that is none of the script's is
    an error: its sort is unknown."""

    def __init__(self, s):
        self.t, self.i = tokens(" ".join(s.split()), TOKEN), 0

    def expr(self):
        # ++ joins bit vectors only, so it never meets + unbracketed; it
        # associates to the right, and its left operand is the low part.
        parts = [super().expr()]
        while self.peek() == "++":
            self.take()
            parts.append(super().expr())
        e = parts[-1]
        for p in reversed(parts[:-1]):
            e = f"(concat {e} {p})"
        return e

    def args(self, n):
        self.take("(")
        out = [self.expr()]
        for _ in range(n - 1):
            self.take(",")
            out.append(self.expr())
        self.take(")")
        return out

    def factor(self):
        tok = self.peek()
        if tok is not None and tok.startswith("0b"):
            self.take()
            e = bv_oracle.smt_const(tok[2:])
        elif tok in ("empty", "full"):
            self.take()
            e = tok
        elif tok in SETS:
            self.take()
            e = "s_" + tok
        elif tok in ("cons", "car", "cdr", "ite") and self.t[self.i + 1:self.i + 2] == ["("]:
            self.take()
            if tok == "cons":
                e = "(cons {} {})".format(*self.args(2))
            elif tok == "ite":
                x, p, n = self.args(3)
                e = f"(bvor (bvand {x} {p}) (bvand (bvnot {x}) {n}))"
            else:
                e = f"({tok} {self.args(1)[0]})"
        else:
            if tok is not None and re.fullmatch(r"[A-Za-z_]\w*", tok) and tok not in KNOWN:
                raise ValueError(f"unknown name {tok!r} in {self.t}")
            e = super().factor()
            if self.peek() and self.peek().startswith("{bitvector"):
                self.take()
        while self.peek() and re.fullmatch(r"\[\d+:\d+\]", self.peek()):
            i, j = self.take()[1:-1].split(":")
            e = f"((_ extract {j} {i}) {e})"
        return e


KNOWN = set(REALS + INTS + BVS + ARRAYS + PAIRS + ["f", "g", "hb", "vb", "fs", "sg", "pf"])


# ---- Judging ---------------------------------------------------------------

z3 = pset_oracle.Z3("ALL")


class Script:
    """The sorts of one script and its z3 queries."""

    def __init__(self, rnd):
        self.theories = sorted(rnd.sample(THEORIES, rnd.choice([1, 1, 2, 2, 3, 4])))
        self.ints = rnd.random() < 1 / 3
        self.widths = {x: rnd.randint(1, 5) for x in BVS} if "bv" in self.theories else {}
        self.width = rnd.choice(sorted(set(self.widths.values()))) if self.widths else 1
        self.gen = Gen(rnd, self.theories, self.widths, self.width)

    def header(self):
        text = "sig " + ", ".join(INTS) + " : int.\n" if self.ints else ""
        text += "".join(f"sig {x} : bitvector[{n}].\n" for x, n in sorted(self.widths.items()))
        return text

    def features(self, smt):
        """Which parts of the fragment where kav is incomplete an atom uses."""
        names = set(re.findall(r"[A-Za-z_][\w!]*", smt))
        out = set()
        if self.ints and names & {"v_" + x for x in INTS}:
            out.add("int")
        if names & {"select", "store"}:
            out.add("arr")
        if names & ({"v_" + x for x in BVS} | {"f_hb", "f_vb", "concat", "extract"}) or "#b" in smt:
            out.add("bv")
        return out

    def check(self, lines):
        query = " ".join(lines)
        calls = query.count("(f_fs ")
        n = max(8, 1 + query.count("(= ") + query.count("(distinct ") + calls * (calls - 1) // 2)
        s = f"(_ BitVec {n})"
        bw = f"(_ BitVec {self.width})"
        script = ["(declare-datatypes ((Pair 0)) (((cons (car Real) (cdr Real)))))"]
        script += [f"(declare-fun v_{x} () Real)" for x in REALS + INTS]
        script += [f"(assert (is_int v_{x}))" for x in INTS if self.ints]
        script += [f"(declare-fun v_{x} () (_ BitVec {w}))" for x, w in sorted(self.widths.items())]
        script += [f"(declare-fun s_{x} () {s})" for x in SETS]
        script += [f"(define-fun empty () {s} (_ bv0 {n}))", f"(define-fun full () {s} (bvnot empty))"]
        script += [f"(declare-fun v_{x} () (Array Real Real))" for x in ARRAYS]
        script += [f"(declare-fun v_{x} () Pair)" for x in PAIRS]
        script += ["(declare-fun f_f (Real) Real)", "(declare-fun f_g (Real Real) Real)",
                   f"(declare-fun f_hb ({bw}) Real)", f"(declare-fun f_vb (Real) {bw})",
                   f"(declare-fun f_fs ({s}) Real)", f"(declare-fun f_sg (Real) {s})",
                   "(declare-fun f_pf (Pair) Real)"]
        script += [f"(declare-fun b_{p} () Bool)" for p in PVARS]
        script += [f"(assert {a})" for a in lines]
        return z3.ask(script)

    def finite_domain(self, atoms):
        """True when z3's refutation of atoms may rest on the finite number
        of bit vectors of a width: the script has bit vectors, the atoms
        other than disequalities are satisfiable, and so is each disequality
        together with them."""
        if not self.widths:
            return False
        diseqs = [a for a in atoms if a.startswith("(distinct ") or a.startswith("(not (= ")]
        rest = [a for a in atoms if a not in diseqs]
        return self.check(rest) == "sat" and all(self.check(rest + [d]) == "sat" for d in diseqs)


def script(rnd):
    """The commands of one session: (command, [(kav, SMT-LIB)]) pairs, the
    atoms of an atom list or the one formula of sat."""
    s = Script(rnd)
    gen = s.gen
    commands = []
    for _ in range(rnd.randint(4, 12)):
        k = rnd.random()
        if k < 0.45:
            commands.append(("assert", [gen.atom() for _ in range(rnd.choice([1, 1, 1, 2]))]))
        elif k < 0.58:
            commands.append(("valid", [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        elif k < 0.72:
            commands.append(("unsat", [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        else:
            parts = [formula(gen, rnd, rnd.randint(0, 2), lambda g, _: g.atom()) for _ in range(rnd.randint(1, 4))]
            commands.append(("sat", [(" & ".join(k for k, _ in parts),
                                      "(and true " + " ".join(s for _, s in parts) + ")")]))
    return s, commands


def verdict(reply):
    return reply.split()[0] if reply.split() else ""


def run(kav, s, commands, mode):
    text = s.header() + "".join(f"{c} " + ", ".join(k for k, _ in atoms) + ".\n" for c, atoms in commands)
    p = subprocess.run([kav, "-prompt", "PROMPT", "-proofmode", mode], input=text, capture_output=True,
                       text=True, timeout=120)
    return text, p, p.stdout.split("\nPROMPT ")[1 + s.header().count("\n"):-1]


def judge(s, commands, replies, mode, tally):
    problems = []
    context = []
    dep = mode == "dep"

    def check(lines, want, what, lenient=False):
        v = s.check(lines)
        if v not in ("sat", "unsat"):
            tally["z3 undecided"] = tally.get("z3 undecided", 0) + 1
        elif v != want:
            if lenient and s.finite_domain(lines):
                tally["finite domain"] = tally.get("finite domain", 0) + 1
            else:
                problems.append(what)

    def complete(lines):
        return not any(s.features(a) & {"int", "arr"} for a in lines)

    for k, ((c, atoms), reply) in enumerate(zip(commands, replies)):
        new = [a for _, a in atoms]
        both = "(and " + " ".join(new) + ")"
        key = f"{c} {verdict(reply)}"
        tally[key] = tally.get(key, 0) + 1
        where = f"command {k + 1} ({c}), reply {verdict(reply)}"
        try:
            if c == "assert" and reply.startswith(":ok s"):
                if complete(context + new):
                    check(context + new, "sat", f"{where}: z3 finds no model", lenient=True)
                context += new
            elif c == "assert" and reply.startswith(":valid"):
                check(context + [f"(not {both})"], "unsat", f"{where}: not entailed")
                if dep:
                    j = MixParser(reply[len(":valid"):]).atoms()
                    check(j + [f"(not {both})"], "unsat", f"{where}: the justification does not entail it")
            elif c == "assert" and reply.startswith(":unsat"):
                check(context + new, "unsat", f"{where}: z3 finds a model")
                if dep:
                    check(MixParser(reply[len(":unsat"):]).atoms(), "unsat",
                          f"{where}: the justification is satisfiable")
            elif c == "valid" and reply in (":true", ":false"):
                if reply == ":true":
                    for a in new:
                        check(context + [f"(not {a})"], "unsat", f"{where}: not entailed")
            elif c == "unsat" and reply in (":true", ":false"):
                if reply == ":true":
                    check(context + new, "unsat", f"{where}: z3 finds a model")
                elif complete(context + new):
                    check(context + new, "sat", f"{where}: z3 finds no model", lenient=True)
            elif c == "sat" and reply == ":unsat":
                check(context + new, "unsat", f"{where}: z3 finds a model")
            elif c == "sat" and reply == ":incomplete" and not complete(context + new):
                pass
            elif c == "sat" and (m := re.match(r":sat s\d+\n:model (.*)", reply, re.S)):
                valuation, literals = model_atoms(m.group(1), MixParser)
                check(context + literals, "sat", f"{where}: the model's literals contradict the context",
                      lenient=True)
                check(context + literals + valuation + [f"(not {new[0]})"], "unsat",
                      f"{where}: the model does not make the formula true")
            else:
                problems.append(f"{where}: unexpected reply {reply!r}")
        except ValueError as e:
            problems.append(f"{where}: {e}")
    return problems


def run_one(kav, rnd, index, tally):
    s, commands = script(rnd)
    verdicts = {}
    ok = True
    for mode in ("dep", "no"):
        text, p, replies = run(kav, s, commands, mode)
        problems = []
        if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
            problems.append(f"status {p.returncode}, stderr {p.stderr.strip()!r}")
        if len(replies) != len(commands):
            problems.append(f"{len(replies)} replies to {len(commands)} commands")
        problems += judge(s, commands, replies, mode, tally)
        verdicts[mode] = [verdict(r) for r in replies]
        if mode == "no" and verdicts["no"] != verdicts["dep"]:
            problems.append(f"verdicts differ between the proof modes: {verdicts['dep']} and {verdicts['no']}")
        if problems:
            print(f"--- script {index} ({', '.join(s.theories)}{', int' if s.ints else ''}, proof mode {mode}):\n"
                  f"{text}--- output:\n{p.stdout}\n--- " + "\n--- ".join(problems))
            ok = False
    return ok



if __name__ == "__main__":
    sys.exit(sessions.main(run_one))
