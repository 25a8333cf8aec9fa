#!/usr/bin/env python3
"""Random sessions over tuples and injections with uninterpreted functions,
run through kav at the prompt (commands on standard input) in both proof
modes and judged by z3.

A session mixes assert, valid, unsat and sat commands over equalities and
disequalities of terms built from the variables x, y, z, u, w, the
uninterpreted f (unary) and g (binary), the pairs cons, car and cdr, and in
two sessions of three the injections inl, inr and inj[i]; sat asks about
Boolean combinations of such atoms and the propositional variables p, q, r.

kav's semantics, as its solvers decide it:
  - every element is a pair: car(cons(a, b)) = a, cdr(cons(a, b)) = b and
    x = cons(car(x), cdr(x)) for every x;
  - inl and inr are injective and their ranges are disjoint;
  - neither theory has cycles: x = cons(x, y), x = car(car(x)) and
    x = inl(inr(x)) are unsatisfiable;
  - the theories share one domain and nothing else (their combination):
    x = inl(cons(x, y)) is satisfiable, and so is inl(x) = cons(y, z).
z3 reads this over one uninterpreted sort U with ground instances of the
axioms for the terms of each query: for every pair cons(a, b) its two
projections and ranks rp(a), rp(b) < rp(cons(a, b)); for every projection
car(t) or cdr(t) the pair t = cons(car(t), cdr(t)) and ranks below rp(t);
for every injection inl(a) the left inverse outl(inl(a)) = a and a rank
rc(a) < rc(inl(a)) (inr likewise), and inl(a) <> inr(b) for every two
injections met. The ranks forbid exactly the cycles within one theory; a
model of the instances unfolds into finite trees of each theory, so the
instances are satisfiable exactly when the atoms are (the axioms are local).

The projections outl and outr lie outside that fragment: kav rewrites
inl(outl(x)) to x for every x, so that both inl(outl(x)) and inr(outr(x))
are x, which no model with disjoint injections allows. One session in
four (the "out" sessions) uses them anyway, and z3 reads outl(t) as the
inverse of inl at a t that is a left injection, t = inl(outl(t)) (outr
likewise). Every inference that kav draws holds there, but kav does not see
that outl(inr(x)) contradicts this reading: in these sessions an :ok, and a
model whose literals contradict the context, are not judged.

For every reply z3 judges, against the atoms that kav's context holds (the
asserts answered :ok), as the set oracle does (pset_oracle.judge):
  assert  ":ok sN"      the context and the new atoms are satisfiable;
          ":valid J"    the context entails the new atoms, and so does J;
          ":unsat J"    the context and the new atoms are unsatisfiable,
                        and so is J (J is printed in proof mode dep only);
  valid   ":true"       the context entails each atom;
  unsat   ":true"       the context and the atoms are unsatisfiable;
  sat     ":unsat"      the context and the formula are unsatisfiable;
          ":sat sN\\n:model M"  the context and the model's literals are
                        satisfiable, and together with the model's valuation
                        they entail the formula.
A ":false" of valid or unsat is not judged: neither command decides. The
two proof modes must give the same verdicts.

Usage: tuple_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/tuple_oracle.py build/release/shell/kav --seed 7 --count 3000
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402
import pset_oracle  # noqa: E402
from assert_oracle import tokens  # noqa: E402
from sat_oracle import PVARS, formula  # noqa: E402

VARS = ["x", "y", "z", "u", "w"]
FUNS = {"f": 1, "g": 2}

# Terms are tuples: ("var", x), ("app", f, [t]), ("cons", a, b), and
# (op, a) for op car, cdr, inl, inr, outl, outr; ("inj", i, a) and
# ("out", i, a) are kav's iterated injections and projections.


def kav_term(t):
    k = t[0]
    if k == "var":
        return t[1]
    if k == "app":
        return t[1] + "(" + ", ".join(kav_term(a) for a in t[2]) + ")"
    if k == "cons":
        return f"cons({kav_term(t[1])}, {kav_term(t[2])})"
    if k in ("inj", "out"):
        return f"{k}[{t[1]}]({kav_term(t[2])})"
    return f"{k}({kav_term(t[1])})"


def smt_term(t):
    k = t[0]
    if k == "var":
        return "v_" + t[1]
    if k == "app":
        return f"(f_{t[1]} " + " ".join(smt_term(a) for a in t[2]) + ")"
    if k == "cons":
        return f"(cons {smt_term(t[1])} {smt_term(t[2])})"
    if k in ("inj", "out"):
        # inj[0] is inl, inj[i] for i >= 1 is i applications of inr.
        i, a = t[1], smt_term(t[2])
        if i <= 0:
            return f"({'inl' if k == 'inj' else 'outl'} {a})"
        for _ in range(i):
            a = f"({'inr' if k == 'inj' else 'outr'} {a})"
        return a
    return f"({k} {smt_term(t[1])})"


class Gen:
    """Random terms and atoms of one kind of session: "pairs" (cons, car,
    cdr), "mix" (and inl, inr, inj) or "out" (and outl, outr, out)."""

    def __init__(self, rnd, kind):
        self.r = rnd
        self.kind = kind
        self.ops = ["cons", "cons", "car", "cdr", "app"]
        if kind != "pairs":
            self.ops += ["inl", "inr", "inj"]
        if kind == "out":
            self.ops += ["outl", "outr", "out"]

    def var(self):
        return ("var", self.r.choice(VARS))

    def term(self, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.35:
            return self.var()
        op = r.choice(self.ops)
        if op == "cons":
            return ("cons", self.term(depth - 1), self.term(depth - 1))
        if op == "app":
            f = r.choice(sorted(FUNS))
            return ("app", f, [self.term(depth - 1) for _ in range(FUNS[f])])
        if op in ("inj", "out"):
            return (op, r.randint(0, 2), self.term(depth - 1))
        return (op, self.term(depth - 1))

    def atom(self):
        """(relation, a, b): shapes that meet each other often, and random
        terms."""
        r = self.r
        rel = "=" if r.random() < 0.65 else "<>"
        k = r.randrange(10)
        x, y = self.var(), self.var()
        if k == 0:
            return (rel, x, y)
        if k == 1:
            return (rel, x, ("cons", self.term(1), self.term(1)))
        if k == 2:
            return (rel, (r.choice(["car", "cdr"]), x), self.term(1))
        if k == 3:
            # A term against one built from it: cycles, or laws.
            inner = self.term(2)
            ops = ["cons", "car", "cdr"] + ([] if self.kind == "pairs" else ["inl", "inr"])
            ops += ["outl", "outr"] if self.kind == "out" else []
            op = r.choice(ops)
            if op == "cons":
                outer = ("cons", inner, self.term(1)) if r.random() < 0.5 else ("cons", self.term(1), inner)
            else:
                outer = (op, inner)
            return (rel, inner, outer)
        if k == 4:
            f = ("app", "f", [x])
            return (rel, f, self.term(1))
        if k == 5 and self.kind != "pairs":
            d = r.choice(["inl", "inr"] + (["outl", "outr"] if self.kind == "out" else []))
            e = r.choice(["inl", "inr"] + (["outl", "outr"] if self.kind == "out" else []))
            return (rel, (d, self.term(1)), (e, self.term(1)))
        return (rel, self.term(r.randint(0, 3)), self.term(r.randint(0, 3)))


def kav_atom(a):
    return f"{kav_term(a[1])} {a[0]} {kav_term(a[2])}"


def smt_atom(a):
    s = f"(= {smt_term(a[1])} {smt_term(a[2])})"
    return s if a[0] == "=" else f"(not {s})"


def script(rnd):
    """The commands of one session: (command, [(kav, SMT-LIB)]) pairs, the
    atoms of an atom list or the one formula of sat."""
    kind = rnd.choice(["pairs", "mix", "mix", "out"])
    gen = Gen(rnd, kind)

    def atom(*_):
        a = gen.atom()
        return kav_atom(a), smt_atom(a)

    commands = []
    for _ in range(rnd.randint(4, 12)):
        k = rnd.random()
        if k < 0.45:
            commands.append(("assert", [atom() for _ in range(rnd.choice([1, 1, 1, 2]))]))
        elif k < 0.6:
            commands.append(("valid", [atom() for _ in range(rnd.choice([1, 1, 2]))]))
        elif k < 0.75:
            commands.append(("unsat", [atom() for _ in range(rnd.choice([1, 1, 2]))]))
        else:
            parts = [formula(gen, rnd, rnd.randint(0, 2), atom) for _ in range(rnd.randint(1, 4))]
            commands.append(("sat", [(" & ".join(k for k, _ in parts),
                                      "(and true " + " ".join(s for _, s in parts) + ")")]))
    return kind, commands


# ---- Printed atoms read back as SMT-LIB ------------------------------------

NAME = r"[A-Za-z_][A-Za-z0-9_!']*"
TOKEN = re.compile(r"\s*(<>|" + NAME + r"|[{}(),=\[\];])")
UNARY = ("car", "cdr", "inl", "inr", "outl", "outr")


class AtomParser(pset_oracle.AtomParser):
    """Reads printed atoms of pairs, injections and uninterpreted functions;
    a name such as p!1 or v!2 (fresh and rename variables) reads as v_p_1."""

    def __init__(self, s, names):
        self.t, self.i, self.names = tokens(" ".join(s.split()), TOKEN), 0, names

    def term(self):
        tok = self.take()
        if not re.fullmatch(NAME, tok):
            raise ValueError(f"unexpected term at {tok!r} in {self.t}")
        if self.peek() != "(":
            return "v_" + re.sub(r"[^A-Za-z0-9_]", "_", tok)
        self.take("(")
        args = [self.term()]
        while self.peek() == ",":
            self.take()
            args.append(self.term())
        self.take(")")
        if tok == "cons" and len(args) == 2 or tok in UNARY and len(args) == 1:
            return f"({tok} " + " ".join(args) + ")"
        if FUNS.get(tok) != len(args):
            raise ValueError(f"unexpected application {tok!r} of {len(args)} in {self.t}")
        return f"(f_{tok} " + " ".join(args) + ")"


# ---- The instances of the axioms for a query -------------------------------


def sexprs(text):
    """The s-expressions of text as nested lists of atoms."""
    stack, out = [[]], None
    for tok in re.findall(r"\(|\)|[^\s()]+", text):
        if tok == "(":
            stack.append([])
        elif tok == ")":
            out = stack.pop()
            stack[-1].append(out)
        else:
            stack[-1].append(tok)
    return stack[0]


def show(e):
    return e if isinstance(e, str) else "(" + " ".join(show(a) for a in e) + ")"


def subterms(es, into):
    """Adds the terms of U in es to into, by their text, inner ones first;
    the iterative walk keeps deep terms off Python's stack."""
    todo = [(e, False) for e in reversed(es)]
    while todo:
        e, done = todo.pop()
        if isinstance(e, str):
            if e.startswith("v_"):
                into.setdefault(e, e)
            continue
        if e[0] in ("=", "not", "and", "or", "=>", "ite", "distinct") or done:
            if done and e[0] not in ("=", "not", "and", "or", "=>", "ite", "distinct"):
                into.setdefault(show(e), e)
            else:
                todo += [(a, False) for a in reversed(e[1:])]
            continue
        todo.append((e, True))
        todo += [(a, False) for a in reversed(e[1:])]


