#!/usr/bin/env python3
"""Random sessions over propositional sets, run through kav at the prompt
(commands on standard input) in both proof modes and judged by z3.

A script mixes assert, valid, unsat and sat commands over the set
variables a, b, c, d with union, inter, empty and full, whose atoms are
equalities, disequalities and subset atoms; sat asks about Boolean
combinations of such atoms and the propositional variables p and q. The
language has no complement, so one script in three first asserts that na
is the complement of a (a union na = full, a inter na = empty), and its
terms use na too.

z3 reads a set as a bit vector of w bits, one bit an element of the
universe: union is bvor, inter bvand, empty 0 and full all ones. A
quantifier-free problem with d disequalities that has a model in some
Boolean algebra has one in w = d + 1 bits (one element to witness each
disequality, one more so that the universe is never empty), and a model in
w bits is one in a Boolean algebra; so each query takes w one more than the
number of its atoms, at least 8.

For every reply z3 judges, against the atoms that kav's context holds (the
asserts answered :ok):
  assert  ":ok sN"      the context and the new atoms are satisfiable;
          ":valid J"    the context entails the new atoms, and so does J;
          ":unsat J"    the context and the new atoms are unsatisfiable,
                        and so is J (J is printed in proof mode dep only);
  valid   ":true"       the context entails each atom;
  unsat   ":true"       the context and the atoms are unsatisfiable;
  sat     ":unsat"      the context and the formula are unsatisfiable;
          ":sat sN\\n:model M"  the context and the model's literals are
                        satisfiable, and together with the model's valuation
                        they entail the formula.
At the prompt an assert answered :valid or :unsat leaves the context as it
was, and sat never changes it. A ":false" of valid or unsat is not judged:
neither command decides, it only looks for the entailment or the
inconsistency in the processed context, so they miss some (valid a <> full
after assert a = empty answers :false). The two proof modes must give the
same verdicts.

Usage: pset_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/pset_oracle.py build/release/shell/kav --seed 7 --count 3000
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402

SETS = ["a", "b", "c", "d"]
PVARS = ["p", "q"]


class Gen:
    """Random terms, atoms and formulas, each as (kav text, SMT-LIB text)."""

    def __init__(self, rnd, names):
        self.r = rnd
        self.names = names

    def term(self, depth):
        r = self.r
        if depth == 0 or r.random() < 0.4:
            k = r.random()
            if k < 0.08:
                return "empty", "empty"
            if k < 0.14:
                return "full", "full"
            x = r.choice(self.names)
            return x, "s_" + x
        a, b = self.term(depth - 1), self.term(depth - 1)
        if r.random() < 0.5:
            return f"({a[0]} union {b[0]})", f"(bvor {a[1]} {b[1]})"
        return f"({a[0]} inter {b[0]})", f"(bvand {a[1]} {b[1]})"

    def atom(self):
        r = self.r
        a, b = self.term(r.choice([0, 1, 1, 2])), self.term(r.choice([0, 1, 1, 2]))
        rel = r.choice(["=", "=", "<>", "sub", "sub"])
        if rel == "=":
            return f"{a[0]} = {b[0]}", f"(= {a[1]} {b[1]})"
        if rel == "<>":
            return f"{a[0]} <> {b[0]}", f"(distinct {a[1]} {b[1]})"
        return f"{a[0]} sub {b[0]}", f"(= (bvand {a[1]} {b[1]}) {a[1]})"

    def formula(self, depth):
        r = self.r
        if depth == 0 or r.random() < 0.3:
            if r.random() < 0.15:
                p = r.choice(PVARS)
                return p, "b_" + p
            k, s = self.atom()
            return "[" + k + "]", s
        a, b = self.formula(depth - 1), self.formula(depth - 1)
        k = r.randrange(6)
        if k == 0:
            return f"[{a[0]} & {b[0]}]", f"(and {a[1]} {b[1]})"
        if k == 1:
            return f"[{a[0]} | {b[0]}]", f"(or {a[1]} {b[1]})"
        if k == 2:
            return f"[{a[0]} <=> {b[0]}]", f"(= {a[1]} {b[1]})"
        if k == 3:
            return f"[{a[0]} => {b[0]}]", f"(=> {a[1]} {b[1]})"
        if k == 4:
            c = self.formula(depth - 1)
            return f"if {c[0]} then {a[0]} else {b[0]} end", f"(ite {c[1]} {a[1]} {b[1]})"
        return f"~{a[0]}", f"(not {a[1]})"


def script(rnd):
    """The commands of one session: (command, [(kav, SMT-LIB)]) pairs, the
    atoms of an atom list or the one formula of sat."""
    names = list(SETS)
    commands = []
    if rnd.random() < 1 / 3:
        names.append("na")
        commands.append(("assert", [("a union na = full", "(= (bvor s_a s_na) full)"),
                                    ("a inter na = empty", "(= (bvand s_a s_na) empty)")]))
    gen = Gen(rnd, names)
    for _ in range(rnd.randint(4, 12)):
        k = rnd.random()
        if k < 0.45:
            commands.append(("assert", [gen.atom() for _ in range(rnd.choice([1, 1, 1, 2]))]))
        elif k < 0.6:
            commands.append(("valid", [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        elif k < 0.75:
            commands.append(("unsat", [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        else:
            parts = [gen.formula(rnd.randint(0, 2)) for _ in range(rnd.randint(1, 4))]
            commands.append(("sat", [(" & ".join(k for k, _ in parts),
                                      "(and true " + " ".join(s for _, s in parts) + ")")]))
    return commands


# ---- Printed atoms read back as SMT-LIB ------------------------------------

TOKEN = re.compile(r"\s*(<>|[A-Za-z_][A-Za-z0-9_!'.]*|[{}(),=\[\];])")


class AtomParser:
    """Reads a printed atom set "{a1, a2}" or model list "[a1; a2]" of set
    atoms; names met on the way are collected in names."""

    def __init__(self, s, names):
        self.t, self.i, pos, s = [], 0, 0, " ".join(s.split())
        self.names = names
        while pos < len(s):
            m = TOKEN.match(s, pos)
            if not m:
                raise ValueError(f"cannot read atoms at {s[pos:]!r}")
            self.t.append(m.group(1))
            pos = m.end()

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self, want=None):
        tok = self.peek()
        if tok is None or (want is not None and tok != want):
            raise ValueError(f"expected {want!r}, got {tok!r} in {self.t}")
        self.i += 1
        return tok

    def atoms(self, opening, sep, closing):
        self.take(opening)
        out = []
        if self.peek() != closing:
            out.append(self.atom())
            while self.peek() == sep:
                self.take()
                out.append(self.atom())
        self.take(closing)
        if self.peek() is not None:
            raise ValueError(f"text after the atoms: {self.t[self.i:]}")
        return out

    def atom(self):
        if self.peek() in ("tt", "ff"):
            return "true" if self.take() == "tt" else "false"
        a = self.term()
        op = self.take()
        b = self.term()
        if op == "=":
            return f"(= {a} {b})"
        if op == "<>":
            return f"(distinct {a} {b})"
        raise ValueError(f"unexpected relation {op!r} in {self.t}")

    def term(self):
        tok = self.take()
        if tok in ("empty", "full"):
            return tok
        if tok == "ite" and self.peek() == "(":
            self.take()
            x = self.term()
            self.take(",")
            p = self.term()
            self.take(",")
            n = self.term()
            self.take(")")
            return f"(bvor (bvand {x} {p}) (bvand (bvnot {x}) {n}))"
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_!'.]*", tok) or self.peek() == "(":
            raise ValueError(f"unexpected term at {tok!r} in {self.t}")
        self.names.add(tok)
        return "s_" + tok


def model_atoms(text, names, parser=None):
    """The valuation and literals of a printed model, as SMT-LIB; parser
    reads the literals (AtomParser by default)."""
    out = []
    text = " ".join(text.split())  # the printer's line breaks
    m = re.match(r"\s*\[((?:\w+ \|-> :(?:true|false)(?:; )?)+)\]", text)
    if m:
        for pair in m.group(1).split("; "):
            name, value = pair.split(" |-> ")
            out.append(f"b_{name}" if value == ":true" else f"(not b_{name})")
        text = text[m.end():]
    text = text.strip()
    literals = (parser or AtomParser)(text, names).atoms("[", ";", "]") if text else []
    return out, literals


class Z3:
    """One z3 process answers every query of a run, each in a scope of its
    own: starting z3 costs more than most queries."""

    logic = "QF_BV"

    def __init__(self, logic=None):
        self.p = None
        if logic:
            self.logic = logic

    def ask(self, script):
        """z3's verdict on the declarations and assertions of script (a list
        of lines without check-sat), in a scope that is popped after it."""
        script = ["(push)"] + script + ["(check-sat)", "(pop)", ""]
        if self.p is None:
            self.p = subprocess.Popen(["z3", "-in", "-t:20000"], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)
            self.p.stdin.write(f"(set-logic {self.logic})\n")
        self.p.stdin.write("\n".join(script))
        self.p.stdin.flush()
        answer = self.p.stdout.readline().strip()
        if answer not in ("sat", "unsat", "unknown"):
            # An error, or z3 gone: start afresh for the next query.
            self.p.kill()
            self.p = None
            raise ValueError(f"z3 answers {answer!r} to {' '.join(script)}")
        return answer

    def check(self, lines, names):
        """z3's verdict on the conjunction of lines, sets of w bits."""
        query = " ".join(lines)
        w = max(8, 1 + query.count("(= ") + query.count("(distinct "))
        script = [f"(declare-fun s_{x} () (_ BitVec {w}))" for x in sorted(names)]
        script += [f"(declare-fun b_{p} () Bool)" for p in PVARS]
        script += [f"(define-fun empty () (_ BitVec {w}) (_ bv0 {w}))",
                   f"(define-fun full () (_ BitVec {w}) (bvnot empty))"]
        script += [f"(assert {a})" for a in lines]
        return self.ask(script)


