#!/usr/bin/env python3
"""Many commands written to the program's standard input at once, on
separate lines and all on one line, interactively and in batch mode: every
one of them runs, in order."""
import subprocess
import sys

from session import check

kav = sys.argv[1]
n = 3000

for sep in ("\n", " "):
    burst = "".join(f"symtab q{i}.{sep}" for i in range(n)) + 'echo "last".\n'
    p = subprocess.run([kav], input=burst.encode(), capture_output=True, timeout=300)
    out, err = p.stdout.decode(), p.stderr.decode()
    check(p.returncode == 0, f"status {p.returncode}: {err[-500:]}")
    check(out.count(":none") == n, f"{out.count(':none')} of {n} replies")
    check(out.count("kav>  ") == n + 2, f"{out.count('kav>  ')} prompts")
    check(err.endswith('"last"\n\n:End_of_file\n\n'), repr(err[-200:]))

burst = "".join(f'echo "{i}".\n' for i in range(n))
p = subprocess.run([kav, "/dev/stdin"], input=burst.encode(), capture_output=True, timeout=300)
err = p.stderr.decode()
check(p.returncode == 0, f"status {p.returncode}")
check(err == "".join(f'"{i}"\n' for i in range(n)) + "\n", repr(err[-200:]))
print("ok")
