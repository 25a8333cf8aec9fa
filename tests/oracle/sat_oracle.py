#!/usr/bin/env python3
"""Random sat commands over linear arithmetic and uninterpreted functions,
and over integers, arrays and their mix with uninterpreted functions, run
through kav in batch mode in both proof modes and judged by z3.

Each script asserts a few random atoms that z3 finds satisfiable (the
starting context; none in one script of three), then asks sat of random
Boolean combinations of atoms and propositional variables, each against the
current context. For every reply z3 judges:
  ":unsat"               the context and the formula are unsatisfiable;
  ":sat sN\\n:model M"    the context and the model's literals are
                         satisfiable, and together with the model's
                         valuation they entail the formula.
":incomplete" never occurs: the formulas are small enough for every case
split that sat needs. Only in the "swap" scripts it may: swapped writes
swap again into ever taller chains, and processing gives up on a budget.

The typed scripts ("int", "arr", "mix", "swap") declare x, y, z and the
indices i, j, k integer; a and b are arrays, read and written but never
compared as arrays, since kav's arrays are not extensional and z3's are.
The "real" scripts declare only i, j, k integer and equate the real x, y, z
with them, or with fractions, on some paths only.
The "swap" scripts define a chain of arrays a0, a1, ... each of which swaps
two entries of the one before at indices that may be equal, and ask about
reads of the chain; only these definitions equate arrays.

Usage: sat_oracle.py <kav> [--seed N] [--count N] [--typed N] [--real N]
--count scripts over the rationals and uninterpreted functions, --typed
scripts of each of the four typed kinds, --real "real" scripts. CI runs a fixed seed and bounded
counts; a long run is, for instance,
  tests/oracle/sat_oracle.py build/release/shell/kav --seed 7 --count 2000 --typed 2000
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assert_oracle import FUNS, RELS, VARS, Gen, JstParser, kav_atom, smt_atom, smt_num  # noqa: E402

PVARS = ["p", "q", "r"]


def z3(lines):
    script = ["(set-logic ALL)"]
    script += [f"(declare-fun v_{x} () Real)" for x in VARS]
    script += [f"(declare-fun f_{f} (" + " ".join(["Real"] * n) + ") Real)" for f, n in sorted(FUNS.items())]
    script += [f"(declare-fun b_{p} () Bool)" for p in PVARS]
    script += [f"(assert {a})" for a in lines] + ["(check-sat)"]
    p = subprocess.run(["z3", "-in", "-T:20"], input="\n".join(script), capture_output=True, text=True)
    return p.stdout.strip().split("\n")[0]


def small_atom(rnd):
    """An atom over x, y, z, f and small constants, so that atoms meet."""
    x, y = rnd.sample(["x", "y", "z"], 2)
    c = ("num", Fraction(rnd.randint(-1, 2)))
    vx, vy = ("var", x), ("var", y)
    fx, fy = ("app", "f", [vx]), ("app", "f", [vy])
    return rnd.choice([("=", vx, vy), ("<>", vx, vy), ("=", vx, c), ("<", vx, c),
                       ("<=", ("add", [vx, vy]), c), ("=", fx, vy), ("=", fx, fy), ("<>", fx, fy),
                       ("=", fx, c), ("=", ("app", "f", [c]), vx), (">", fx, vy)])


def untyped_atom(gen, rnd):
    a = gen.atom() if rnd.random() < 0.2 else small_atom(rnd)
    return kav_atom(a), smt_atom(a)


def formula(gen, rnd, depth, atom=untyped_atom):
    """A random formula, as (kav text, SMT-LIB text)."""
    if depth == 0 or rnd.random() < 0.25:
        if rnd.random() < 0.3:
            p = rnd.choice(PVARS)
            return p, "b_" + p
        k, s = atom(gen, rnd)
        return "[" + k + "]", s
    k = rnd.randrange(6)
    a, b = formula(gen, rnd, depth - 1, atom), formula(gen, rnd, depth - 1, atom)
    if k == 0:
        return f"[{a[0]} & {b[0]}]", f"(and {a[1]} {b[1]})"
    if k == 1:
        return f"[{a[0]} | {b[0]}]", f"(or {a[1]} {b[1]})"
    if k == 2:
        return f"[{a[0]} <=> {b[0]}]", f"(= {a[1]} {b[1]})"
    if k == 3:
        return f"[{a[0]} => {b[0]}]", f"(=> {a[1]} {b[1]})"
    if k == 4:
        c = formula(gen, rnd, depth - 1, atom)
        return f"if {c[0]} then {a[0]} else {b[0]} end", f"(ite {c[1]} {a[1]} {b[1]})"
    return f"~{a[0]}", f"(not {a[1]})"


# ---- Integers, arrays and their mix with uninterpreted functions -----------
#
# Terms are tuples: ("num", n), ("var", x), ("app", "f", [t]), ("add", [t]),
# ("mul", n, t), ("sel", array, index), ("upd", array, index, value); an
# array is ("arr", a) or an upd. Numbers are integers.

INTS = ["x", "y", "z"]
INDICES = ["i", "j", "k"]
ARRAYS = ["a", "b"]
CHAIN = [f"a{t}" for t in range(5)]


def typed_kav(t):
    k = t[0]
    if k == "num":
        return str(t[1])
    if k in ("var", "arr"):
        return t[1]
    if k == "app":
        return f"{t[1]}({typed_kav(t[2][0])})"
    if k == "add":
        return "(" + " + ".join(typed_kav(a) for a in t[1]) + ")"
    if k == "mul":
        return f"({t[1]} * {typed_kav(t[2])})"
    if k == "sel":
        return f"({typed_kav(t[1])})[{typed_kav(t[2])}]"
    return f"({typed_kav(t[1])})[{typed_kav(t[2])} := {typed_kav(t[3])}]"


def typed_smt(t):
    k = t[0]
    if k == "num":
        return smt_num(Fraction(t[1]))
    if k in ("var", "arr"):
        return "v_" + t[1]
    if k == "app":
        return f"(f_{t[1]} {typed_smt(t[2][0])})"
    if k == "add":
        return "(+ " + " ".join(typed_smt(a) for a in t[1]) + ")"
    if k == "mul":
        return f"(* {smt_num(Fraction(t[1]))} {typed_smt(t[2])})"
    if k == "sel":
        return f"(select {typed_smt(t[1])} {typed_smt(t[2])})"
    return f"(store {typed_smt(t[1])} {typed_smt(t[2])} {typed_smt(t[3])})"


def typed_atom_text(a):
    return f"{typed_kav(a[1])} {a[0]} {typed_kav(a[2])}", f"({RELS[a[0]]} {typed_smt(a[1])} {typed_smt(a[2])})"


class TypedGen:
    """Random atoms of one kind: "int", "arr", "mix", "swap" or "real"."""

    def __init__(self, rnd, kind):
        self.r = rnd
        self.kind = kind

    def num(self):
        return ("num", self.r.randint(-2, 3))

    def linear(self, names):
        r = self.r
        parts = []
        for x in r.sample(names, r.choice([1, 2, 2, 3])):
            c = r.choice([-3, -2, -1, 1, 1, 2, 3, 4])
            parts.append(("var", x) if c == 1 else ("mul", c, ("var", x)))
        if r.random() < 0.6:
            parts.append(self.num())
        return ("add", parts) if len(parts) > 1 else parts[0]

    def int_atom(self, names):
        r = self.r
        rel = r.choice(["=", "<>", "<=", ">=", "<", ">", "<=", ">="])
        return (rel, self.linear(names), self.num() if r.random() < 0.7 else self.linear(names))

    def index(self):
        r = self.r
        return ("var", r.choice(INDICES)) if r.random() < 0.85 else self.num()

    def element(self):
        r = self.r
        k = r.randrange(4)
        if k == 0:
            return self.num()
        if k == 1 and self.kind == "mix":
            return ("var", r.choice(INTS))
        if k == 2:
            return self.read(1)
        return ("var", r.choice(["u", "w"])) if self.kind == "arr" else self.num()

    def array(self, depth):
        r = self.r
        a = ("arr", r.choice(ARRAYS))
        for _ in range(r.choice([0, 1, 1, 2, 3]) if depth > 0 else 0):
            a = ("upd", a, self.index(), self.element())
        return a

    def read(self, depth=1):
        return ("sel", self.array(depth), self.index())

    def arr_atom(self):
        r = self.r
        k = r.randrange(5)
        if k == 0:
            return (r.choice(["=", "<>"]), ("var", r.choice(INDICES)), self.index())
        if k == 1 and self.kind == "mix":
            return (r.choice(["<=", ">=", "="]), ("var", r.choice(INDICES)), self.num())
        return (r.choice(["=", "=", "<>"]), self.read(), self.element())

    def uf_atom(self):
        r = self.r
        fx = ("app", "f", [("var", r.choice(INTS + INDICES))])
        other = r.choice([("app", "f", [("var", r.choice(INTS + INDICES))]), ("var", r.choice(INTS)),
                          self.num(), self.read(1)])
        return (r.choice(["=", "<>"]), fx, other)

    def chain_atom(self):
        r = self.r
        if r.random() < 0.4:
            i, j = r.sample(INDICES, 2)
            return (r.choice(["=", "<>"]), ("var", i), ("var", j))
        read = ("sel", ("arr", r.choice(CHAIN)), self.index())
        other = ("sel", ("arr", r.choice(CHAIN)), self.index()) if r.random() < 0.7 else self.num()
        return (r.choice(["=", "<>", "<>"]), read, other)

    def chain(self):
        """The definitions of the chain of swaps, as (kav text, SMT-LIB text)."""
        kav, smt = [], []
        for t in range(self.r.randint(2, len(CHAIN) - 1)):
            a, b = CHAIN[t], CHAIN[t + 1]
            i, j = self.r.sample(INDICES, 2)
            kav.append(f"[{b} = {a}[{i} := {a}[{j}]][{j} := {a}[{i}]]]")
            smt.append(f"(= v_{b} (store (store v_{a} v_{i} (select v_{a} v_{j})) v_{j} (select v_{a} v_{i})))")
        return " & ".join(kav), " ".join(smt)

    def atom(self):
        r = self.r
        if self.kind == "swap":
            return self.chain_atom()
        if self.kind == "int":
            return self.int_atom(INTS)
        if self.kind == "real":
            k = r.randrange(4)
            if k == 0:
                return ("=", ("var", r.choice(INTS)), ("var", r.choice(INDICES)))
            if k == 1:
                return ("=", ("mul", r.choice([2, 3]), ("var", r.choice(INTS))), self.num())
            return self.int_atom(INTS + INDICES)
        if self.kind == "arr":
            return self.arr_atom()
        k = r.randrange(3)
        if k == 0:
            return self.int_atom(INTS + INDICES)
        return self.arr_atom() if k == 1 else self.uf_atom()


def typed_z3(lines, ints=INTS + INDICES):
    script = ["(set-logic ALL)"]
    script += [f"(declare-fun v_{x} () Real)" for x in INTS + INDICES + ["u", "w"]]
    script += [f"(assert (is_int v_{x}))" for x in ints]
    script += [f"(declare-fun v_{a} () (Array Real Real))" for a in ARRAYS + CHAIN]
    script += ["(declare-fun f_f (Real) Real)"]
    script += [f"(declare-fun b_{p} () Bool)" for p in PVARS]
    script += [f"(assert {a})" for a in lines] + ["(check-sat)"]
    p = subprocess.run(["z3", "-in", "-T:20"], input="\n".join(script), capture_output=True, text=True)
    return p.stdout.strip().split("\n")[0]


ARRAY_TOKEN = re.compile(r"\s*(:=|<>|>=0|>0|[-]?\d+/\d+|[-]?\d+|[A-Za-z_][A-Za-z0-9_!']*|\{real\}|\{int\}"
                         r"|[{}(),+*=\[\]])")


class ArrayParser(JstParser):
    """Reads printed atoms whose terms may read and write arrays."""

    def __init__(self, s):
        self.t, self.i, pos, s = [], 0, 0, s.strip()
        while pos < len(s):
            m = ARRAY_TOKEN.match(s, pos)
            if not m:
                raise ValueError(f"cannot read atoms at {s[pos:]!r}")
            self.t.append(m.group(1))
            pos = m.end()

    def factor(self):
        e = super().factor()
        while self.peek() == "[":
            self.take()
            i = self.expr()
            if self.peek() == ":=":
                self.take()
                v = self.expr()
                e = f"(store {e} {i} {v})"
            else:
                e = f"(select {e} {i})"
            self.take("]")
        return e


def model_atoms(text, parser=JstParser):
    """The valuation and literals of a printed model, as SMT-LIB."""
    out = []
    text = " ".join(text.split())  # the printer's line breaks
    m = re.match(r"\s*\[((?:\w+ \|-> :(?:true|false)(?:; )?)+)\]", text)
    if m:
        for pair in m.group(1).split("; "):
            name, value = pair.split(" |-> ")
            out.append(f"b_{name}" if value == ":true" else f"(not b_{name})")
        text = text[m.end():]
    text = text.strip()
    literals = []
    if text:
        if not (text.startswith("[") and text.endswith("]")):
            raise ValueError(f"cannot read model {text!r}")
        literals = parser("{" + text[1:-1].replace(";", ",") + "}").atoms()
    return out, literals


def typed_atom(gen, rnd):
    return typed_atom_text(gen.atom())


def settled(verdict, expected, tally):
    """True when z3 settles the question against the expected verdict. A
    timeout or unknown (integrality over reals can be hard for z3) decides
    nothing; it is counted, so that a run shows how many checks it skipped."""
    if verdict in ("sat", "unsat"):
        return verdict != expected
    tally["z3 undecided"] = tally.get("z3 undecided", 0) + 1
    return False


def run_one(kav, rnd, index, proofmode, tally, kind=None):
    """One script: untyped (kind None) or of a typed kind."""
    typed = kind is not None
    gen = TypedGen(rnd, kind) if typed else Gen(rnd)
    ints = INDICES if kind == "real" else INTS + INDICES
    judge = (lambda lines: typed_z3(lines, ints)) if typed else z3
    context = []  # (kav text, SMT-LIB text) of each atom
    if index % 3:
        for _ in range(rnd.randint(1, 4)):
            if typed:
                a = typed_atom_text(gen.atom())
            else:
                a = gen.atom() if rnd.random() < 0.3 else small_atom(rnd)
                a = (kav_atom(a), smt_atom(a))
            if judge([s for _, s in context + [a]]) == "sat":
                context.append(a)
    sats = []
    for _ in range(rnd.randint(1, 4)):
        atom = typed_atom if typed else untyped_atom
        parts = [formula(gen, rnd, rnd.randint(0, 2), atom) for _ in range(rnd.randint(2, 7))]
        if kind == "swap":
            parts.insert(0, gen.chain())
        sats.append((" & ".join(k for k, _ in parts), "(and true " + " ".join(s for _, s in parts) + ")"))
    text = "sig " + ", ".join(ints) + " : int.\n" if typed else ""
    text += "".join(f"assert {k}.\n" for k, _ in context)
    text += "".join(f"sat {k}.\n" for k, _ in sats)
    with tempfile.NamedTemporaryFile("w", suffix=".kav", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        p = subprocess.run([kav, "-proofmode", proofmode, path], capture_output=True, text=True,
                           timeout=120)
    finally:
        os.unlink(path)
    problems = []
    if p.returncode != 0 or p.stderr.strip():
        problems.append(f"status {p.returncode}, stderr {p.stderr.strip()!r}")
    replies = [r for r in re.split(r"(?=:ok |:valid |:unsat|:sat |:incomplete)", p.stdout) if r]
    replies = replies[len(context):]  # the assertions: judged by the assertion oracle
    given = [a for _, a in context]
    if len(replies) != len(sats):
        problems.append(f"{len(replies)} replies to {len(sats)} sat commands")
    for k, (reply, (_, smt)) in enumerate(zip(replies, sats)):
        tally[reply.split()[0]] = tally.get(reply.split()[0], 0) + 1
        if reply.startswith(":unsat"):
            if settled(judge(given + [smt]), "unsat", tally):
                problems.append(f"sat {k + 1}: :unsat but z3 finds a model")
            continue
        if reply.startswith(":incomplete") and kind == "swap":
            continue
        m = re.match(r":sat s\d+\n:model (.*)", reply, re.S)
        if not m:
            problems.append(f"sat {k + 1}: unexpected reply {reply!r}")
            continue
        try:
            valuation, literals = model_atoms(m.group(1), ArrayParser if typed else JstParser)
        except ValueError as e:
            problems.append(str(e))
            continue
        if settled(judge(given + literals), "sat", tally):
            problems.append(f"sat {k + 1}: the model's literals contradict the context")
        if settled(judge(given + literals + valuation + [f"(not {smt})"]), "unsat", tally):
            problems.append(f"sat {k + 1}: the model does not make the formula true")
    if problems:
        print(f"--- script {index} ({kind or 'untyped'}, proof mode {proofmode}):\n{text}--- output:\n{p.stdout}\n--- "
              + "\n--- ".join(problems))
    return not problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--typed", type=int, default=0)
    ap.add_argument("--real", type=int, default=0)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    tally = {}
    failed = 0
    for i in range(args.count):
        for mode in ("dep", "no"):
            failed += not run_one(args.kav, rnd, i, mode, tally)
    # A stream of its own, so that the untyped scripts of a seed stay as they were.
    typed_rnd = random.Random(f"typed {args.seed}")
    for i in range(args.typed):
        for kind in ("int", "arr", "mix"):
            for mode in ("dep", "no"):
                failed += not run_one(args.kav, typed_rnd, i, mode, tally, kind)
    swap_rnd = random.Random(f"swap {args.seed}")
    for i in range(args.typed):
        for mode in ("dep", "no"):
            failed += not run_one(args.kav, swap_rnd, i, mode, tally, "swap")
    real_rnd = random.Random(f"real {args.seed}")
    for i in range(args.real):
        for mode in ("dep", "no"):
            failed += not run_one(args.kav, real_rnd, i, mode, tally, "real")
    total = 2 * args.count + 8 * args.typed + 2 * args.real
    print(f"{total - failed} of {total} scripts agree with z3; replies: {tally}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