z3 = Z3()


def verdict(reply):
    return reply.split()[0] if reply.split() else ""


def run(kav, commands, mode):
    text = "".join(f"{c} " + ", ".join(k for k, _ in atoms) + ".\n" for c, atoms in commands)
    p = subprocess.run([kav, "-prompt", "PROMPT", "-proofmode", mode], input=text, capture_output=True,
                       text=True, timeout=120)
    return text, p, p.stdout.split("\nPROMPT ")[1:-1]


def judge(commands, replies, mode, tally, solver=None, parser=None, complete=True):
    """The problems of replies to commands in proof mode mode, judged by
    solver (z3 over sets by default) on the atoms that parser (AtomParser
    by default) reads from kav's printed atoms. Without complete, kav may
    miss inconsistencies: an :ok, and a model whose literals contradict
    the context, are not judged."""
    solver = solver or z3
    parser = parser or AtomParser
    names = set(SETS) | {"na"}
    problems = []
    context = []
    dep = mode == "dep"

    def check(lines, want, what):
        if want == "sat" and not complete:
            return
        v = solver.check(lines, names)
        if v not in ("sat", "unsat"):
            tally["z3 undecided"] = tally.get("z3 undecided", 0) + 1
        elif v != want:
            problems.append(what)

    for k, ((c, atoms), reply) in enumerate(zip(commands, replies)):
        new = [s for _, s in atoms]
        both = "(and " + " ".join(new) + ")"
        key = f"{c} {verdict(reply)}"
        tally[key] = tally.get(key, 0) + 1
        where = f"command {k + 1} ({c}), reply {verdict(reply)}"
        try:
            if c == "assert" and reply.startswith(":ok s"):
                check(context + new, "sat", f"{where}: z3 finds no model")
                context += new
            elif c == "assert" and reply.startswith(":valid"):
                check(context + [f"(not {both})"], "unsat", f"{where}: not entailed")
                if dep:
                    j = parser(reply[len(":valid"):], names).atoms("{", ",", "}")
                    check(j + [f"(not {both})"], "unsat", f"{where}: the justification does not entail it")
            elif c == "assert" and reply.startswith(":unsat"):
                check(context + new, "unsat", f"{where}: z3 finds a model")
                if dep:
                    j = parser(reply[len(":unsat"):], names).atoms("{", ",", "}")
                    check(j, "unsat", f"{where}: the justification is satisfiable")
            elif c == "valid" and reply in (":true", ":false"):
                if reply == ":true":
                    for a in new:
                        check(context + [f"(not {a})"], "unsat", f"{where}: not entailed")
            elif c == "unsat" and reply in (":true", ":false"):
                if reply == ":true":
                    check(context + new, "unsat", f"{where}: z3 finds a model")
            elif c == "sat" and reply == ":unsat":
                check(context + new, "unsat", f"{where}: z3 finds a model")
            elif c == "sat" and (m := re.match(r":sat s\d+\n:model (.*)", reply, re.S)):
                valuation, literals = model_atoms(m.group(1), names, parser)
                check(context + literals, "sat", f"{where}: the model's literals contradict the context")
                check(context + literals + valuation + [f"(not {new[0]})"], "unsat",
                      f"{where}: the model does not make the formula true")
            else:
                problems.append(f"{where}: unexpected reply {reply!r}")
        except ValueError as e:
            problems.append(f"{where}: {e}")
    return problems


def run_one(kav, rnd, index, tally, make=None, **judging):
    """Runs the session that make (script by default) draws from rnd in both
    proof modes; judging goes on to judge. True when all agree."""
    commands = (make or script)(rnd)
    verdicts = {}
    ok = True
    for mode in ("dep", "no"):
        text, p, replies = run(kav, commands, mode)
        problems = []
        if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
            problems.append(f"status {p.returncode}, stderr {p.stderr.strip()!r}")
        if len(replies) != len(commands):
            problems.append(f"{len(replies)} replies to {len(commands)} commands")
        problems += judge(commands, replies, mode, tally, **judging)
        verdicts[mode] = [verdict(r) for r in replies]
        if mode == "no" and verdicts["no"] != verdicts["dep"]:
            problems.append(f"verdicts differ between the proof modes: {verdicts['dep']} and {verdicts['no']}")
        if problems:
            print(f"--- script {index} (proof mode {mode}):\n{text}--- output:\n{p.stdout}\n--- "
                  + "\n--- ".join(problems))
            ok = False
    return ok



if __name__ == "__main__":
    sys.exit(sessions.main(run_one))
