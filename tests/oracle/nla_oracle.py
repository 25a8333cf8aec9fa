#!/usr/bin/env python3
"""Random sessions over products of variables (nonlinear arithmetic with
linear arithmetic over the rationals and integers, and with uninterpreted
functions), run through kav at the prompt in both proof modes and judged
by z3.

A session declares some of x, y, z, u integer (in one session of three),
may fix one variable to a numeral first, then mixes assert, valid, unsat
and sat commands over atoms whose terms are sums of monomials: a
coefficient times a product of one to three variables (x*y, x*x, x^2*z,
...), numerals, products of sums, and applications of f to such terms. It
also asks can and sigma of product terms.

Nonlinear reasoning in kav is incomplete, so a reply that does not commit
(":ok" of assert, ":false" of valid and unsat, ":incomplete") is never
judged. Every committing reply is, against the atoms that kav's context
holds (the asserts answered :ok):
  assert  ":valid J"   the context entails the new atoms, and so does J;
          ":unsat J"   the context and the new atoms are unsatisfiable,
                       and so is J (J is printed in proof mode dep only);
  valid   ":true"      the context entails each atom;
  unsat   ":true"      the context and the atoms are unsatisfiable;
  sat     ":unsat"     the context and the formula are unsatisfiable;
          ":sat sN\\n:model M"  the context and the model's literals are
                       satisfiable, and together with the model's valuation
                       they entail the formula;
  can t   ":term c"    the context entails t = c, and so does the printed
                       justification;
  sigma t ":term c"    t = c holds in every interpretation.
A canonical form that names an internal variable is not judged. The two
proof modes must give the same verdicts and the same terms, except that a
search may give up (":incomplete") on its budget of case splits in one mode
only. A model whose literals z3 finds inconsistent with the context is
beyond kav's nonlinear reasoning, as an :ok of assert may be, unless kav
itself refutes the literals when they are asserted into the context in a
fresh session: then it is a fault.

z3 reads every variable as a real, with is_int for the integer ones; a
verdict of unknown or a timeout decides nothing and is counted.

Usage: nla_oracle.py <kav> [--seed N] [--count N]
CI runs a fixed seed and a bounded count; a long run is, for instance,
  tests/oracle/nla_oracle.py build/release/shell/kav --seed 7 --count 3000
"""
import os
import re
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402
from assert_oracle import RELS, JstParser, smt_num  # noqa: E402
from sat_oracle import model_atoms  # noqa: E402

VARS = ["x", "y", "z", "u"]
PVARS = ["p", "q"]


def num_text(q):
    return str(q.numerator) if q.denominator == 1 else f"{q.numerator}/{q.denominator}"


