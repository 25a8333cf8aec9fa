#!/usr/bin/env python3
"""A chain of thousands of writes into an array, at numerals and at
variables, deeper than the native stack would bear if the walks over it
recursed: asserting it names every write once (one flat definition each in
the solution set of arrays, every index and value a variable), and a read of
the last write, interpreted through all the definitions below it, is the
value written."""
import re
import subprocess
import sys

from session import check

kav = sys.argv[1]
n = 2500
chain = "a" + "".join(f"[{i if i % 3 else f'j{i}'} := x{i}]" for i in range(n))
last = n - 1 if (n - 1) % 3 else f"j{n - 1}"
script = f"assert b = {chain}.\ncan b[{last}].\nshow arr.\n"
p = subprocess.run([kav, "-prompt", ""], input=script.encode(), capture_output=True, timeout=300)
out, err = p.stdout.decode(), p.stderr.decode()
check(p.returncode == 0, f"status {p.returncode}: {err[-500:]}")
replies = out.split("\n ")
check(replies[1] == ":ok s1", f"assert: {out[:300]!r}")
check(replies[2].startswith(f":term x{n - 1}\n:justification {{b = a[j0 := x0][1 := x1]"),
      f"can: {replies[2][:300]!r}")
writes = re.findall(r"arr!\d+ = (a|arr!\d+)\[([^]]*) := ([^]]*)\]", out)
check(len(writes) == n, f"{len(writes)} definitions of writes, not {n}")
check(all(" " not in w[1] and " " not in w[2] for w in writes), "an index or a value not named")
