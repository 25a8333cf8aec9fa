#!/usr/bin/env python3
"""Random scripts over bit vectors, run through kav at a prompt on standard
input in both proof modes and judged by z3 (QF_BV).

Each script declares a few variables of small widths with sig and mixes
assert, valid, unsat and sat commands over equalities and disequalities of
terms built from the variables, constants, concatenation and extraction;
sat asks about Boolean combinations of such atoms and propositional
variables. For every reply z3 judges, against the atoms asserted so far:
  assert ":valid J"     the context entails the atom, and so does J alone;
  assert ":unsat J"     the context and the atom are unsatisfiable, and so
                        is J alone (J is printed only in proof mode dep);
  valid ":true"         the context entails every atom;
  unsat ":true"         the context and the atoms are unsatisfiable;
  unsat ":false"        the context and the atoms are satisfiable;
  sat ":unsat"          the context and the formula are unsatisfiable;
  sat ":sat sN :model M"  the context and the model's literals are
                        satisfiable, and with the model's valuation they
                        entail the formula.
":ok" of assert and ":false" of valid are not judged: assert does not
branch, and valid may miss consequences.

kav reasons about each disequality of bit vectors on its own and does not
split on the bits of a disequality (see "What kav does not do" in the
README), so it misses inconsistencies that only the finite number of
vectors of a width brings, as in three pairwise different vectors of width
one. A ":false" of unsat or a model that z3 refutes is counted as "finite
domain" and not as a disagreement when the equalities are satisfiable and
each disequality is satisfiable together with them.

Usage: bv_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/bv_oracle.py build/release/shell/kav --seed 7 --count 2000
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402
from assert_oracle import JstParser, tokens  # noqa: E402
from sat_oracle import PVARS, formula, model_atoms  # noqa: E402

NAMES = ["x", "y", "z", "w"]

# Terms are tuples with their width last: ("const", bits, n), ("var", x, n),
# ("conc", a, b, n), ("sub", a, i, j, n). bits is kav's text form, bit 0
# first. An atom is (rel, a, b) with rel "=" or "<>".


def kav_term(t):
    k = t[0]
    if k == "const":
        return "0b" + t[1]
    if k == "var":
        return t[1]
    if k == "conc":
        return f"({kav_term(t[1])} ++ {kav_term(t[2])})"
    return f"{kav_term(t[1])}[{t[2]}:{t[3]}]"


def smt_const(bits):
    # kav's bit 0 is the low bit, which SMT-LIB writes last.
    return "#b" + bits[::-1]


def smt_term(t):
    k = t[0]
    if k == "const":
        return smt_const(t[1])
    if k == "var":
        return "v_" + t[1]
    if k == "conc":
        # kav puts the left operand at the low positions.
        return f"(concat {smt_term(t[2])} {smt_term(t[1])})"
    return f"((_ extract {t[3]} {t[2]}) {smt_term(t[1])})"


def smt_atom(a):
    s = f"(= {smt_term(a[1])} {smt_term(a[2])})"
    return s if a[0] == "=" else f"(not {s})"


class Gen:
    def __init__(self, rnd, widths):
        self.r = rnd
        self.widths = widths  # name -> width

    def const(self, n):
        return ("const", "".join(self.r.choice("01") for _ in range(n)), n)

    def term(self, n, depth=2):
        r = self.r
        same = [x for x, w in self.widths.items() if w == n]
        k = r.randrange(10)
        if k < 2 or depth == 0:
            if same and (k == 1 or depth > 0 or r.random() < 0.6):
                return ("var", r.choice(same), n)
            if depth == 0 and r.random() < 0.7:
                return self.var_sub(n)
            return self.const(n)
        if k < 4 and same:
            return ("var", r.choice(same), n)
        if k < 7 and n >= 2:
            m = r.randint(1, n - 1)
            return ("conc", self.term(m, depth - 1), self.term(n - m, depth - 1), n)
        # An extraction of a wider term.
        big = r.randint(n + 1, n + 3)
        i = r.randint(0, big - n)
        return ("sub", self.term(big, depth - 1), i, i + n - 1, n)

    def var_sub(self, n):
        """A variable of width n or an extraction of width n of a variable."""
        r = self.r
        fit = [x for x, w in self.widths.items() if w >= n]
        if not fit:
            return self.const(n)
        x = r.choice(fit)
        i = r.randint(0, self.widths[x] - n)
        v = ("var", x, self.widths[x])
        return v if self.widths[x] == n else ("sub", v, i, i + n - 1, n)

    def atom(self):
        r = self.r
        rel = r.choice(["=", "=", "<>"])
        k = r.randrange(4)
        if k == 0:
            # Two stretches of one vector, or of two: periodic solutions.
            x = r.choice(sorted(self.widths))
            n = r.randint(1, self.widths[x])
            return (rel, self.var_sub(n), self.var_sub(n))
        if k == 1:
            # A vector against pieces of itself.
            x = r.choice(sorted(self.widths))
            n = self.widths[x]
            if n >= 2:
                m = r.randint(1, n - 1)
                a, b = self.var_sub(m), self.var_sub(n - m)
                return (rel, ("var", x, n), ("conc", a, b, n) if r.random() < 0.5 else ("conc", b, a, n))
        n = r.choice(sorted(set(self.widths.values())) + [1, 2])
        return (rel, self.term(n, r.randint(0, 2)), self.term(n, r.randint(0, 2)))


def kav_atom(a):
    return f"{kav_term(a[1])} {a[0]} {kav_term(a[2])}"


def bv_atom(gen, rnd):
    a = gen.atom()
    return kav_atom(a), smt_atom(a)


def z3(widths, lines):
    script = ["(set-logic QF_BV)"]
    script += [f"(declare-fun v_{x} () (_ BitVec {w}))" for x, w in sorted(widths.items())]
    script += [f"(declare-fun b_{p} () Bool)" for p in PVARS]
    script += [f"(assert {a})" for a in lines] + ["(check-sat)"]
    p = subprocess.run(["z3", "-in", "-T:20"], input="\n".join(script), capture_output=True, text=True)
    return p.stdout.strip().split("\n")[0]


# Printed atoms: names carry their width as name{bitvector[n]}.

TOKEN = re.compile(r"\s*(\{bitvector\[\d+\]\}|0b[01]*|\[\d+:\d+\]|<>|\+\+|[A-Za-z_][A-Za-z0-9_!']*"
                   r"|[{}(),=])")


class BvParser(JstParser):
    """Reads printed atoms back as SMT-LIB; widths found on the way (of
    variables the script did not declare, such as fresh ones) are added to
    widths."""

    widths = {}

    def __init__(self, s):
        self.t, self.i = tokens(s, TOKEN), 0

    def atom(self):
        if self.peek() in ("tt", "ff"):
            return "true" if self.take() == "tt" else "false"
        a = self.expr()
        op = self.take()
        b = self.expr()
        if op not in ("=", "<>"):
            raise ValueError(f"unexpected relation {op!r} in {self.t}")
        return f"(= {a} {b})" if op == "=" else f"(not (= {a} {b}))"

    def expr(self):
        # ++ associates to the right; the left operand is the low part.
        parts = [self.factor()]
        while self.peek() == "++":
            self.take()
            parts.append(self.factor())
        e = parts[-1]
        for p in reversed(parts[:-1]):
            e = f"(concat {e} {p})"
        return e

    def factor(self):
        tok = self.take()
        if tok == "(":
            e = self.expr()
            self.take(")")
        elif tok.startswith("0b"):
            e = smt_const(tok[2:])
        elif re.fullmatch(r"[A-Za-z_][A-Za-z0-9_!']*", tok):
            name = "v_" + re.sub(r"[^A-Za-z0-9_]", "_", tok)
            if self.peek() and self.peek().startswith("{bitvector"):
                BvParser.widths[name[2:]] = int(self.take()[11:-2])
            e = name
        else:
            raise ValueError(f"unexpected {tok!r} in {self.t}")
        while self.peek() and self.peek().startswith("[") and ":" in self.peek():
            i, j = self.take()[1:-1].split(":")
            e = f"((_ extract {j} {i}) {e})"
        return e


def finite_domain(widths, atoms):
    """True when z3's refutation of atoms (pairs of rel and SMT-LIB) needs
    the finiteness of the widths: the equalities are satisfiable and so is
    each disequality together with them."""
    eqs = [s for rel, s in atoms if rel == "="]
    if z3(widths, eqs) != "sat":
        return False
    return all(z3(widths, eqs + [s]) == "sat" for rel, s in atoms if rel != "=")


def literal_rels(smt):
    return [("<>" if s.startswith("(not ") else "=", s) for s in smt]


def run_one(kav, rnd, index, tally):
    widths = {x: rnd.randint(1, 6) for x in rnd.sample(NAMES, rnd.randint(2, 4))}
    gen = Gen(rnd, widths)
    commands = []
    for _ in range(rnd.randint(3, 10)):
        k = rnd.randrange(8)
        if k < 3:
            commands.append(("assert", [gen.atom()]))
        elif k < 5:
            commands.append((rnd.choice(["valid", "unsat"]), [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        else:
            parts = [formula(gen, rnd, rnd.randint(0, 2), bv_atom) for _ in range(rnd.randint(1, 4))]
            commands.append(("sat", (" & ".join(k for k, _ in parts), "(and true " + " ".join(s for _, s in parts) + ")")))
    text = "".join(f"sig {x} : bitvector[{w}].\n" for x, w in sorted(widths.items()))
    for c, arg in commands:
        text += f"{c} {arg[0] if c == 'sat' else ', '.join(kav_atom(a) for a in arg)}.\n"
    ok = True
    for mode in ("dep", "no"):
        ok &= judge(kav, mode, index, widths, commands, text, tally)
    return ok


def judge(kav, mode, index, widths, commands, text, tally):
    p = subprocess.run([kav, "-proofmode", mode, "-prompt", "PROMPT"], input=text, capture_output=True,
                       text=True, timeout=120)
    replies = p.stdout.split("\nPROMPT ")[1 + len(widths):-1]
    problems = []
    # The banner and the end-of-file marker go to standard error at the end of
    # the input; anything else there is a fault (a sanitizer report, say).
    stderr = re.sub(r"\AKAV [^\n]*\nType [^\n]*\n\n:End_of_file\s*\Z", "", p.stderr)
    if p.returncode != 0 or stderr.strip():
        problems.append(f"status {p.returncode}, stderr {stderr.strip()!r}")
    if len(replies) != len(commands):
        problems.append(f"{len(replies)} replies to {len(commands)} commands")
    context = []  # (rel, SMT-LIB) of the atoms asserted with :ok
    BvParser.widths = dict(widths)

    def check(k, lines, expected, what):
        v = z3(BvParser.widths, lines)
        if v != expected:
            if v not in ("sat", "unsat"):
                tally["z3 undecided"] = tally.get("z3 undecided", 0) + 1
            else:
                problems.append(f"command {k + 1}: {what} (z3: {v})")
                return False
        return True

    for k, ((c, arg), reply) in enumerate(zip(commands, replies)):
        key = f"{c} {reply.split()[0] if reply.split() else reply!r}"
        tally[key] = tally.get(key, 0) + 1
        ctx = [s for _, s in context]
        try:
            if c == "assert":
                new = smt_atom(arg[0])
                if reply.startswith(":ok "):
                    context.append((arg[0][0], new))
                elif reply.startswith(":valid") or reply.startswith(":unsat"):
                    valid = reply.startswith(":valid")
                    goal = f"(not {new})" if valid else new
                    check(k, ctx + [goal], "unsat", "assert " + reply.split()[0] + " but z3 disagrees")
                    j = reply.split(None, 1)[1] if len(reply.split(None, 1)) > 1 else ""
                    if mode == "dep":
                        check(k, BvParser(j).atoms() + ([goal] if valid else []), "unsat",
                              "the justification does not show it")
                else:
                    problems.append(f"command {k + 1}: unexpected reply {reply!r}")
            elif c in ("valid", "unsat"):
                new = [smt_atom(a) for a in arg]
                if reply not in (":true", ":false"):
                    problems.append(f"command {k + 1}: unexpected reply {reply!r}")
                elif c == "valid" and reply == ":true":
                    for a in new:
                        check(k, ctx + [f"(not {a})"], "unsat", "valid :true but not entailed")
                elif c == "unsat" and reply == ":true":
                    check(k, ctx + new, "unsat", "unsat :true but z3 finds a model")
                elif c == "unsat":
                    if z3(BvParser.widths, ctx + new) == "unsat":
                        if finite_domain(BvParser.widths, context + [(a[0], smt_atom(a)) for a in arg]):
                            tally["finite domain"] = tally.get("finite domain", 0) + 1
                        else:
                            problems.append(f"command {k + 1}: unsat :false but z3 finds no model")
            else:
                smt = arg[1]
                if reply.startswith(":unsat"):
                    check(k, ctx + [smt], "unsat", "sat :unsat but z3 finds a model")
                    continue
                m = re.match(r":sat s\d+\n:model (.*)", reply, re.S)
                if not m:
                    problems.append(f"command {k + 1}: unexpected reply {reply!r}")
                    continue
                valuation, literals = model_atoms(m.group(1), BvParser)
                if z3(BvParser.widths, ctx + literals) == "unsat":
                    if finite_domain(BvParser.widths, context + literal_rels(literals)):
                        tally["finite domain"] = tally.get("finite domain", 0) + 1
                        continue
                    problems.append(f"command {k + 1}: the model's literals contradict the context")
                check(k, ctx + literals + valuation + [f"(not {smt})"], "unsat",
                      "the model does not make the formula true")
        except ValueError as e:
            problems.append(f"command {k + 1}: {e}")
    if problems:
        print(f"--- script {index} (proof mode {mode}):\n{text}--- output:\n{p.stdout}\n--- " + "\n--- ".join(problems))
    return not problems



if __name__ == "__main__":
    sys.exit(sessions.main(run_one))
