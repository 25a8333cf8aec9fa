#!/usr/bin/env python3
"""Random sat commands over linear arithmetic and uninterpreted functions,
run through kav in batch mode in both proof modes and judged by z3.

Each script asserts a few random atoms that z3 finds satisfiable (the
starting context; none in one script of three), then asks sat of random
Boolean combinations of atoms and propositional variables, each against the
current context. For every reply z3 judges:
  ":unsat"               the context and the formula are unsatisfiable;
  ":sat sN\\n:model M"    the context and the model's literals are
                         satisfiable, and together with the model's
                         valuation they entail the formula.

Usage: sat_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/sat_oracle.py build/release/shell/kav --seed 7 --count 2000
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
from assert_oracle import FUNS, VARS, Gen, JstParser, kav_atom, smt_atom  # noqa: E402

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


def formula(gen, rnd, depth):
    """A random formula, as (kav text, SMT-LIB text)."""
    if depth == 0 or rnd.random() < 0.25:
        if rnd.random() < 0.3:
            p = rnd.choice(PVARS)
            return p, "b_" + p
        a = gen.atom() if rnd.random() < 0.2 else small_atom(rnd)
        return "[" + kav_atom(a) + "]", smt_atom(a)
    k = rnd.randrange(6)
    a, b = formula(gen, rnd, depth - 1), formula(gen, rnd, depth - 1)
    if k == 0:
        return f"[{a[0]} & {b[0]}]", f"(and {a[1]} {b[1]})"
    if k == 1:
        return f"[{a[0]} | {b[0]}]", f"(or {a[1]} {b[1]})"
    if k == 2:
        return f"[{a[0]} <=> {b[0]}]", f"(= {a[1]} {b[1]})"
    if k == 3:
        return f"[{a[0]} => {b[0]}]", f"(=> {a[1]} {b[1]})"
    if k == 4:
        c = formula(gen, rnd, depth - 1)
        return f"if {c[0]} then {a[0]} else {b[0]} end", f"(ite {c[1]} {a[1]} {b[1]})"
    return f"~{a[0]}", f"(not {a[1]})"


def model_atoms(text):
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
        literals = JstParser("{" + text[1:-1].replace(";", ",") + "}").atoms()
    return out, literals


def run_one(kav, rnd, index, proofmode, tally):
    gen = Gen(rnd)
    context = []
    if index % 3:
        for _ in range(rnd.randint(1, 4)):
            a = gen.atom() if rnd.random() < 0.3 else small_atom(rnd)
            if z3([smt_atom(x) for x in context + [a]]) == "sat":
                context.append(a)
    sats = []
    for _ in range(rnd.randint(1, 4)):
        parts = [formula(gen, rnd, rnd.randint(0, 2)) for _ in range(rnd.randint(2, 7))]
        sats.append((" & ".join(k for k, _ in parts), "(and true " + " ".join(s for _, s in parts) + ")"))
    text = "".join(f"assert {kav_atom(a)}.\n" for a in context)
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
    replies = [r for r in re.split(r"(?=:ok |:valid |:unsat|:sat )", p.stdout) if r]
    replies = replies[len(context):]  # the assertions: judged by the assertion oracle
    given = [smt_atom(a) for a in context]
    if len(replies) != len(sats):
        problems.append(f"{len(replies)} replies to {len(sats)} sat commands")
    for k, (reply, (_, smt)) in enumerate(zip(replies, sats)):
        tally[reply.split()[0]] = tally.get(reply.split()[0], 0) + 1
        if reply.startswith(":unsat"):
            if z3(given + [smt]) != "unsat":
                problems.append(f"sat {k + 1}: :unsat but z3 finds a model")
            continue
        m = re.match(r":sat s\d+\n:model (.*)", reply, re.S)
        if not m:
            problems.append(f"sat {k + 1}: unexpected reply {reply!r}")
            continue
        try:
            valuation, literals = model_atoms(m.group(1))
        except ValueError as e:
            problems.append(str(e))
            continue
        if z3(given + literals) != "sat":
            problems.append(f"sat {k + 1}: the model's literals contradict the context")
        if z3(given + literals + valuation + [f"(not {smt})"]) != "unsat":
            problems.append(f"sat {k + 1}: the model does not make the formula true")
    if problems:
        print(f"--- script {index} (proof mode {proofmode}):\n{text}--- output:\n{p.stdout}\n--- "
              + "\n--- ".join(problems))
    return not problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=40)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    tally = {}
    failed = 0
    for i in range(args.count):
        for mode in ("dep", "no"):
            failed += not run_one(args.kav, rnd, i, mode, tally)
    print(f"{2 * args.count - failed} of {2 * args.count} scripts agree with z3; replies: {tally}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
