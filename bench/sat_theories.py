#!/usr/bin/env python3
"""Whole-program benchmark of the sat command against z3 on the integer and
the array formulas of the sat oracle.

Draws a fixed set of formulas of each kind from the oracle's generator
(tests/oracle/sat_oracle.py, the same atoms and connectives that CI checks),
writes them once as a kav script of sat commands and once as one SMT-LIB
script, checks that kav and z3 give the same answers (counting the
formulas that kav cannot settle), then runs the two
programs in turn, several times, and prints for each kind the median
wall-clock times and the median of the kav/z3 ratios of the pairs.

    bench/sat_theories.py build/release/shell/kav [--problems N] [--runs R] [--seed S]
"""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "oracle"))
from sat_oracle import ARRAYS, INDICES, INTS, PVARS, TypedGen, formula, typed_atom  # noqa: E402


def problems(kind, n, seed):
    rnd = random.Random(f"{kind} {seed}")
    gen = TypedGen(rnd, kind)
    out = []
    for _ in range(n):
        parts = [formula(gen, rnd, rnd.randint(0, 2), typed_atom) for _ in range(rnd.randint(3, 8))]
        out.append((" & ".join(k for k, _ in parts), "(and true " + " ".join(s for _, s in parts) + ")"))
    return out


def write_scripts(d, kind, probs):
    kav_file = os.path.join(d, f"{kind}.kav")
    with open(kav_file, "w") as f:
        f.write("sig " + ", ".join(INTS + INDICES) + " : int.\n")
        f.write("".join(f"sat {k}.\n" for k, _ in probs))
    smt_file = os.path.join(d, f"{kind}.smt2")
    with open(smt_file, "w") as f:
        f.write("(set-logic ALL)\n")
        f.write("".join(f"(declare-fun v_{x} () Real)" for x in INTS + INDICES + ["u", "w"]))
        f.write("".join(f"(assert (is_int v_{x}))" for x in INTS + INDICES))
        f.write("".join(f"(declare-fun v_{a} () (Array Real Real))" for a in ARRAYS))
        f.write("(declare-fun f_f (Real) Real)")
        f.write("".join(f"(declare-fun b_{p} () Bool)" for p in PVARS))
        for _, s in probs:
            f.write(f"\n(push 1)(assert {s})(check-sat)(pop 1)")
        f.write("\n")
    return kav_file, smt_file


def timed(cmd):
    start = time.perf_counter()
    p = subprocess.run(cmd, capture_output=True, text=True)
    return time.perf_counter() - start, p.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--problems", type=int, default=40)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--z3", default="z3")
    args = ap.parse_args()
    status = 0
    with tempfile.TemporaryDirectory() as d:
        for kind in ("int", "arr"):
            probs = problems(kind, args.problems, args.seed)
            kav_file, smt_file = write_scripts(d, kind, probs)
            kav_cmd, z3_cmd = [args.kav, kav_file], [args.z3, smt_file]
            # Batch replies follow one another without a line break.
            kav_answers = re.findall(r":(unsat|sat|incomplete)(?=[\s:]|$)", timed(kav_cmd)[1])
            z3_answers = timed(z3_cmd)[1].split()
            if len(kav_answers) != len(z3_answers):
                print(f"{kind}: {len(kav_answers)} kav answers, {len(z3_answers)} z3 answers", file=sys.stderr)
                status = 1
                continue
            pairs = list(zip(kav_answers, z3_answers))
            wrong = [k for k, (a, b) in enumerate(pairs) if a != b and a != "incomplete"]
            if wrong:
                print(f"{kind}: kav and z3 disagree on formulas {wrong}", file=sys.stderr)
                status = 1
                continue
            incomplete = sum(1 for a, _ in pairs if a == "incomplete")
            kav_times, z3_times = [], []
            for _ in range(args.runs):  # interleaved, so that drift hits both
                kav_times.append(timed(kav_cmd)[0])
                z3_times.append(timed(z3_cmd)[0])
            ratios = [k / z for k, z in zip(kav_times, z3_times)]
            print(f"{kind}: {len(probs)} formulas ({z3_answers.count('sat')} sat, {incomplete} :incomplete), "
                  f"median of {args.runs} runs: kav {statistics.median(kav_times):.3f} s, "
                  f"z3 {statistics.median(z3_times):.3f} s (one process each), "
                  f"ratio kav/z3 {statistics.median(ratios):.2f}")
    return status


if __name__ == "__main__":
    sys.exit(main())
