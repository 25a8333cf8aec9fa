#!/usr/bin/env python3
"""SIGINT while the program waits for input: in batch mode the file's run
ends with status 1; at the prompt the interrupt is reported and a new prompt
follows."""
import os
import signal
import subprocess
import sys

from session import Stream, check

kav = sys.argv[1]

# Batch: the file is a pipe that stays open, so the loop blocks reading it.
p = subprocess.Popen([kav, "/dev/stdin"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE)
err = Stream(p.stderr.fileno(), "stderr")
p.stdin.write(b'echo "ready".\n')
p.stdin.flush()
err.read_until('"ready"\n')
p.send_signal(signal.SIGINT)
rest = err.read_to_end()
check(p.wait(timeout=60) == 1, f"status {p.returncode}")
check(rest == "\n:Sys.Break\n", repr(rest))
check(p.stdout.read() == b"", "output")

# Interactive: the loop reports the interrupt and goes on.
p = subprocess.Popen([kav], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE)
out = Stream(p.stdout.fileno(), "stdout")
err = Stream(p.stderr.fileno(), "stderr")
out.read_until("kav>  ")
err.read_until("exit.\n")
p.send_signal(signal.SIGINT)
check(err.read_until(":Sys.Break\n") == "\n:Sys.Break\n", "interrupt report")
check(out.read_until("kav>  ") == "\nkav>  ", "new prompt")
p.stdin.write(b"symtab foo.\n")
p.stdin.close()
check(out.read_to_end() == ":none\nkav>  ", "reply after the interrupt")
check(err.read_to_end() == "\n:End_of_file\n\n", "end of input")
check(p.wait(timeout=60) == 0, f"status {p.returncode}")
print("ok")