class Gen:
    """Random terms, atoms and formulas, each as (kav text, SMT-LIB text)."""

    def __init__(self, rnd):
        self.r = rnd

    def var(self):
        x = self.r.choice(VARS)
        return x, "v_" + x

    def power_product(self):
        """One to three variable factors, a repeated one sometimes as a power."""
        r = self.r
        factors = [self.var() for _ in range(r.choice([1, 2, 2, 2, 3]))]
        if len(factors) == 2 and factors[0] == factors[1] and r.random() < 0.5:
            x = factors[0]
            return f"{x[0]}^2", f"(* {x[1]} {x[1]})"
        if len(factors) == 1:
            return factors[0]
        return "*".join(k for k, _ in factors), "(* " + " ".join(s for _, s in factors) + ")"

    def coefficient(self):
        r = self.r
        return Fraction(r.choice([-3, -2, -1, 1, 1, 1, 2, 3]), r.choice([1, 1, 1, 2]))

    def monomial(self, depth):
        r = self.r
        k = r.random()
        if depth > 0 and k < 0.1:
            a = self.term(depth - 1)
            return f"f({a[0]})", f"(f_f {a[1]})"
        if depth > 0 and k < 0.2:
            a, b = self.term(depth - 1), self.term(depth - 1)
            return f"({a[0]}) * ({b[0]})", f"(* {a[1]} {b[1]})"
        p = self.power_product()
        c = self.coefficient()
        if c == 1:
            return p
        return f"{num_text(c)} * {p[0]}", f"(* {smt_num(c)} {p[1]})"

    def term(self, depth=1):
        r = self.r
        parts = [self.monomial(depth) for _ in range(r.choice([1, 1, 1, 2, 2, 3]))]
        if r.random() < 0.4:
            c = Fraction(r.randint(-3, 3))
            parts.append((num_text(c), smt_num(c)))
        if len(parts) == 1:
            return parts[0]
        return " + ".join(k for k, _ in parts), "(+ " + " ".join(s for _, s in parts) + ")"

    def small(self):
        """A short atom over few variables and small constants, so that atoms meet."""
        r = self.r
        x, y, z = [self.var() for _ in range(3)]
        c = Fraction(r.choice([-1, 0, 0, 1, 1, 2, 4]))
        n = (num_text(c), smt_num(c))
        xy = (f"{x[0]}*{y[0]}", f"(* {x[1]} {y[1]})")
        shapes = [(xy, n), (xy, z), (x, n), (x, y), (xy, x), (xy, xy), ((f"{x[0]}^2", f"(* {x[1]} {x[1]})"), n),
                  ((f"f({x[0]}*{y[0]})", f"(f_f {xy[1]})"), n)]
        a, b = r.choice(shapes)
        return r.choice(["=", "=", "=", "<>", "<", "<=", ">", ">="]), a, b

    def atom(self):
        r = self.r
        rel, a, b = self.small() if r.random() < 0.6 else (r.choice(list(RELS)), self.term(), self.term())
        return f"{a[0]} {rel} {b[0]}", f"({RELS[rel]} {a[1]} {b[1]})"

    def formula(self, depth):
        r = self.r
        if depth == 0 or r.random() < 0.3:
            if r.random() < 0.15:
                p = r.choice(PVARS)
                return p, "b_" + p
            k, s = self.atom()
            return "[" + k + "]", s
        a, b = self.formula(depth - 1), self.formula(depth - 1)
        k = r.randrange(5)
        if k == 0:
            return f"[{a[0]} & {b[0]}]", f"(and {a[1]} {b[1]})"
        if k == 1:
            return f"[{a[0]} | {b[0]}]", f"(or {a[1]} {b[1]})"
        if k == 2:
            return f"[{a[0]} <=> {b[0]}]", f"(= {a[1]} {b[1]})"
        if k == 3:
            return f"[{a[0]} => {b[0]}]", f"(=> {a[1]} {b[1]})"
        return f"~{a[0]}", f"(not {a[1]})"