def instances(lines):
    """Declarations and axiom instances for the terms of lines."""
    terms = {}
    subterms([s for line in lines for s in sexprs(line)], terms)
    for t in list(terms.values()):
        # A projected term is the pair of its projections; an outl of t
        # reads t as a left injection.
        if isinstance(t, list) and t[0] in ("car", "cdr"):
            terms.setdefault(f"(cons (car {show(t[1])}) (cdr {show(t[1])}))",
                             ["cons", ["car", t[1]], ["cdr", t[1]]])
        elif isinstance(t, list) and t[0] in ("outl", "outr"):
            d = "inl" if t[0] == "outl" else "inr"
            terms.setdefault(f"({d} {show(t)})", [d, t])
    decls, axioms, funs = set(), [], {}
    ins = {"inl": [], "inr": []}
    for s, t in terms.items():
        if isinstance(t, str):
            decls.add(f"(declare-fun {t} () U)")
            continue
        head, args = t[0], [show(a) for a in t[1:]]
        if head.startswith("f_"):
            funs[head] = len(args)
        elif head == "cons":
            axioms += [f"(= (car {s}) {args[0]})", f"(= (cdr {s}) {args[1]})",
                       f"(< (rp {args[0]}) (rp {s}))", f"(< (rp {args[1]}) (rp {s}))"]
        elif head in ("car", "cdr"):
            axioms += [f"(= {args[0]} (cons (car {args[0]}) (cdr {args[0]})))",
                       f"(< (rp {s}) (rp {args[0]}))"]
        elif head in ("inl", "inr"):
            out = "outl" if head == "inl" else "outr"
            axioms += [f"(= ({out} {s}) {args[0]})", f"(< (rc {args[0]}) (rc {s}))"]
            ins[head].append(s)
        else:
            d = "inl" if head == "outl" else "inr"
            axioms.append(f"(= {args[0]} ({d} {s}))")
    axioms += [f"(distinct {a} {b})" for a in ins["inl"] for b in ins["inr"]]
    decls = sorted(decls) + [f"(declare-fun {f} (" + " ".join(["U"] * n) + ") U)"
                             for f, n in sorted(funs.items())]
    return decls, axioms


class Z3(pset_oracle.Z3):
    logic = "ALL"

    def check(self, lines, names):
        decls, axioms = instances(lines)
        script = ["(declare-sort U 0)"]
        script += [f"(declare-fun {f} (U U) U)" for f in ("cons",)]
        script += [f"(declare-fun {f} (U) U)" for f in UNARY]
        script += ["(declare-fun rp (U) Int)", "(declare-fun rc (U) Int)"]
        script += [f"(declare-fun b_{p} () Bool)" for p in PVARS]
        script += decls + [f"(assert {a})" for a in axioms + lines]
        return self.ask(script)


z3 = Z3()


def run_one(kav, rnd, index, tally):
    kind, commands = script(rnd)
    tally[kind] = tally.get(kind, 0) + 1
    return pset_oracle.run_one(kav, rnd, index, tally, make=lambda _: commands, solver=z3,
                               parser=AtomParser, complete=kind != "out")


if __name__ == "__main__":
    sys.exit(sessions.main(run_one))
