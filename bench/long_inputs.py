#!/usr/bin/env python3
"""Whole-program benchmark: inputs that share structure or form long chains.

Each family is a script generated at a size n; the script runs it through
kav in batch mode at n, 2n, 4n, ... and prints the wall time and peak memory
of each run together with their growth from n to 2n.  Time that grows by
about 2 per doubling is linear, by a bit more n log n; 4 is quadratic.  The
shared-definition families double the number of tree nodes per level but
add only one distinct subterm, so their time should stay flat.  In the
union and intersection chains of sets every step rewrites all the solved
equations of the chain, each of which mentions all the newer variables, so
they stay quadratic in time and memory at best; so does the subset chain,
whose every step rebuilds the diagrams of all the earlier sets.  So do the
chains of `x(i) < x(i+1)`, whose solved form gives x(i) a row of i
monomials, and the rising lower bounds `x >= i`, each of which moves the
constant of every row of the chain (and each named state keeps its own
rows), and the strict bounds `x > i` as well.  The chain of integer equations `2 x(i) + 3 x(i+1) = c` rewrites
every row at each step too, and the constants of its general solution gain
digits with each step.  The closed chains `cycle-*` (x(i+1) = cons(x(i),
y(i)), inl(x(i)) or f(x(i), y(i)), then x(n) = x0 by assert, sat or
unsat) refute the pairs and the injections; the cone of influence then
reasserts the chain from its far end, each atom rewriting every row solved
before it, so a step costs the rows, and a chain of pairs also indexes
every y(i) under every later row: they stay quadratic.

Each row gives n, the wall time, the peak resident memory, and the ratios
of both to the row before.  A run past --limit seconds is killed and ends
its family.  --emit prints one script instead, for comparing replies.

Usage: bench/long_inputs.py <kav> [--family NAME ...] [--start N] [--steps K]
                                  [--limit SECONDS] [--emit NAME N]
  e.g. bench/long_inputs.py build/release/shell/kav --family cons --steps 4
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time


def shared_terms(n):
    lines = ["def t0 := x."]
    lines += [f"def t{i + 1} := f(t{i}, t{i})." for i in range(n)]
    lines.append(f"assert t{n} = y.")
    return lines


def shared_props(n):
    lines = ["prop p0 := z = 0."]
    lines += [f"prop p{i + 1} := [p{i} & p{i}] | [p{i} # z{i} = 1]." for i in range(n)]
    lines.append(f"sat p{n}.")
    return lines


def cons(n):
    return ["assert y = " + " :: ".join(["a"] * n) + " :: b."]


def numeral_cons(n):
    return ["assert y = " + " :: ".join(str(i) for i in range(n)) + " :: b."]


def writes(n):
    return ["assert b = a" + "".join(f"[{i} := x{i}]" for i in range(n)) + "."]


def var_writes(n):
    return ["assert b = a" + "".join(f"[i{i} := x{i}]" for i in range(n)) + "."]


def less(n):
    return [f"assert x{i} < x{i + 1}." for i in range(n)]


def int_less(n):
    return ["sig " + ", ".join(f"x{i}" for i in range(n + 1)) + " : int."] + less(n)


def int_equations(n):
    return ["sig " + ", ".join(f"x{i}" for i in range(n + 1)) + " : int."] + [
        f"assert 2 * x{i} + 3 * x{i + 1} = {i % 5 + 1}." for i in range(n)]


def lower_bounds(n):
    return [f"assert x >= {i}." for i in range(n)]


def strict_lower_bounds(n):
    return [f"assert x > {i}." for i in range(n)]


def le_chain(last):
    """x(i) <= x(i+1), then a last line about the ends of the chain. Closing
    the cycle forces every slack of the chain to 0: each is substituted into
    the rows that hold it, and all the variables meet in one class; when the
    last line is refuted, the semantic cone of influence asserts the chain
    again into a scratch context and refutes it once more."""

    def gen(n):
        lines = [f"assert x{i} <= x{i + 1}." for i in range(n)]
        return lines + [last.format(n=n)]

    return gen


def equal(n):
    return [f"assert x{i} = {i}." for i in range(n)]


def concat(n):
    return ["sig a : bitvector[1].", "assert y = " + " ++ ".join(["a"] * n) + "."]


def chain_defs(n):
    lines = ["def a0 := x."]
    lines += [f"def a{i + 1} := f(a{i})." for i in range(n)]
    lines.append(f"assert a{n} = y.")
    return lines


def sigma_sum(n):
    return ["sigma " + " + ".join(f"x{i}" for i in range(n)) + "."]


def reads(n):
    return ["can a" + "[0]" * n + "."]


def products(n):
    return [f"assert x{i + 1} = x{i} * y." for i in range(n)]


def write_asserts(n):
    return [f"assert a{i + 1} = a{i}[j{i} := v{i}]." for i in range(n)]


def read_write_asserts(n):
    return write_asserts(n) + [f"sat [a{n}[j0] = v0] & [j0 <> j1]."]


def pairs(n):
    return [f"assert x{i + 1} = cons(x{i}, c)." for i in range(n)]


def cars(n):
    return [f"assert x{i} = car(x{i + 1})." for i in range(n)]


def outs(n):
    """x(i) = outl(x(i+1)): every step rewrites every earlier row, each the
    projection of the next one's."""
    return [f"assert x{i} = outl(x{i + 1})." for i in range(n)]


