#!/usr/bin/env python3
"""Whole-program benchmark of the sat command on uniform random 3-SAT against
minisat.

For each number of variables n (50, 100, 150 and 200 by default) it generates
a fixed family of instances at clause ratio 4.26 (round(4.26 n) clauses of
three distinct variables with random signs, one seeded stream per instance),
writes each once as a kav script of one sat command over propositional
variables and once as DIMACS, and runs kav and minisat on every instance, one
process each, interleaved: each round runs every instance through both
programs in turn (which one goes first alternates from round to round). A
family's time in a round is the sum over its instances; the table gives the
median over the rounds of wall-clock and of processor time (user + system),
their ratios kav/minisat, and how kav's time grows from n/2 to n.

Every round checks the answers: kav and minisat must agree, and each model
that kav prints must satisfy every clause.

    bench/sat_random3.py build/release/shell/kav [--sizes 50,100,150,200]
        [--instances 20] [--rounds 5] [--ratio 4.26] [--minisat minisat]
"""
import argparse
import math
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time


def instance(n, m, seed):
    rng = random.Random(seed)
    return [[v if rng.random() < 0.5 else -v for v in rng.sample(range(1, n + 1), 3)]
            for _ in range(m)]


def kav_text(clauses):
    def lit(l):
        return f"x{l}" if l > 0 else f"~x{-l}"
    return "sat " + " & ".join("[" + " | ".join(lit(l) for l in c) + "]" for c in clauses) + ".\n"


def dimacs_text(n, clauses):
    return f"p cnf {n} {len(clauses)}\n" + "".join(" ".join(map(str, c)) + " 0\n" for c in clauses)


def timed(cmd):
    """Runs cmd; its standard output, exit code, wall and processor seconds."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.stdout.close()
    p.returncode = os.waitstatus_to_exitcode(status)
    return out.decode(), p.returncode, wall, usage.ru_utime + usage.ru_stime


def kav_answer(out, clauses):
    """True or False by kav's reply; a model that misses a clause is an error."""
    if out.startswith(":unsat"):
        return False
    if not out.startswith(":sat"):
        raise SystemExit(f"unexpected kav reply: {out[:200]!r}")
    model = {int(v): b == "true" for v, b in re.findall(r"x(\d+)\s*\|->\s*:(true|false)", out)}
    for c in clauses:
        if not any(model.get(abs(l)) == (l > 0) for l in c):
            raise SystemExit(f"kav's model misses the clause {c}")
    return True


def minisat_answer(code):
    if code not in (10, 20):
        raise SystemExit(f"minisat exited with {code}")
    return code == 10


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--sizes", default="50,100,150,200")
    ap.add_argument("--instances", type=int, default=20)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--ratio", type=float, default=4.26)
    ap.add_argument("--minisat", default="minisat")
    args = ap.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    with tempfile.TemporaryDirectory() as d:
        family = {}
        for n in sizes:
            m = round(args.ratio * n)
            family[n] = []
            for i in range(args.instances):
                clauses = instance(n, m, 1000 * n + i)
                base = os.path.join(d, f"r{n}_{i}")
                with open(base + ".kav", "w") as f:
                    f.write(kav_text(clauses))
                with open(base + ".cnf", "w") as f:
                    f.write(dimacs_text(n, clauses))
                family[n].append((clauses, base))
        # times[n][program][figure] lists one sum per round.
        times = {n: {p: {"wall": [], "cpu": []} for p in ("kav", "minisat")} for n in sizes}
        satisfiable = {}
        for r in range(args.rounds):
            for n in sizes:
                sums = {p: {"wall": 0.0, "cpu": 0.0} for p in ("kav", "minisat")}
                count = 0
                for clauses, base in family[n]:
                    runs = [("kav", [args.kav, base + ".kav"]),
                            ("minisat", [args.minisat, "-verb=0", base + ".cnf"])]
                    if r % 2:
                        runs.reverse()
                    answers = {}
                    for prog, cmd in runs:
                        out, code, wall, cpu = timed(cmd)
                        sums[prog]["wall"] += wall
                        sums[prog]["cpu"] += cpu
                        answers[prog] = (kav_answer(out, clauses) if prog == "kav"
                                         else minisat_answer(code))
                    if answers["kav"] != answers["minisat"]:
                        raise SystemExit(f"answers differ on {base}: {answers}")
                    count += answers["kav"]
                satisfiable[n] = count
                for prog in sums:
                    for fig in sums[prog]:
                        times[n][prog][fig].append(sums[prog][fig])
    med = {n: {p: {fig: statistics.median(v) for fig, v in t.items()} for p, t in times[n].items()}
           for n in sizes}
    print(f"random 3-SAT, clause ratio {args.ratio}, {args.instances} instances a size, "
          f"medians of {args.rounds} interleaved rounds (seconds summed over the instances)")
    print(f"{'n':>5} {'clauses':>7} {'sat':>4} | {'kav wall':>9} {'minisat':>8} {'ratio':>6} | "
          f"{'kav cpu':>8} {'minisat':>8} {'ratio':>6} | {'kav n/2 -> n':>12}")
    for n in sizes:
        k, s = med[n]["kav"], med[n]["minisat"]
        growth = ""
        if n % 2 == 0 and n // 2 in med:
            g = k["cpu"] / med[n // 2]["kav"]["cpu"]
            growth = f"x{g:.2f} (n^{math.log2(g):.1f})"
        print(f"{n:>5} {round(args.ratio * n):>7} {satisfiable[n]:>4} | {k['wall']:>9.3f} "
              f"{s['wall']:>8.3f} {k['wall'] / s['wall']:>6.2f} | {k['cpu']:>8.3f} {s['cpu']:>8.3f} "
              f"{k['cpu'] / max(s['cpu'], 1e-9):>6.2f} | {growth:>12}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
