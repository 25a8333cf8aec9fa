#!/usr/bin/env python3
"""Whole-program benchmark: long assertion scripts through kav in batch mode
beside the same problems through z3, which checks satisfiability after every
assertion as kav does. Reports both times and their ratio.

The scripts are consistent chains (a random linear system over many
variables with uninterpreted terms, grown one atom at a time), so that every
atom is processed and no script ends early at an inconsistency.

Usage: bench/assert_scripts.py <kav> [--atoms N] [--scripts N] [--seed N]
  e.g. bench/assert_scripts.py build/release/shell/kav --atoms 400
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time


def script(rnd, atoms, nvars):
    """A satisfiable chain: a hidden integer model, and atoms true in it."""
    model = {f"x{i}": rnd.randint(-20, 20) for i in range(nvars)}
    fvals = {}
    kav, smt = [], ["(set-logic QF_UFLRA)"]
    smt += [f"(declare-fun {x} () Real)" for x in model]
    smt.append("(declare-fun f (Real) Real)")
    for _ in range(atoms):
        xs = rnd.sample(sorted(model), 3)
        cs = [rnd.choice([-3, -2, -1, 1, 2, 3]) for _ in xs]
        if rnd.random() < 0.2:
            # f(x) = y, consistent with the earlier values of f.
            x, y = xs[0], xs[1]
            if model[x] in fvals and fvals[model[x]] != model[y]:
                continue
            fvals[model[x]] = model[y]
            kav.append(f"assert f({x}) = {y}.")
            smt.append(f"(assert (= (f {x}) {y}))")
            smt.append("(check-sat)")
            continue
        value = sum(c * model[x] for c, x in zip(cs, xs))
        rel = rnd.choice(["=", ">=", "<="]) if rnd.random() < 0.5 else "="
        bound = value + (rnd.randint(0, 5) if rel == "<=" else -rnd.randint(0, 5) if rel == ">=" else 0)
        lhs = " + ".join(f"{c} * {x}" for c, x in zip(cs, xs))
        kav.append(f"assert {lhs} {rel} {bound}.")
        smt_lhs = "(+ " + " ".join(f"(* {c}.0 {x})" if c > 0 else f"(* (- {-c}.0) {x})" for c, x in zip(cs, xs)) + ")"
        smt_bound = f"{bound}.0" if bound >= 0 else f"(- {-bound}.0)"
        smt.append(f"(assert ({rel} {smt_lhs} {smt_bound}))")
        smt.append("(check-sat)")
    return "\n".join(kav) + "\n", "\n".join(smt) + "\n"


def timed(cmd, text, suffix):
    with tempfile.NamedTemporaryFile("w", suffix=suffix, delete=False) as f:
        f.write(text)
        path = f.name
    try:
        start = time.perf_counter()
        p = subprocess.run(cmd + [path], capture_output=True, text=True)
        return time.perf_counter() - start, p.stdout
    finally:
        os.unlink(path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--atoms", type=int, default=200)
    ap.add_argument("--scripts", type=int, default=5)
    ap.add_argument("--vars", type=int, default=30)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    t_kav = t_z3 = 0.0
    for _ in range(args.scripts):
        k, s = script(rnd, args.atoms, args.vars)
        dt, out = timed([args.kav], k, ".kav")
        if ":unsat" in out or ":error" in out:
            print("kav did not find the chain consistent:", out[-200:], file=sys.stderr)
            return 1
        t_kav += dt
        dt, out = timed(["z3"], s, ".smt2")
        if "unsat" in out:
            print("z3 did not find the chain consistent", file=sys.stderr)
            return 1
        t_z3 += dt
    print(f"{args.scripts} scripts of {args.atoms} assertions: kav {t_kav:.3f} s, z3 {t_z3:.3f} s, "
          f"ratio kav/z3 {t_kav / t_z3:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