def set_chain(ops):
    """s(i+1) = s(i) op t(i) with op cycling through ops, then subset,
    satisfiability and canonical-form queries on the ends of the chain."""

    def gen(n):
        lines = [f"assert s{i + 1} = s{i} {ops[i % len(ops)]} t{i}." for i in range(n)]
        lines += [f"valid s0 sub s{n}.", f"valid s{n} sub s0.", f"sat [s0 = full & s{n} = empty].",
                  f"can s{n - 1} inter t{n - 1}.", f"assert s{n} = empty."]
        return lines

    return gen


def set_sub(n):
    """s(i) sub s(i+1): each solved set is the next one's diagram under one
    more fresh variable, so with shared nodes the state stays linear in the
    chain while its printed form is quadratic; then the queries of the set
    chains on its ends."""
    lines = [f"assert s{i} sub s{i + 1}." for i in range(n)]
    lines += [f"valid s0 sub s{n}.", f"valid s{n} sub s0.", f"sat [s0 = full & s{n} = empty].",
              f"can s{n - 1} inter s{n}.", f"assert s{n} = empty."]
    return lines


def cycle(rhs, last):
    """x(i+1) = rhs(i) for i < n, then `last x(n) = x0`: the chain closes on
    its start.  With pairs or injections that is a contradiction whose
    explanation is the whole chain, which the cone of influence reasserts
    from the closing atom, so from the far end of the chain: each atom
    rewrites every row solved before it."""

    def gen(n):
        return [f"assert x{i + 1} = {rhs(i)}." for i in range(n)] + [f"{last} x{n} = x0."]

    return gen


CYCLE_TERMS = {"pairs": lambda i: f"cons(x{i}, y{i})", "inl": lambda i: f"inl(x{i})",
               "apps": lambda i: f"f(x{i}, y{i})"}


