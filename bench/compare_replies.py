#!/usr/bin/env python3
"""Runs two kav binaries on the same generated scripts and reports every
difference in stdout, stderr or exit status.

The scripts come from the generators of the oracles (random assertions over
linear arithmetic and uninterpreted functions, with the valid and unsat
queries of the prompt sessions; random sat commands over Boolean
combinations of atoms), from a generator of reads and writes of arrays, from
a generator of chains of pairs, list cells and injections (over variables
or over numerals), from a generator of chains of array writes at numeral
and variable indices, from a generator of products of variables and sums
under equalities, disequalities and bounds, and from the families of bench/families.py and chains
of set equations and of subsets at small sizes. Every script runs in batch
mode (a file, or the prompt reading stdin) in both proof modes; assertion
scripts end with show commands, so that the printed contexts, solution sets
and partitions are compared too.

    bench/compare_replies.py OLD_KAV NEW_KAV [--count N] [--seed S] [--jobs J]

Exit status 0 when no reply differs, 1 otherwise.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "oracle"))
sys.path.insert(0, HERE)
from assert_oracle import Gen, commands_of, kav_atom  # noqa: E402
from sat_oracle import formula, small_atom  # noqa: E402
import families  # noqa: E402

FLIP = {"=": "<>", "<>": "=", "<": ">=", "<=": ">", ">": "<=", ">=": "<"}
SHOWS = "show.\nshow v.\nshow la.\nshow u.\nshow p.\n"


def assert_script(rnd):
    """An assertion script of the assertion oracle, with valid and unsat
    queries between the assertions and show commands at the end."""

    def query(gen, earlier, commands):
        if earlier and rnd.random() < 0.5:
            pool = earlier + [(FLIP[r], a, b) for r, a, b in earlier] + [gen.atom()]
            atoms = [rnd.choice(pool) for _ in range(rnd.choice([1, 1, 2]))]
            commands.append(("query", rnd.choice(["valid", "unsat"]) + " " + ", ".join(map(kav_atom, atoms)) + "."))

    _, commands = commands_of(rnd, query)
    lines = ["assert " + ", ".join(map(kav_atom, c[1])) + "." if c[0] == "assert" else c[1] for c in commands]
    return "\n".join(lines) + "\n" + SHOWS


def sat_script(rnd):
    """Sat commands in the manner of the sat oracle, against a context of a
    few random atoms (not filtered for satisfiability here)."""
    gen = Gen(rnd)
    lines = []
    if rnd.random() < 0.6:
        for _ in range(rnd.randint(1, 4)):
            a = gen.atom() if rnd.random() < 0.3 else small_atom(rnd)
            lines.append(f"assert {kav_atom(a)}.")
    for _ in range(rnd.randint(1, 4)):
        parts = [formula(gen, rnd, rnd.randint(0, 2)) for _ in range(rnd.randint(2, 7))]
        lines.append("sat " + " & ".join(k for k, _ in parts) + ".")
    return "\n".join(lines) + "\n"


def array_term(rnd, depth):
    """A random array term over a, b, c with writes at i, j, k of x, y, z
    and reads."""
    if depth == 0 or rnd.random() < 0.4:
        return rnd.choice(["a", "b", "c"])
    inner = array_term(rnd, depth - 1)
    return f"{inner}[{rnd.choice('ijk')} := {element(rnd, depth - 1)}]"


def element(rnd, depth):
    if depth == 0 or rnd.random() < 0.6:
        return rnd.choice(["x", "y", "z"])
    return f"{array_term(rnd, depth - 1)}[{rnd.choice('ijk')}]"


def array_atom(rnd):
    k = rnd.randrange(5)
    if k == 0:
        i, j = rnd.sample("ijk", 2)
        return f"{i} {rnd.choice(['=', '<>'])} {j}"
    if k == 1:
        return f"{rnd.choice('abc')} = {array_term(rnd, 2)}"
    if k == 2:
        return f"{array_term(rnd, 2)}[{rnd.choice('ijk')}] {rnd.choice(['=', '<>'])} {element(rnd, 2)}"
    if k == 3:
        return f"{rnd.choice('abc')} {rnd.choice(['=', '<>'])} {rnd.choice('abc')}"
    return f"{element(rnd, 2)} {rnd.choice(['=', '<>'])} {element(rnd, 2)}"


def array_script(rnd):
    """Assertions and sat commands over reads and writes."""
    lines = [f"assert {array_atom(rnd)}." for _ in range(rnd.randint(2, 8))]
    for _ in range(rnd.randint(0, 2)):
        parts = []
        for _ in range(rnd.randint(2, 5)):
            a = f"[{array_atom(rnd)}]"
            if rnd.random() < 0.4:
                a = f"[{a} | [{array_atom(rnd)}]]"
            parts.append(a)
        lines.append("sat " + " & ".join(parts) + ".")
    return "\n".join(lines) + "\n" + SHOWS.replace("show la.\n", "show arr.\n")


CHAIN_VARS = ["a", "b", "c", "x", "y", "z"]


def chain_leaf(rnd):
    if rnd.random() < 0.8:
        return rnd.choice(CHAIN_VARS)
    return rnd.choice(["0", "1", "f(a)", "car(x)", "outr(y)", "a :: b"])


def chain_side(rnd, numerals):
    """A side argument of a chain: a variable, now and then another leaf,
    and in chains with numerals mostly a small numeral (often met twice)."""
    k = rnd.random()
    if numerals and k < 0.6:
        return str(rnd.randrange(-1, 4))
    if numerals and k < 0.65:
        return rnd.choice(["0b1", "0b01", "x + 1"])
    return chain_leaf(rnd) if k < 0.8 else rnd.choice(CHAIN_VARS)


def chain_term(rnd):
    """A chain of pairs, list cells and injections, mostly over variables
    or mostly over numerals, as the equalities that name one sub-term per
    step meet them; now and then a redex, a constant or a second compound
    argument."""
    t = chain_leaf(rnd)
    numerals = rnd.random() < 0.4
    for _ in range(rnd.choice([1, 2, 3, 4, 6, 9, 14, 25])):
        side = chain_side(rnd, numerals) if numerals or rnd.random() < 0.15 else rnd.choice(CHAIN_VARS)
        k = rnd.randrange(16)
        if k < 7:
            t = f"{side} :: ({t})"
        elif k == 7:
            t = f"cons({side}, {t})"
        elif k == 8:
            t = f"cons({t}, {side})"
        elif k == 9:
            t = f"({side}, {t})"
        elif k < 14:
            t = f"{rnd.choice(['inl', 'inr'])}({t})"
        else:
            t = f"{rnd.choice(['outl', 'outr', 'car', 'cdr', 'hd', 'tl'])}({t})"
    return t


def chain_atom(gen, rnd):
    """An equality or disequality of a variable and a chain, in the form of
    the atoms of the formula generator (kav text, no SMT-LIB text)."""
    x = rnd.choice(CHAIN_VARS + ["u", "w"])
    rel = "=" if rnd.random() < 0.8 else "<>"
    rhs = chain_term(rnd) if rnd.random() < 0.85 else rnd.choice(CHAIN_VARS)
    return f"{x} {rel} {rhs}", ""


def commands_over(rnd, atom):
    """Assertions, sat commands and queries over the atoms of atom(gen,
    rnd), one a line."""
    gen = Gen(rnd)
    lines = []
    for _ in range(rnd.randint(1, 6)):
        k = rnd.random()
        if k < 0.45:
            lines.append(f"assert {atom(gen, rnd)[0]}.")
        elif k < 0.75:
            parts = [formula(gen, rnd, rnd.randint(0, 2), atom)[0]
                     for _ in range(rnd.randint(1, 4))]
            lines.append("sat " + " & ".join(parts) + ".")
        else:
            lines.append(f"{rnd.choice(['valid', 'unsat'])} {atom(gen, rnd)[0]}.")
    return lines


def chain_script(rnd):
    """Assertions, sat commands and queries over chains of pairs and
    injections, then the solution sets of both theories."""
    lines = commands_over(rnd, chain_atom)
    return "\n".join(lines) + "\nshow.\nshow v.\nshow p.\nshow cop.\nshow la.\n"


WRITE_INDICES = ["0", "1", "2", "3", "i", "j", "k", "i + 1"]


def write_chain(rnd):
    """A chain of writes into a or b at numerals and variables (often the
    same index twice), of variables and numerals, now and then read."""
    t = rnd.choice(["a", "b"])
    for _ in range(rnd.choice([1, 2, 3, 5, 8, 13, 21])):
        i = rnd.choice(WRITE_INDICES)
        v = rnd.choice(["x", "y", "z"]) if rnd.random() < 0.7 else str(rnd.randrange(3))
        t = f"{t}[{i} := {v}]"
    if rnd.random() < 0.2:
        t = f"{t}[{rnd.choice(WRITE_INDICES)}]"
    return t


def write_atom(gen, rnd):
    """An equality or disequality of an array and a write chain, a read of
    a chain, or a relation of two indices."""
    k = rnd.random()
    if k < 0.6:
        return f"{rnd.choice(['b', 'c'])} {'=' if rnd.random() < 0.8 else '<>'} {write_chain(rnd)}", ""
    if k < 0.85:
        return (f"{write_chain(rnd)}[{rnd.choice(WRITE_INDICES)}] {rnd.choice(['=', '<>'])} "
                f"{rnd.choice(['x', 'y', 'z', '0', '1'])}", "")
    return f"{rnd.choice('ijk')} {rnd.choice(['=', '<>'])} {rnd.choice(WRITE_INDICES)}", ""


def write_chain_script(rnd):
    """Assertions, sat commands and queries over chains of array writes at
    numeral and variable indices, read back at various indices, then the
    solution sets of arrays and arithmetic."""
    lines = commands_over(rnd, write_atom)
    reads = " ".join(f"can b[{i}]." for i in rnd.sample(WRITE_INDICES, 2))
    return "\n".join(lines) + f"\n{reads}\nshow.\nshow v.\nshow arr.\nshow la.\n"


PRODUCT_VARS = ["x", "y", "z", "u"]


def product_term(rnd, depth=0):
    """A product of variables and sums, a sum of products, or a leaf."""
    k = rnd.random()
    if depth >= 2 or k < 0.25:
        return rnd.choice(PRODUCT_VARS + ["1", "2", "-3", "1/2"])
    if k < 0.6:
        return f"{product_term(rnd, depth + 1)} * {product_term(rnd, depth + 1)}"
    if k < 0.8:
        return f"({product_term(rnd, depth + 1)} + {product_term(rnd, depth + 1)})"
    return f"{rnd.choice(['2', '-1', '3/2'])} * ({product_term(rnd, depth + 1)} - {rnd.choice(PRODUCT_VARS)})"


def product_atom(gen, rnd):
    """An equality, a disequality or a bound of a product term and a term."""
    rel = rnd.choice(["=", "=", "<>", "<", "<=", ">", ">="])
    rhs = product_term(rnd, 1) if rnd.random() < 0.6 else rnd.choice(PRODUCT_VARS + ["0", "1"])
    return f"{product_term(rnd)} {rel} {rhs}", ""


def product_script(rnd):
    """Assertions, sat commands and queries over products of variables
    (chains, products of sums, bounds), then canonical forms, sigma and the
    solution sets of arithmetic and products."""
    lines = commands_over(rnd, product_atom)
    t = product_term(rnd)
    return "\n".join(lines) + f"\ncan {t}.\nsigma {t}.\nshow.\nshow v.\nshow la.\nshow nl.\n"


def set_chain_script(ops, n):
    """s(i+1) = s(i) op t(i), subset and satisfiability queries on the ends
    of the chain, and the solved form before and after closing it."""
    lines = [f"assert s{i + 1} = s{i} {ops[i % len(ops)]} t{i}." for i in range(n)]
    lines += [f"valid s0 sub s{n}.", f"valid s{n} sub s0.", f"sat [s0 = full & s{n} = empty].",
              f"can s{n - 1} inter t{n - 1}.", f"sigma s{n} union t0.", "show.", "show pset.",
              f"assert s{n} = empty.", "show pset.", f"assert s{n // 2} = full.", "show."]
    return "\n".join(lines) + "\n"


def set_sub_script(n):
    """s(i) sub s(i+1), then the queries and solved forms of the set chains."""
    lines = [f"assert s{i} sub s{i + 1}." for i in range(n)]
    lines += [f"valid s0 sub s{n}.", f"valid s{n} sub s0.", f"sat [s0 = full & s{n} = empty].",
              f"can s{n - 1} inter s{n}.", f"sigma s{n} union s0.", "show.", "show pset.",
              f"assert s{n} = empty.", "show pset.", f"assert s{n // 2} = full.", "show."]
    return "\n".join(lines) + "\n"


def family_scripts():
    out = [set_chain_script(ops, n) for ops in (["union"], ["inter"], ["union", "inter"])
           for n in (2, 5, 9)]
    out += [set_sub_script(n) for n in (2, 5, 9, 30)]
    for n in (5, 20, 60):
        for fam in ("eqchain", "ltchain", "lechain"):
            out.append(families.FAMILIES[fam](n)[0])
    for seed in range(1, 9):
        out.append(families.swap(seed, indices=5, swaps=2)[0])
    return out


def run(kav, path, args, stdin):
    try:
        p = subprocess.run([kav] + args + ([] if stdin is not None else [path]), input=stdin,
                           capture_output=True, text=True, timeout=120)
        return p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        return "", "", "timeout"


def compare(old, new, index, text):
    with tempfile.NamedTemporaryFile("w", suffix=".kav", delete=False) as f:
        f.write(text)
        path = f.name
    diffs = []
    try:
        for mode in ("dep", "no"):
            for stdin in (None, text):
                args = ["-proofmode", mode] + (["-prompt", "PROMPT"] if stdin is not None else [])
                a = run(old, path, args, stdin)
                b = run(new, path, args, stdin)
                for what, x, y in zip(("stdout", "stderr", "status"), a, b):
                    if x != y:
                        how = "stdin" if stdin is not None else "file"
                        diffs.append(f"script {index} ({how}, proof mode {mode}): {what} differs\n"
                                     f"--- script:\n{text}--- old:\n{x}\n--- new:\n{y}\n")
    finally:
        os.unlink(path)
    return diffs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    scripts = family_scripts()
    while len(scripts) < args.count:
        k = len(scripts) % 6
        scripts.append(assert_script(rnd) if k == 0 else sat_script(rnd) if k == 1 else
                       array_script(rnd) if k == 2 else chain_script(rnd) if k == 3 else
                       write_chain_script(rnd) if k == 4 else product_script(rnd))
    diffs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
        for d in ex.map(lambda p: compare(args.old, args.new, p[0], p[1]), enumerate(scripts)):
            diffs += d
    for d in diffs[:20]:
        print(d)
    print(f"{len(scripts)} scripts, 4 runs each (file and prompt, proof modes dep and no): "
          f"{len(diffs)} differences")
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
