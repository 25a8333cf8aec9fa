#!/usr/bin/env python3
"""A term nested thousands of levels deep, built through definitions (each
level one line, so the parser's nesting bound does not apply): every reply
that prints it prints it whole, and the commands after it run, in batch mode
(where the models of sat are printed) and at the prompt. The same for
propositions, shown by symtab in each printing mode."""
import subprocess
import sys
import tempfile

from session import check

kav = sys.argv[1]
depth = 2500
deep = "f(" * depth + "x" + ")" * depth
defs = "def t0 := x.\n" + "".join(f"def t{i} := f(t{i - 1}).\n" for i in range(1, depth + 1))

script = defs + f"sat y = t{depth} & z = y.\nsat z = t3.\n"
p = subprocess.run([kav, "/dev/stdin"], input=script.encode(), capture_output=True, timeout=300)
out, err = p.stdout.decode(), p.stderr.decode()
check(p.returncode == 0, f"batch: status {p.returncode}: {err[-500:]}")
expected = f":sat s1\n:model [y = {deep}; z = y]:sat s2\n:model [z = f(f(f(x)))]"
check(out == expected, f"batch: {out[:200]!r} ... {out[-200:]!r}")

script = defs + f"assert y = t{depth}.\nctxt.\ncan t{depth}.\nsigma 1 + 1.\n"
p = subprocess.run([kav], input=script.encode(), capture_output=True, timeout=300)
out, err = p.stdout.decode(), p.stderr.decode()
check(p.returncode == 0, f"prompt: status {p.returncode}: {err[-500:]}")
expected = (f":ok s1\nkav>  \n:atoms [y = {deep}]\nkav>  :term y\n:justification {{y = {deep}}}"
            "\nkav>  :term 2\n:justification {}\nkav>  ")
check(out.endswith(expected), f"prompt: {out[-300:]!r}")
check(err.endswith("\n:End_of_file\n\n"), f"prompt: {err[-300:]!r}")

# p{n} is n negations of x; q{n} is y & (y & ... x), a conjunction being the
# negated disjunction of the negations.
props = ("prop p0 := x.\n" + "".join(f"prop p{i} := ~p{i - 1}.\n" for i in range(1, depth + 1))
         + "prop q0 := x.\n" + "".join(f"prop q{i} := y & q{i - 1}.\n" for i in range(1, depth + 1))
         + f"symtab p{depth}.\nsymtab q{depth}.\nsat q{depth}.\nsigma 1 + 1.\n")
conj = {"mixfix": ("~(~(y) | ~(", "))"), "prefix": ("~(~(y) | ~(", "))"),
        "sexpr": ("~(( |  ~(y) ~(", "))\n)")}
rest = ":sat s1\n:model [y |-> :true; x |-> :true]\nkav>  :term 2\n:justification {}\nkav>  "
rest = {"mixfix": rest, "prefix": rest,
        "sexpr": (":sat s1\n:model (:map (:assign y :true)\n (:assign x :true)\n)\n\n"
                  "kav>  :term 2\n:justification (:set)\n\nkav>  ")}
script = tempfile.NamedTemporaryFile(suffix=".kav")
script.write(props.encode())
script.flush()
runs = {}
for mode in conj:  # side by side, each reading the script from its own start
    with open(script.name, "rb") as stdin:
        runs[mode] = subprocess.Popen([kav, "-pp", mode], stdin=stdin, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE)
for mode, child in runs.items():
    out, err = (b.decode() for b in child.communicate(timeout=300))
    check(child.returncode == 0, f"{mode}: status {child.returncode}: {err[-500:]}")
    before, after = conj[mode]
    expected = (f"kav>  :prop {'~(' * depth}x{')' * depth}\n"
                f"kav>  :prop {before * depth}x{after * depth}\nkav>  {rest[mode]}")
    check(out.endswith(expected), f"{mode}: {out[-300:]!r}")
    check(err.endswith("\n:End_of_file\n\n"), f"{mode}: {err[-300:]!r}")
print("ok")
