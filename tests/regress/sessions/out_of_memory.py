#!/usr/bin/env python3
"""Numbers too large for the memory that the process may use: each command
that needs one answers the error reply for an exhausted memory, the logical
state stays as it was and the session goes on.

The limit is set on the running child (prlimit) once it shows its first
prompt, a little above the address space it holds then: the sanitized build
reserves its shadow memory at start-up, which no limit set before exec would
leave room for, and its allocator must return null instead of ending the
process (allocator_may_return_null, ignored by other builds)."""
import os
import resource
import subprocess
import sys

from session import Stream, check

kav = sys.argv[1]
HEADROOM = 400 << 20  # every case below needs one block larger than this

CASES = [
    # 2^(2^32 - 1): one block of 512 MB, the integer power
    "sigma 2 ^ 4294967295 + 1.",
    # the power of a denominator
    "sigma (1/2) ^ 4294967295.",
    # an odd base, whose power GMP computes by squaring
    "sigma 3 ^ 2147483647.",
    # inside an assertion: the context is left as it was
    "assert x = 2 ^ 4294967295 * y.",
    # each factor fits, two of them together do not
    "sigma 2 ^ 2147483647 * 2 ^ 2147483647 * 2 ^ 2147483647.",
]

options = os.environ.get("ASAN_OPTIONS", "")
env = dict(os.environ, ASAN_OPTIONS=(options + ":" if options else "") + "allocator_may_return_null=1")
p = subprocess.Popen([kav], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                     env=env)
out = Stream(p.stdout.fileno(), "stdout")
out.read_until("kav>  ")

with open(f"/proc/{p.pid}/status") as status:
    vm = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
resource.prlimit(p.pid, resource.RLIMIT_AS, (vm + HEADROOM, vm + HEADROOM))


def command(text):
    p.stdin.write((text + "\n").encode())
    p.stdin.flush()
    return out.read_until("kav>  ")


reply = command("assert y = 1.")
check(reply == ":ok s1\nkav>  ", f"assert: {reply!r}")
for case in CASES:
    reply = command(case)
    check(reply == ":error Exception Out of memory\n\nkav>  ", f"{case}: {reply!r}")
reply = command("ctxt.")
check(reply == "\n:atoms [y = 1]\nkav>  ", f"ctxt: {reply!r}")
reply = command("sigma 1 + 1.")
check(reply == ":term 2\n:justification {}\nkav>  ", f"sigma: {reply!r}")
p.stdin.close()
err = p.stderr.read().decode()
check(p.wait(timeout=60) == 0, f"status {p.returncode}: {err[-2000:]}")
check(err.endswith("\n:End_of_file\n\n"), repr(err[-2000:]))
print("ok")