def script(rnd):
    """The integer variables and the commands of one session: (command,
    [(kav, SMT-LIB)]) pairs, the atoms of an atom list, the one formula of
    sat, or the one term of can and sigma."""
    gen = Gen(rnd)
    ints = sorted(rnd.sample(VARS, rnd.randint(1, 3))) if rnd.random() < 1 / 3 else []
    commands = []
    if rnd.random() < 0.4:
        # A factor fixed before the products over it are met.
        x, c = gen.var(), Fraction(rnd.choice([-1, 0, 0, 1, 2]))
        commands.append(("assert", [(f"{x[0]} = {num_text(c)}", f"(= {x[1]} {smt_num(c)})")]))
    for _ in range(rnd.randint(4, 12)):
        k = rnd.random()
        if k < 0.4:
            commands.append(("assert", [gen.atom() for _ in range(rnd.choice([1, 1, 1, 2]))]))
        elif k < 0.5:
            commands.append(("valid", [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        elif k < 0.6:
            commands.append(("unsat", [gen.atom() for _ in range(rnd.choice([1, 1, 2]))]))
        elif k < 0.8:
            parts = [gen.formula(rnd.choice([0, 0, 1, 2])) for _ in range(rnd.randint(1, 3))]
            commands.append(("sat", [(" & ".join(k for k, _ in parts),
                                      "(and true " + " ".join(s for _, s in parts) + ")")]))
        else:
            commands.append((rnd.choice(["can", "sigma"]), [gen.term(rnd.choice([0, 1]))]))
    return ints, commands


class Z3:
    """One z3 process answers every query of a run, each in a scope of its
    own: starting z3 costs more than most queries."""

    def __init__(self):
        self.p = None

    def check(self, lines, ints, names):
        script = ["(push)"]
        script += [f"(declare-fun v_{x} () Real)" for x in sorted(set(VARS) | names)]
        script += [f"(assert (is_int v_{x}))" for x in ints]
        script += ["(declare-fun f_f (Real) Real)"] + [f"(declare-fun b_{p} () Bool)" for p in PVARS]
        script += [f"(assert {a})" for a in lines] + ["(check-sat)", "(pop)", ""]
        if self.p is None:
            self.p = subprocess.Popen(["z3", "-in"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.p.stdin.write("(set-option :timeout 4000)\n(set-logic ALL)\n")
        self.p.stdin.write("\n".join(script))
        self.p.stdin.flush()
        answer = self.p.stdout.readline().strip()
        if answer not in ("sat", "unsat", "unknown"):
            self.p.kill()
            self.p = None
            raise ValueError(f"z3 answers {answer!r} to {' '.join(script)}")
        return answer


z3 = Z3()

NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_!']*")


class Parser(JstParser):
    """Printed atoms and terms back as SMT-LIB; collects the variables met."""

    def __init__(self, s, names):
        super().__init__(" ".join(s.split()))
        self.names = names

    def factor(self):
        tok = self.peek()
        out = super().factor()
        if NAME.fullmatch(tok) and out == "v_" + tok:
            self.names.add(tok)
        return out

    def whole_term(self):
        e = self.expr()
        if self.peek() is not None:
            raise ValueError(f"text after the term: {self.t[self.i:]}")
        return e


def verdict(reply):
    return reply.split()[0] if reply.split() else ""


def run(kav, ints, commands, mode):
    text = "sig " + ", ".join(ints) + " : int.\n" if ints else ""
    text += "".join(f"{c} " + ", ".join(k for k, _ in atoms) + ".\n" for c, atoms in commands)
    try:
        p = subprocess.run([kav, "-prompt", "PROMPT", "-proofmode", mode], input=text, capture_output=True,
                           text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return text, None, []
    replies = p.stdout.split("\nPROMPT ")[1:-1]
    return text, p, replies[1:] if ints else replies


def kav_refutes(kav, ints, atoms, model):
    """Whether kav finds the literals of a printed model inconsistent with
    the atoms, asserted in a fresh session."""
    literals = re.sub(r"^\s*\[(\w+ \|-> :(true|false)(; )?)+\]", "", " ".join(model.split())).strip()
    if not literals:
        return False
    text = "sig " + ", ".join(ints) + " : int.\n" if ints else ""
    text += "".join(f"assert {a}.\n" for a in atoms)
    text += "assert " + literals[1:-1].replace(";", ",") + ".\n"
    p = subprocess.run([kav, "-prompt", "PROMPT"], input=text, capture_output=True, text=True, timeout=120)
    replies = p.stdout.split("\nPROMPT ")[1:-1]
    return bool(replies) and replies[-1].startswith(":unsat")


def judge(kav, ints, commands, replies, mode, tally):
    problems = []
    context = []
    kav_context = []
    dep = mode == "dep"
    names = set()

    def check(lines, want, what):
        v = z3.check(lines, ints, names)
        if v not in ("sat", "unsat"):
            tally["z3 undecided"] = tally.get("z3 undecided", 0) + 1
        elif v != want:
            problems.append(what)

    def atoms_of(text):
        return Parser(text, names).atoms()

    for k, ((c, atoms), reply) in enumerate(zip(commands, replies)):
        new = [s for _, s in atoms]
        both = "(and " + " ".join(new) + ")"
        key = f"{c} {verdict(reply)}"
        tally[key] = tally.get(key, 0) + 1
        where = f"command {k + 1} ({c}), reply {verdict(reply)}"
        try:
            if c == "assert" and reply.startswith(":ok s"):
                context += new
                kav_context += [k for k, _ in atoms]
            elif c == "assert" and reply.startswith(":valid"):
                check(context + [f"(not {both})"], "unsat", f"{where}: not entailed")
                if dep:
                    check(atoms_of(reply[len(":valid"):]) + [f"(not {both})"], "unsat",
                          f"{where}: the justification does not entail it")
            elif c == "assert" and reply.startswith(":unsat"):
                check(context + new, "unsat", f"{where}: z3 finds a model")
                if dep:
                    check(atoms_of(reply[len(":unsat"):]), "unsat", f"{where}: the justification is satisfiable")
            elif c in ("valid", "unsat") and reply in (":false", ":incomplete"):
                pass
            elif c == "valid" and reply == ":true":
                for a in new:
                    check(context + [f"(not {a})"], "unsat", f"{where}: not entailed")
            elif c == "unsat" and reply == ":true":
                check(context + new, "unsat", f"{where}: z3 finds a model")
            elif c == "sat" and reply in (":unsat", ":incomplete"):
                if reply == ":unsat":
                    check(context + new, "unsat", f"{where}: z3 finds a model")
            elif c == "sat" and (m := re.match(r":sat s\d+\n:model (.*)", reply, re.S)):
                valuation, literals = model_atoms(m.group(1), lambda s: Parser(s, names))
                if z3.check(context + literals, ints, names) == "unsat":
                    # Beyond kav's nonlinear reasoning, unless kav itself
                    # refutes the literals in the context.
                    if kav_refutes(kav, ints, kav_context, m.group(1)):
                        problems.append(f"{where}: the model's literals contradict the context, and kav knows")
                    else:
                        tally["model beyond nonlinear reasoning"] = tally.get("model beyond nonlinear reasoning", 0) + 1
                check(context + literals + valuation + [f"(not {new[0]})"], "unsat",
                      f"{where}: the model does not make the formula true")
            elif c in ("can", "sigma") and (m := re.match(r":term (.*?)(?:\n:justification (.*))?$", reply, re.S)):
                met = set()
                form = Parser(m.group(1), met).whole_term()
                if any("!" in x for x in met):
                    tally["internal names"] = tally.get("internal names", 0) + 1
                    continue
                names |= met
                equal = f"(not (= {new[0]} {form}))"
                if c == "sigma":
                    check([equal], "unsat", f"{where}: the form differs from the term")
                    continue
                check(context + [equal], "unsat", f"{where}: the context does not entail the form")
                if dep:
                    j = atoms_of(m.group(2) or "")
                    check(j + [equal], "unsat", f"{where}: the justification does not entail the form")
            else:
                problems.append(f"{where}: unexpected reply {reply!r}")
        except ValueError as e:
            problems.append(f"{where}: {e}")
    return problems


def run_one(kav, rnd, index, tally):
    ints, commands = script(rnd)
    seen = {}
    ok = True
    for mode in ("dep", "no"):
        text, p, replies = run(kav, ints, commands, mode)
        if p is None:
            print(f"--- script {index} (proof mode {mode}):\n{text}--- no reply within 120 s")
            return False
        problems = []
        if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
            problems.append(f"status {p.returncode}, stderr {p.stderr.strip()!r}")
        if len(replies) != len(commands):
            problems.append(f"{len(replies)} replies to {len(commands)} commands")
        problems += judge(kav, ints, commands, replies, mode, tally)
        # What both modes print alike: the verdicts, and the terms of can and sigma.
        seen[mode] = [r.split("\n")[0] if c in ("can", "sigma") else verdict(r)
                      for (c, _), r in zip(commands, replies)]
        if mode == "no":
            # A search that gives up on its budget of splits may give up in
            # one mode only: the modes narrow conflicts differently.
            for a, b in zip(seen["dep"], seen["no"]):
                if a != b and ":incomplete" in (a, b):
                    tally["incomplete in one mode"] = tally.get("incomplete in one mode", 0) + 1
                elif a != b:
                    problems.append(f"the proof modes differ: {seen['dep']} and {seen['no']}")
                    break
        if problems:
            print(f"--- script {index} (proof mode {mode}):\n{text}--- output:\n{p.stdout}\n--- "
                  + "\n--- ".join(problems))
            ok = False
    return ok



if __name__ == "__main__":
    sys.exit(sessions.main(run_one))