# name: (generator, default first size, steps); the shared families count
# levels and go up by two levels per step (the tree size quadruples).
FAMILIES = {
    "shared-terms": (shared_terms, 8, 7),
    "shared-props": (shared_props, 8, 7),
    "cons": (cons, 500, 5),
    "numeral-cons": (numeral_cons, 500, 5),
    "writes": (writes, 500, 5),
    "var-writes": (var_writes, 500, 5),
    "less": (less, 250, 5),
    "int-less": (int_less, 250, 5),
    "lower-bounds": (lower_bounds, 125, 5),
    "strict-lower-bounds": (strict_lower_bounds, 125, 5),
    "le-chain-sat": (le_chain("sat x{n} < x0."), 250, 4),
    "le-chain-unsat": (le_chain("unsat x{n} < x0."), 250, 4),
    "le-chain-valid": (le_chain("valid x0 <= x{n}."), 250, 4),
    "le-chain-cycle": (le_chain("assert x{n} <= x0."), 250, 4),
    "int-equations": (int_equations, 25, 5),
    "equal": (equal, 6250, 5),
    "concat": (concat, 6250, 5),
    "chain-defs": (chain_defs, 6250, 5),
    "sigma": (sigma_sum, 5000, 5),
    "reads": (reads, 12500, 5),
    "products": (products, 125, 5),
    "write-asserts": (write_asserts, 250, 5),
    "read-write-asserts": (read_write_asserts, 250, 5),
    "pairs": (pairs, 1000, 5),
    "cars": (cars, 1000, 5),
    "outs": (outs, 125, 4),
    "set-union": (set_chain(["union"]), 25, 4),
    "set-inter": (set_chain(["inter"]), 25, 4),
    "set-mixed": (set_chain(["union", "inter"]), 25, 4),
    "set-sub": (set_sub, 80, 5),
}
for _kind, _rhs in CYCLE_TERMS.items():
    for _last in ("assert", "sat", "unsat"):
        _name = f"cycle-{_kind}" + ("" if _last == "assert" else f"-{_last}")
        FAMILIES[_name] = (cycle(_rhs, _last), 125, 4)
SHARED = {"shared-terms", "shared-props"}


# GNU time measures the peak of kav alone; the rusage of a child that Python
# forked also counts the interpreter's pages from before the exec.
GNU_TIME = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None


def run_limited(kav, lines, limit):
    """Wall time, peak resident memory (MB) and exit status of kav in batch
    mode on the script; None when it ran past limit seconds and was killed."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "script.kav")
        memfile = os.path.join(d, "mem")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        cmd = [kav, path]
        if GNU_TIME:
            cmd = [GNU_TIME, "-f", "%M", "-o", memfile] + cmd
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.perf_counter() - start > limit:
                os.killpg(proc.pid, signal.SIGKILL)
                os.wait4(proc.pid, 0)
                return None
            time.sleep(0.005)
        elapsed = time.perf_counter() - start
        mem = usage.ru_maxrss / 1024.0
        if GNU_TIME:
            with open(memfile) as f:
                mem = int(f.read().split()[-1]) / 1024.0
        return elapsed, mem, os.waitstatus_to_exitcode(status)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--family", action="append", choices=sorted(FAMILIES))
    ap.add_argument("--start", type=int, help="first size (default per family)")
    ap.add_argument("--steps", type=int, help="number of sizes (default per family)")
    ap.add_argument("--limit", type=float, default=60.0, help="seconds before a run is given up")
    ap.add_argument("--emit", nargs=2, metavar=("NAME", "N"), help="print one script and stop")
    args = ap.parse_args()
    if args.emit:
        print("\n".join(FAMILIES[args.emit[0]][0](int(args.emit[1]))))
        return 0
    print(f"{'family':<20}{'n':>8}{'time s':>10}{'peak MB':>10}{'time x':>9}{'mem x':>8}")
    for name in args.family or list(FAMILIES):
        gen, first, steps = FAMILIES[name]
        n = args.start or first
        prev = None
        for _ in range(args.steps or steps):
            r = run_limited(args.kav, gen(n), args.limit)
            if r is None:
                print(f"{name:<20}{n:>8}{'> ' + str(int(args.limit)):>10}")
                break
            t, mem, code = r
            grow = f"{t / prev[0]:>9.2f}{mem / prev[1]:>8.2f}" if prev else ""
            flag = "" if code == 0 else f"  (exit {code})"
            print(f"{name:<20}{n:>8}{t:>10.3f}{mem:>10.1f}{grow}{flag}", flush=True)
            prev = (t, mem)
            n = n + 2 if name in SHARED else n * 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
