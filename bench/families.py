#!/usr/bin/env python3
"""Generated families of growing size, run by kav and by z3 side by side.

Each family writes one problem per size, once as a kav script (one `sat`
command) and once in SMT-LIB, checks that both answer the same, and times
them as whole processes: kav and z3 in turn (A B A B ...), the median of the
runs of each, their ratio, and how kav's time grows from one size to the
next (the exponent e of n^e when the sizes double).

Families:
  eqchain  x0 = x1 & ... & x(n-1) = xn & x0 <> xn
  ltchain  x0 < x1 & ... & x(n-1) < xn & xn < x0
  lechain  x0 <= x1 & ... & x(n-1) <= xn & xn < x0
  swap     over 10 distinct index variables, a seeded sequence of swaps of
           two entries followed by the same swaps in reverse order, with the
           claim that the last array differs from the first at an index;
           the size column is the seed
  swapany  as swap over 4 index variables that may be equal, two swaps and
           their reverse; the size column is the seed

    bench/families.py build/release/shell/kav [--family F ...] [--runs R]
        [--sizes N,N,...] [--timeout S] [--z3 z3]
"""
import argparse
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

DEFAULT_SIZES = {
    "eqchain": [1250, 2500, 5000, 10000],
    "ltchain": [200, 400, 800, 1600],
    "lechain": [200, 400, 800, 1600],
    "swap": [1, 2, 3, 4, 5, 6, 7, 8],
    "swapany": [1, 2, 3, 4, 5, 6, 7, 8],
}


def chain(n, rel, close, sort):
    kav = " & ".join(f"x{i} {rel} x{i + 1}" for i in range(n)) + f" & {close[0]}"
    decl = "".join(f"(declare-fun x{i} () {sort})" for i in range(n + 1))
    body = " ".join(f"({'=' if rel == '=' else rel} x{i} x{i + 1})" for i in range(n))
    smt = f"{decl}\n(assert (and {body} {close[1]}))\n(check-sat)\n"
    return f"sat {kav}.\n", smt


def eqchain(n):
    k, s = chain(n, "=", (f"x0 <> x{n}", f"(not (= x0 x{n}))"), "U")
    return k, "(set-logic QF_UF)(declare-sort U 0)\n" + s


def ltchain(n):
    k, s = chain(n, "<", (f"x{n} < x0", f"(< x{n} x0)"), "Real")
    return k, "(set-logic QF_LRA)\n" + s


def lechain(n):
    k, s = chain(n, "<=", (f"x{n} < x0", f"(< x{n} x0)"), "Real")
    return k, "(set-logic QF_LRA)\n" + s


def swap(seed, indices=10, swaps=3, distinct=True):
    rng = random.Random(seed)
    pairs = [tuple(rng.sample(range(indices), 2)) for _ in range(swaps)]
    steps = pairs + pairs[::-1]
    kav, smt = [], []
    for t, (i, j) in enumerate(steps):
        a, b = f"a{t}", f"a{t + 1}"
        kav.append(f"{b} = {a}[i{i} := {a}[i{j}]][i{j} := {a}[i{i}]]")
        smt.append(f"(= {b} (store (store {a} i{i} (select {a} i{j})) i{j} (select {a} i{i})))")
    for i in range(indices if distinct else 0):
        for j in range(i + 1, indices):
            kav.append(f"i{i} <> i{j}")
            smt.append(f"(not (= i{i} i{j}))")
    last = len(steps)
    r = rng.randrange(indices)
    kav.append(f"a{last}[i{r}] <> a0[i{r}]")
    smt.append(f"(not (= (select a{last} i{r}) (select a0 i{r})))")
    decl = "(set-logic QF_AX)(declare-sort I 0)(declare-sort E 0)\n"
    decl += "".join(f"(declare-fun i{i} () I)" for i in range(indices))
    decl += "".join(f"(declare-fun a{t} () (Array I E))" for t in range(last + 1))
    return f"sat {' & '.join(kav)}.\n", f"{decl}\n(assert (and {' '.join(smt)}))\n(check-sat)\n"


def swapany(seed):
    return swap(seed, indices=4, swaps=2, distinct=False)


FAMILIES = {
    "eqchain": eqchain,
    "ltchain": ltchain,
    "lechain": lechain,
    "swap": swap,
    "swapany": swapany,
}


def timed(cmd, timeout):
    start = time.perf_counter()
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timeout"
    return time.perf_counter() - start, r.stdout


def answer_of(out):
    if out is None or out == "timeout":
        return "timeout"
    for w in (":unsat", ":sat", "unsat", "sat"):
        if out.strip().startswith(w):
            return w.lstrip(":")
    return out.strip()[:40]


def run(args, family, sizes, d):
    print(f"{family}: {'n':>6} {'kav s':>9} {'z3 s':>9} {'kav/z3':>8} {'growth':>8}")
    prev = None
    for n in sizes:
        k, s = FAMILIES[family](n)
        kf, sf = os.path.join(d, f"{family}{n}.kav"), os.path.join(d, f"{family}{n}.smt2")
        with open(kf, "w") as f:
            f.write(k)
        with open(sf, "w") as f:
            f.write(s)
        kt, zt, ka, za = [], [], None, None
        for _ in range(args.runs):
            t, out = timed([args.kav, kf], args.timeout)
            ka = answer_of(out)
            if t is None:
                break
            kt.append(t)
            t, out = timed([args.z3, sf], args.timeout)
            za = answer_of(out)
            if t is not None:
                zt.append(t)
        if not kt:
            print(f"{'':9}{n:>6} {'timeout':>9}")
            prev = None
            continue
        km, zm = statistics.median(kt), statistics.median(zt) if zt else float("nan")
        note = "" if ka == za else f"  answers differ: kav {ka}, z3 {za}"
        growth = ""
        if prev and family not in ("swap", "swapany") and prev[1] > 0:
            growth = f"n^{math.log(km / prev[1]) / math.log(n / prev[0]):.2f}"
        print(f"{'':9}{n:>6} {km:>9.3f} {zm:>9.3f} {km / zm:>8.2f} {growth:>8}{note}")
        prev = (n, km)
        sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--family", action="append", choices=sorted(FAMILIES))
    ap.add_argument("--sizes", help="comma-separated sizes (seeds for swap, swapany)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--z3", default="z3")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as d:
        for family in args.family or list(DEFAULT_SIZES):
            sizes = ([int(x) for x in args.sizes.split(",")] if args.sizes else
                     DEFAULT_SIZES[family])
            run(args, family, sizes, d)
    return 0


if __name__ == "__main__":
    sys.exit(main())
