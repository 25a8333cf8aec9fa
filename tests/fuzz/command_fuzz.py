#!/usr/bin/env python3
"""Random and mutated command scripts, fed to kav at its prompt.

A seeded generator writes scripts from the command language's grammar:
terms of every theory, atoms, formulas and commands, with numbers that are
small or far beyond every bound (widths, indices, exponents, integers that
no machine word holds), nesting a few thousand levels deep, arguments of the
wrong kind (a formula where a term belongs, a bit vector where a number
does) and names that are not defined. Every other script is then mutated
token by token: tokens dropped, doubled, swapped or replaced by a huge
number or a stray symbol. Each script runs in a fresh kav process on
standard input, where a failing command is answered and the session goes
on. A script fails the check when kav
  - writes a sanitizer report (AddressSanitizer, UndefinedBehaviorSanitizer),
  - dies of a signal, or
  - does not end within a generous deadline (a hang).
The failing script is written out so that it can be replayed.

Usage: command_fuzz.py <kav> [--seed N] [--count N] [--keep DIR]
CI runs a fixed seed and a bounded count; KAV_FUZZ_SCALE=k runs k times as
many scripts (for instance KAV_FUZZ_SCALE=50 ctest --preset debug -R fuzz).
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

DEADLINE = 60  # seconds per script: only a hang takes this long

HUGE = [
    "9223372036854775807",
    "9223372036854775808",
    "4611686018427387904",
    "1073741823",
    "16777217",
    "262145",
    "99999999999999999999999999",
]
# Exponents, and the numbers that mutations put anywhere, come from the
# values far beyond every bound only: a numeral raised to 1073741823 is a
# number of billions of bits, which the number library computes exactly
# (for minutes) rather than refusing.
HUGE_FAR = ["9223372036854775807", "9223372036854775808", "4611686018427387904",
            "99999999999999999999999999", "262145"]
SANITIZER = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer")

VARS = ["x", "y", "z", "u", "v"]
BVARS = ["b", "c"]
FUNS = ["f", "g"]
PVARS = ["p", "q"]


class Gen:
    def __init__(self, rnd):
        self.r = rnd

    def num(self):
        r = self.r.random()
        if r < 0.6:
            return str(self.r.randint(0, 9))
        if r < 0.8:
            return self.r.choice(HUGE_FAR)
        return f"{self.r.randint(1, 9)}/{self.r.randint(1, 9)}"

    def small(self):
        return str(self.r.randint(0, 6))

    def index(self):
        return self.r.choice(HUGE) if self.r.random() < 0.3 else self.small()

    def exponent(self):
        return self.r.choice(HUGE_FAR) if self.r.random() < 0.3 else self.small()

    def bvconst(self):
        return "0b" + "".join(self.r.choice("01") for _ in range(self.r.randint(1, 8)))

    def name(self):
        # Mostly known names, now and then one that nothing defines.
        if self.r.random() < 0.1:
            return self.r.choice(["undefined", "s99", "nowhere"])
        return self.r.choice(VARS)

    def term(self, d=0):
        r = self.r
        if d > 4 or r.random() < 0.25:
            leaf = r.random()
            if leaf < 0.45:
                return self.name()
            if leaf < 0.7:
                return self.num()
            if leaf < 0.8:
                return self.bvconst()
            if leaf < 0.9:
                return r.choice(BVARS) + "{bitvector[" + r.choice(["4", "8"] + HUGE[:2]) + "]}"
            return r.choice(["true", "false", "[]", "empty", "full", "S", "K", "I", "C"])
        t = lambda: self.term(d + 1)  # noqa: E731
        k = r.randrange(22)
        if k == 0:
            return f"{t()} + {t()}"
        if k == 1:
            return f"{t()} - {t()}"
        if k == 2:
            return f"{t()} * {t()}"
        if k == 3:
            return f"({t()}) ^ {self.exponent()}"
        if k == 4:
            return f"{r.choice(FUNS)}({', '.join(t() for _ in range(r.randint(1, 3)))})"
        if k == 5:
            return f"conc[{self.index()},{self.index()}]({t()}, {t()})"
        if k == 6:
            return f"{r.choice(BVARS)}[{self.index()}:{self.index()}]"
        if k == 7:
            return f"{t()} ++ {t()}"
        if k == 8:
            return f"{r.choice(['inj', 'out'])}[{self.index()}]({t()})"
        if k == 9:
            return f"cons({t()}, {t()})"
        if k == 10:
            return f"{r.choice(['car', 'cdr', 'inl', 'inr', 'outl', 'outr', 'hd', 'tl'])}({t()})"
        if k == 11:
            return f"{t()} :: {t()}"
        if k == 12:
            return f"{t()}[{t()} := {t()}]"
        if k == 13:
            return f"{t()}[{t()}]"
        if k == 14:
            return f"create({t()})"
        if k == 15:
            return f"lambda x, y: {t()}"
        if k == 16:
            return f"{t()} $ {t()}"
        if k == 17:
            return f"{t()} {r.choice(['union', 'inter'])} {t()}"
        if k == 18:
            return f"-{t()}"
        if k == 19:
            return f"{r.choice(VARS)}{{{r.choice(['int', 'real'])}}}"
        if k == 20:
            n = r.choice([50, 400, 3000])
            return "(" * n + t() + ")" * n
        return f"({t()})"

    def atom(self):
        r = self.r
        if r.random() < 0.05:
            return r.choice(["tt", "ff"])
        rel = r.choice(["=", "<>", "<", ">", "<=", ">=", "sub"])
        return f"{self.term(1)} {rel} {self.term(1)}"

    def prop(self, d=0):
        r = self.r
        if d > 4 or r.random() < 0.3:
            return self.atom() if r.random() < 0.7 else r.choice(PVARS)
        p = lambda: self.prop(d + 1)  # noqa: E731
        k = r.randrange(8)
        if k == 0:
            return f"{p()} & {p()}"
        if k == 1:
            return f"{p()} | {p()}"
        if k == 2:
            return f"{p()} => {p()}"
        if k == 3:
            return f"{p()} <=> {p()}"
        if k == 4:
            return f"{p()} # {p()}"
        if k == 5:
            return f"~{p()}"
        if k == 6:
            return f"if {p()} then {p()} else {p()} end"
        n = r.choice([10, 500, 3000])
        return "[p & " * n + p() + "]" * n

    def optname(self):
        r = self.r.random()
        if r < 0.8:
            return ""
        return "@" + self.r.choice(["s1", "s2", "nowhere"]) + " "

    def command(self):
        r = self.r
        t, a, p, o = self.term, self.atom, self.prop, self.optname
        # The wrong kind of argument now and then: a formula for a term.
        if r.random() < 0.05:
            t = lambda d=0: self.prop(2)  # noqa: E731
        k = r.randrange(30)
        if k < 5:
            return f"assert {o()}{a()}" + "".join(f", {a()}" for _ in range(r.randint(0, 2)))
        if k < 7:
            return f"{r.choice(['valid', 'unsat'])} {o()}{a()}"
        if k < 10:
            return f"{r.choice(['can', 'sigma'])} {t()}"
        if k == 10:
            return f"simplify {a()}"
        if k == 11:
            return f"{r.choice(['ctxt', 'check', 'model', 'split'])} {o()}".rstrip()
        if k == 12:
            return f"show {o()}{r.choice(['', 'la', 'u', 'v', 'bv', 'nowhere'])}".rstrip()
        if k == 13:
            return f"find {o()}{r.choice(['la', 'u', 'v'])} {t()}"
        if k == 14:
            return f"{r.choice(['inv', 'use'])} {o()}{r.choice(['la', 'u', 'p'])} {t()}"
        if k == 15:
            return f"{r.choice(['dom', 'diseq', 'sup', 'inf'])} {o()}{t()}"
        if k == 16:
            return f"solve {r.choice(['la', 'bv', 'p', 'cop', 'u'])} {t()} = {t()}"
        if k < 20:
            return f"sat {o()}{p()}"
        if k == 20:
            return r.choice(["save", "save s1", "restore s1", "restore nowhere", "remove s2"])
        if k == 21:
            return r.choice(["forget", "undo", "reset", "symtab", "symtab x", "get"])
        if k == 22:
            return f"def {r.choice(VARS)} := {t()}"
        if k == 23:
            return f"prop {r.choice(PVARS)} := {p()}"
        if k == 24:
            kind = r.choice(["int", "real", "bitvector[8]", f"bitvector[{r.choice(HUGE)}]"])
            return f"sig {r.choice(BVARS + VARS)} : {kind}"
        if k == 25:
            return f"{t()} cmp {t()}"
        if k == 26:
            return r.choice(["get pretty", "pretty := sexpr", "pretty := mixfix",
                             "justifications := false", "justifications := true",
                             "integersolve := false", "get nowhere", "compactify := maybe"])
        if k == 27:
            return r.choice(["help", "help sat", "help <term>", "trace la", "untrace"])
        if k == 28:
            return f"assert {a()}"
        return f"valid {a()}, {a()}"

    def script(self, n):
        return [self.command() + "." for _ in range(n)]


def tokens(text):
    out, cur = [], ""
    for ch in text:
        if ch.isalnum() or ch == "_":
            cur += ch
        else:
            if cur:
                out.append(cur)
                cur = ""
            if not ch.isspace():
                out.append(ch)
    if cur:
        out.append(cur)
    return out


def mutate(rnd, script):
    toks = tokens(" ".join(script))
    for _ in range(rnd.randint(1, 6)):
        if not toks:
            break
        i = rnd.randrange(len(toks))
        k = rnd.randrange(5)
        if k == 0:
            del toks[i]
        elif k == 1:
            toks.insert(i, toks[i])
        elif k == 2:
            j = rnd.randrange(len(toks))
            toks[i], toks[j] = toks[j], toks[i]
        elif k == 3:
            toks[i] = rnd.choice(HUGE_FAR)
        else:
            toks.insert(i, rnd.choice(list("()[]{},:.;=<>~|&^$@-+*") + ["0b", "lambda", "if"]))
    # Spaces between all tokens keep the lexer's longest match from gluing
    # them into something else than the mutation meant.
    return " ".join(toks).replace(" . ", ".\n") + "\n"


def run(kav, text):
    """The verdict on one script: None when kav ended cleanly, else why not."""
    try:
        p = subprocess.run([kav], input=text.encode("latin-1"), capture_output=True,
                           timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        return f"no end within {DEADLINE} seconds"
    err = p.stderr.decode("latin-1") + p.stdout.decode("latin-1")
    for mark in SANITIZER:
        if mark in err:
            line = next(ln for ln in err.split("\n") if mark in ln)
            return "sanitizer: " + line.strip()
    if p.returncode < 0:
        return f"killed by signal {-p.returncode}"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--commands", type=int, default=25)
    ap.add_argument("--keep", default=tempfile.gettempdir())
    args = ap.parse_args()
    count = args.count * int(os.environ.get("KAV_FUZZ_SCALE", "1"))
    rnd = random.Random(args.seed)
    gen = Gen(rnd)
    failures = 0
    for i in range(count):
        script = gen.script(args.commands)
        text = mutate(rnd, script) if i % 2 else "\n".join(script) + "\n"
        why = run(args.kav, text)
        if why:
            failures += 1
            path = os.path.join(args.keep, f"kav_fuzz_{args.seed}_{i}.kav")
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)
            print(f"script {i}: {why} (replay: {args.kav} < {path})")
    print(f"{count} scripts, {failures} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
