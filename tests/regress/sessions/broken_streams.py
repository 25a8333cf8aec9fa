#!/usr/bin/env python3
"""Channels that fail for good: standard input that cannot be read (a
directory, a closed descriptor) ends the interactive loop with one error and
a failure status instead of reporting the same error without end; output
that cannot be written (a full device, as standard output or as an
outchannel) is reported once on standard error and fails a batch run."""
import os
import subprocess
import sys
import tempfile

from session import DEADLINE, check

kav = os.path.abspath(sys.argv[1])
here = os.path.dirname(os.path.abspath(__file__))
intro = os.path.join(here, "..", "..", "..", "examples", "intro.kav")
BANNER_END = "Type 'help help.' for help about help, and 'Ctrl-d' to exit.\n"


def run(args, stdin=None, stdout=subprocess.PIPE, preexec_fn=None, cwd=None, input=None):
    p = subprocess.run([kav] + args, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                       preexec_fn=preexec_fn, cwd=cwd, input=input, timeout=DEADLINE)
    out = p.stdout.decode() if p.stdout is not None else None
    return p.returncode, out, p.stderr.decode()


def expect(got, want, what):
    check(got == want, f"{what}: {got!r}, not {want!r}")


# Unreadable standard input at the prompt: one prompt, one error, status 255.
directory = os.open(".", os.O_RDONLY)
reads = [
    ("a directory", dict(stdin=directory), "read: Is a directory"),
    ("a closed descriptor", dict(preexec_fn=lambda: os.close(0)), "read: Bad file descriptor"),
]
for what, how, reason in reads:
    status, out, err = run([], **how)
    expect(status, 255, what)
    expect(out, "\nkav>  ", what)
    expect(err.split(BANNER_END, 1)[1], f'Sys_error("{reason}")\n', what)
os.close(directory)

if os.path.exists("/dev/full"):
    with tempfile.TemporaryDirectory() as tmp:
        os.symlink("/dev/full", os.path.join(tmp, "dfull"))
        no_space = 'Sys_error("write: No space left on device")'
        with open("/dev/full", "w") as full:
            # Standard output on a full device: a batch run fails with 254
            # at its first reply, the interactive loop ends with 255.
            status, _, err = run([intro], stdout=full)
            expect(status, 254, "batch on a full device")
            expect(err, f":error {no_space}\n", "batch on a full device")
            status, _, err = run([], stdout=full, input=b"assert x > 0.\n")
            expect(status, 255, "prompt on a full device")
            expect(err.split(BANNER_END, 1)[1], no_space + "\n", "prompt on a full device")

        # An outchannel on a full device: in batch mode the run fails; at the
        # prompt the error is reported once and the replies come back to
        # standard output.
        script = os.path.join(tmp, "s.kav")
        with open(script, "w") as f:
            f.write("outchannel := dfull.\nassert x > 0.\nassert x < 0.\n")
        status, out, err = run([script], cwd=tmp)
        expect((status, out, err), (254, "", f":error {no_space}\n"), "batch outchannel")
        with open(script) as f:
            status, out, err = run([], stdin=f, cwd=tmp)
        expect(status, 0, "interactive outchannel")
        expect(out, "\nkav>  \nkav>  :ok s1\nkav>  :unsat \n{x >0, -1 * x >0}\nkav>  ",
               "interactive outchannel")
        expect(err.split(BANNER_END, 1)[1], f":error Exception {no_space}\n\n:End_of_file\n\n",
               "interactive outchannel")
print("ok")
