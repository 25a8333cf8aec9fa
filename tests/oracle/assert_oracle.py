#!/usr/bin/env python3
"""Random assertion scripts over linear arithmetic and uninterpreted
functions, run through kav in batch mode and judged by z3.

Each script declares some variables integer (or none, in the rational
fragment) and asserts random atoms, one or a few per assert command. For
every reply of kav in batch mode, z3 judges it against the atoms asserted
before:
  ":valid J"   the earlier atoms entail the new one, and so does J alone;
  ":unsat J"   the earlier atoms and the new ones are unsatisfiable, and so
               is J alone (J holds asserted atoms only);
  ":ok sN"     in the rational fragment, the atoms so far are satisfiable.
A script ends at its first ":unsat", as batch mode stops there. The same
assertions then run at the prompt with valid and unsat queries between
them: every ":true" of valid is an entailment, every ":true" of unsat an
inconsistency, and in the rational fragment every ":false" of unsat is
satisfiable.

Usage: assert_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/assert_oracle.py build/release/shell/kav --seed 7 --count 5000
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

VARS = ["x", "y", "z", "u", "v"]
FUNS = {"f": 1, "g": 1, "h": 2}


# Terms are tuples: ("num", q), ("var", x), ("app", f, args), ("add", [t]),
# ("mul", q, t). Printed both ways from the same value.


def kav_term(t):
    k = t[0]
    if k == "num":
        q = t[1]
        return str(q.numerator) if q.denominator == 1 else f"{q.numerator}/{q.denominator}"
    if k == "var":
        return t[1]
    if k == "app":
        return t[1] + "(" + ", ".join(kav_term(a) for a in t[2]) + ")"
    if k == "add":
        return "(" + " + ".join(kav_term(a) for a in t[1]) + ")"
    return "(" + kav_term(("num", t[1])) + " * " + kav_term(t[2]) + ")"


def smt_num(q):
    s = f"(/ {abs(q.numerator)}.0 {q.denominator}.0)"
    return f"(- {s})" if q < 0 else s


def smt_term(t):
    k = t[0]
    if k == "num":
        return smt_num(t[1])
    if k == "var":
        return "v_" + t[1]
    if k == "app":
        return "(f_" + t[1] + " " + " ".join(smt_term(a) for a in t[2]) + ")"
    if k == "add":
        return "(+ " + " ".join(smt_term(a) for a in t[1]) + ")" if len(t[1]) > 1 else smt_term(t[1][0])
    return "(* " + smt_num(t[1]) + " " + smt_term(t[2]) + ")"


RELS = {"=": "=", "<>": "distinct", "<": "<", "<=": "<=", ">": ">", ">=": ">="}


def kav_atom(a):
    return f"{kav_term(a[1])} {a[0]} {kav_term(a[2])}"


def smt_atom(a):
    return f"({RELS[a[0]]} {smt_term(a[1])} {smt_term(a[2])})"


class Gen:
    def __init__(self, rnd):
        self.r = rnd

    def leaf(self, depth):
        r = self.r
        if depth > 0 and r.random() < 0.3:
            f = r.choice(sorted(FUNS))
            return ("app", f, [self.term(depth - 1) for _ in range(FUNS[f])])
        return ("var", r.choice(VARS))

    def term(self, depth=1):
        r = self.r
        n = r.choice([1, 1, 2, 2, 3])
        parts = []
        for _ in range(n):
            c = Fraction(r.choice([-3, -2, -1, 1, 1, 2, 3]), r.choice([1, 1, 1, 2]))
            t = self.leaf(depth)
            parts.append(t if c == 1 else ("mul", c, t))
        if r.random() < 0.5:
            parts.append(("num", Fraction(r.randint(-4, 4))))
        return ("add", parts) if len(parts) > 1 else parts[0]

    def atom(self):
        r = self.r
        rel = r.choice(["=", "=", "<>", "<", "<=", ">", ">="])
        if rel in ("=", "<>") and r.random() < 0.4:
            # An equality between uninterpreted terms, for congruence.
            return (rel, self.leaf(2), self.leaf(2))
        return (rel, self.term(), self.term())


# Justifications: the set of atoms as kav prints them, "{a1, a2, ...}".

TOKEN = re.compile(r"\s*(<>|>=0|>0|[-]?\d+/\d+|[-]?\d+|[A-Za-z_][A-Za-z0-9_!']*|\{real\}|\{int\}|[{}(),+*=])")


def tokens(s, token=TOKEN):
    pos, out = 0, []
    s = s.strip()
    while pos < len(s):
        m = token.match(s, pos)
        if not m:
            raise ValueError(f"cannot read justification at {s[pos:]!r}")
        out.append(m.group(1))
        pos = m.end()
    return out


class JstParser:
    """Reads the printed atoms of a justification back as SMT-LIB."""

    def __init__(self, s):
        self.t = tokens(s)
        self.i = 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self, want=None):
        tok = self.peek()
        if tok is None:
            raise ValueError(f"justification ends early: {self.t}")
        if want is not None and tok != want:
            raise ValueError(f"expected {want!r}, got {tok!r} in {self.t}")
        self.i += 1
        return tok

    def atoms(self):
        self.take("{")
        out = []
        if self.peek() != "}":
            out.append(self.atom())
            while self.peek() == ",":
                self.take()
                out.append(self.atom())
        self.take("}")
        return out

    def atom(self):
        if self.peek() in ("tt", "ff"):
            return "true" if self.take() == "tt" else "false"
        a = self.expr()
        op = self.take()
        if op == ">=0":
            return f"(>= {a} 0.0)"
        if op == ">0":
            return f"(> {a} 0.0)"
        b = self.expr()
        return f"(= {a} {b})" if op == "=" else f"(distinct {a} {b})"

    def expr(self):
        parts = [self.prod()]
        while self.peek() == "+":
            self.take()
            parts.append(self.prod())
        return parts[0] if len(parts) == 1 else "(+ " + " ".join(parts) + ")"

    def prod(self):
        parts = [self.factor()]
        while self.peek() == "*":
            self.take()
            parts.append(self.factor())
        return parts[0] if len(parts) == 1 else "(* " + " ".join(parts) + ")"

    def factor(self):
        tok = self.take()
        if tok == "(":
            e = self.expr()
            self.take(")")
            return e
        if re.fullmatch(r"-?\d+(/\d+)?", tok):
            return smt_num(Fraction(tok))
        if self.peek() in ("{real}", "{int}"):
            self.take()
        if self.peek() == "(":
            self.take()
            args = [self.expr()]
            while self.peek() == ",":
                self.take()
                args.append(self.expr())
            self.take(")")
            return f"(f_{tok} " + " ".join(args) + ")"
        return "v_" + tok


def z3(ints, atoms):
    lines = ["(set-logic ALL)"]
    for x in VARS:
        lines.append(f"(declare-fun v_{x} () Real)")
    for x in ints:
        lines.append(f"(assert (is_int v_{x}))")
    for f, n in sorted(FUNS.items()):
        lines.append(f"(declare-fun f_{f} (" + " ".join(["Real"] * n) + ") Real)")
    lines += [f"(assert {a})" for a in atoms]
    lines.append("(check-sat)")
    p = subprocess.run(["z3", "-in", "-T:20"], input="\n".join(lines), capture_output=True, text=True)
    return p.stdout.strip().split("\n")[0]


TALLY = {":ok": 0, ":valid": 0, ":unsat": 0}


def commands_of(rnd, before_assert=None):
    """The integer variables and the commands of one random script: a sig
    line when there are integers, then assertions, as (kind, text or atoms)
    pairs. before_assert(gen, earlier, commands), when given, may add
    commands before each assertion, knowing the atoms asserted so far."""
    gen = Gen(rnd)
    ints = [x for x in VARS if rnd.random() < 0.3] if rnd.random() < 0.5 else []
    commands = []
    if ints:
        commands.append(("sig", "sig " + ", ".join(ints) + " : int."))
    earlier = []
    for _ in range(rnd.randint(4, 12)):
        if earlier and rnd.random() < 0.25:
            # An atom that follows from an earlier one, to meet ":valid".
            rel, a, b = rnd.choice(earlier)
            weaker = {"<": "<=", ">": ">=", "=": rnd.choice(["<=", ">=", "="])}.get(rel, rel)
            atoms = [(weaker, a, b)]
        else:
            atoms = [gen.atom() for _ in range(rnd.choice([1, 1, 1, 2, 3]))]
        if before_assert:
            before_assert(gen, earlier, commands)
        earlier += atoms
        commands.append(("assert", atoms))
    return ints, commands


def run_one(kav, rnd, index):
    ints, commands = commands_of(rnd)
    earlier = [a for kind, atoms in commands if kind == "assert" for a in atoms]
    text = "".join(c[1] + "\n" if c[0] == "sig" else "assert " + ", ".join(kav_atom(a) for a in c[1]) + ".\n" for c in commands)
    with tempfile.NamedTemporaryFile("w", suffix=".kav", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        p = subprocess.run([kav, path], capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(path)
    problems = []
    if p.returncode != 0 or p.stderr.strip():
        problems.append(f"status {p.returncode}, stderr {p.stderr.strip()!r}")
    replies = [r for r in re.split(r"(?=:ok |:valid |:unsat )", p.stdout) if r]
    asserts = [c[1] for c in commands if c[0] == "assert"]
    try:
        judge(replies, asserts, ints, problems)
    except ValueError as e:
        problems.append(str(e))
    if problems:
        print(f"--- script {index}:\n{text}--- output:\n{p.stdout}\n--- " + "\n--- ".join(problems))
        return False
    return run_queries(kav, rnd, index, commands, ints, earlier)


def run_queries(kav, rnd, index, commands, ints, earlier):
    """The same assertions at the prompt, with valid and unsat queries in
    between; there an inconsistent assert changes nothing and the session
    goes on."""
    gen = Gen(rnd)
    session = []
    for c in commands:
        if c[0] == "assert" and rnd.random() < 0.6:
            # Complements of earlier atoms, to meet inconsistencies.
            flip = {"=": "<>", "<>": "=", "<": ">=", "<=": ">", ">": "<=", ">=": "<"}
            pool = earlier + [(flip[r], a, b) for r, a, b in earlier] + [gen.atom() for _ in range(3)]
            session.append((rnd.choice(["valid", "unsat"]), [rnd.choice(pool) for _ in range(rnd.choice([1, 1, 2]))]))
        session.append(c)
    text = "".join(c[1] + "\n" if c[0] == "sig" else c[0] + " " + ", ".join(kav_atom(a) for a in c[1]) + ".\n" for c in session)
    p = subprocess.run([kav, "-prompt", "PROMPT"], input=text, capture_output=True, text=True, timeout=120)
    replies = p.stdout.split("\nPROMPT ")[1:-1]
    problems = []
    if len(replies) != len(session):
        problems.append(f"{len(replies)} replies to {len(session)} commands")
    asserted = []
    for k, (c, reply) in enumerate(zip(session, replies)):
        if c[0] == "sig":
            continue
        new = [smt_atom(a) for a in c[1]]
        key = f"{c[0]} {reply.split(chr(10))[0].split(' ')[0]}"
        TALLY[key] = TALLY.get(key, 0) + 1
        if c[0] == "assert":
            if reply.startswith(":ok "):
                asserted += new
            elif not reply.startswith(":valid ") and not reply.startswith(":unsat "):
                problems.append(f"command {k + 1}: unexpected reply {reply!r}")
        elif c[0] == "valid" and reply == ":true":
            if any(z3(ints, asserted + [f"(not {a})"]) != "unsat" for a in new):
                problems.append(f"command {k + 1}: :true but not entailed")
        elif c[0] == "unsat" and reply == ":true":
            if z3(ints, asserted + new) != "unsat":
                problems.append(f"command {k + 1}: :true but z3 finds a model")
        elif c[0] == "unsat" and reply == ":false":
            if not ints and z3(ints, asserted + new) != "sat":
                problems.append(f"command {k + 1}: :false but z3 finds no model")
        elif reply != ":false":
            problems.append(f"command {k + 1}: unexpected reply {reply!r}")
    if problems:
        print(f"--- session {index}:\n{text}--- output:\n{p.stdout}\n--- " + "\n--- ".join(problems))
    return not problems


def judge(replies, asserts, ints, problems):
    asserted = []
    for k, reply in enumerate(replies):
        TALLY[reply.split(" ")[0]] = TALLY.get(reply.split(" ")[0], 0) + 1
        if k >= len(asserts):
            problems.append(f"more replies than asserts: {reply!r}")
            break
        new = [smt_atom(a) for a in asserts[k]]
        if reply.startswith(":ok "):
            if not ints and z3(ints, asserted + new) != "sat":
                problems.append(f"assert {k + 1}: :ok but z3 finds no model")
            asserted += new
        elif reply.startswith(":valid "):
            if len(new) != 1:
                problems.append(f"assert {k + 1}: :valid for several atoms")
            j = JstParser(reply[len(":valid "):]).atoms()
            if z3(ints, asserted + ["(not (and " + " ".join(new) + "))"]) != "unsat":
                problems.append(f"assert {k + 1}: :valid but not entailed")
            if z3(ints, j + ["(not (and " + " ".join(new) + "))"]) != "unsat":
                problems.append(f"assert {k + 1}: :valid, its justification does not entail it")
        elif reply.startswith(":unsat "):
            j = JstParser(reply[len(":unsat "):]).atoms()
            if z3(ints, asserted + new) != "unsat":
                problems.append(f"assert {k + 1}: :unsat but z3 finds a model")
            if z3(ints, j) != "unsat":
                problems.append(f"assert {k + 1}: :unsat, its justification is satisfiable")
            if k != len(replies) - 1:
                problems.append("replies after :unsat")
            break
        else:
            problems.append(f"unexpected reply {reply!r}")
    else:
        if len(replies) != len(asserts):
            problems.append(f"{len(replies)} replies to {len(asserts)} asserts")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=40)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    failed = sum(not run_one(args.kav, rnd, i) for i in range(args.count))
    print(f"{args.count - failed} of {args.count} scripts agree with z3; replies: {TALLY}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
