#!/usr/bin/env python3
"""A term nested thousands of levels deep, built through definitions (each
level one line, so the parser's nesting bound does not apply): every reply
that prints it prints it whole, and the commands after it run, in batch mode
(where the models of sat are printed) and at the prompt."""
import subprocess
import sys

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
print("ok")
