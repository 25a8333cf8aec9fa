#!/usr/bin/env python3
"""Whole-program benchmark of the sat command against z3.

Writes a fixed set of small random problems, half QF_UF (equalities and
disequalities over an uninterpreted unary function) and half QF_LRA (linear
inequalities and equalities), once as a kav script of sat commands and once
as one SMT-LIB script, runs kav and z3 on them, checks that both give the same
answers, and prints the ratio of their wall-clock times.

    bench/sat_commands.py build/release/kav [--problems N] [--seed S]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

VARS = ["x", "y", "z", "u", "v"]


def uf_atom(rng):
    a, b = rng.sample(VARS, 2)
    kind = rng.randrange(4)
    if kind == 0:
        return f"{a} = {b}", f"(= {a} {b})"
    if kind == 1:
        return f"f({a}) = {b}", f"(= (f {a}) {b})"
    if kind == 2:
        return f"f({a}) = f({b})", f"(= (f {a}) (f {b}))"
    return f"f(f({a})) = {b}", f"(= (f (f {a})) {b})"


def smt(c):
    return f"(- {-c})" if c < 0 else str(c)


def clause(rng, atom, width):
    lits_kav, lits_smt = [], []
    for _ in range(width):
        k, s = atom(rng)
        if rng.random() < 0.5:
            k, s = f"~[{k}]", f"(not {s})"
        lits_kav.append(k)
        lits_smt.append(s)
    return "[" + " | ".join(lits_kav) + "]", "(or " + " ".join(lits_smt) + ")"


def problem(rng, atom, clauses):
    parts = [clause(rng, atom, 2 + rng.randrange(2)) for _ in range(clauses)]
    return " & ".join(p[0] for p in parts), "(and " + " ".join(p[1] for p in parts) + ")"


# The real-valued variables are rx, ry, ... in SMT-LIB, apart from the
# uninterpreted sort of the QF_UF problems.
def lra_atom_pair(rng):
    a, b = rng.sample(VARS, 2)
    c = rng.randrange(-3, 4)
    kind = rng.randrange(3)
    if kind == 0:
        return f"{a} - {b} <= {c}", f"(<= (- r{a} r{b}) {smt(c)})"
    if kind == 1:
        return f"{a} + {b} >= {c}", f"(>= (+ r{a} r{b}) {smt(c)})"
    return f"{a} = {c}", f"(= r{a} {smt(c)})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--problems", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--clauses", type=int, default=32)
    ap.add_argument("--z3", default="z3")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    problems = []
    for i in range(args.problems):
        if i % 2 == 0:
            problems.append(("QF_UF", *problem(rng, uf_atom, args.clauses)))
        else:
            problems.append(("QF_LRA", *problem(rng, lra_atom_pair, args.clauses)))
    with tempfile.TemporaryDirectory() as d:
        kav_file = os.path.join(d, "problems.kav")
        with open(kav_file, "w") as f:
            for _, k, _ in problems:
                f.write(f"sat {k}.\n")
        smt_file = os.path.join(d, "problems.smt2")
        with open(smt_file, "w") as f:
            f.write("(set-logic ALL)(declare-sort U 0)(declare-fun f (U) U)\n")
            f.write("".join(f"(declare-fun {v} () U)(declare-fun r{v} () Real)" for v in VARS))
            for _, _, s in problems:
                f.write(f"\n(push 1)(assert {s})(check-sat)(pop 1)")
            f.write("\n")
        start = time.perf_counter()
        out = subprocess.run([args.kav, kav_file], capture_output=True, text=True)
        kav_time = time.perf_counter() - start
        # Batch replies follow one another without a line break.
        kav_answers = [":" + w for w in re.findall(r":(unsat|sat)(?=[\s:]|$)", out.stdout)]
        start = time.perf_counter()
        r = subprocess.run([args.z3, smt_file], capture_output=True, text=True)
        z3_answers = [":" + w for w in r.stdout.split()]
        z3_time = time.perf_counter() - start
    if kav_answers != z3_answers:
        print("answers differ:", kav_answers, z3_answers, out.stderr, file=sys.stderr)
        return 1
    print(f"{len(problems)} problems ({z3_answers.count(':sat')} sat), "
          f"kav {kav_time:.3f} s, z3 {z3_time:.3f} s (one process each), "
          f"ratio kav/z3 {kav_time / z3_time:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
