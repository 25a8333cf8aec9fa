#!/usr/bin/env python3
"""Runs one golden script through a fresh kav process and compares its
standard output, standard error and exit status with what the script
expects.

Directives, in comment lines of the script (the lexer skips them):
  % ARGS: <words>     options before the script (shell-quoted words)
  % STDIN             feed the script on standard input instead of naming it
  % NOFILE            name no file at all (for option tests)
  % EXPECT: <text>    one line of standard output
  % EXPECT-ERR: <text>  one line of standard error
  % STATUS: <n>       the exit status (0 when absent)
Each EXPECT line stands for its text and a newline. A sidecar file
<script>.expected, when present, replaces the EXPECT lines with exact text:
sections that begin with the lines "<<<stdout", "<<<stderr" and "<<<status";
a section's text runs up to the newline before the next section line.

Before the comparison, the path of the program becomes "kav", the version
text (which holds the build time) becomes "<version>", and the figures of
timing and memory lines become "<t>" and "<n>".

Usage: run.py <kav> <script> [--update]   (--update rewrites the sidecar)
"""
import difflib
import os
import re
import shlex
import subprocess
import sys


def parse_sidecar(text):
    sections, name, lines = {}, None, []
    if text.endswith("\n"):
        text = text[:-1]
    for line in text.split("\n"):
        if line.startswith("<<<"):
            if name is not None:
                sections[name] = "\n".join(lines)
            name, lines = line[3:], []
        else:
            lines.append(line)
    if name is not None:
        sections[name] = "\n".join(lines)
    return sections


VERSION = re.compile(r"KAV 2\.0 \([A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \S+ \d{4}\)")
TIMING = re.compile(r"processed in \d+\.\d{6} seconds")
MEMORY = re.compile(r"(maximum resident set size:) \d+ kB")


def normalize(text, kav):
    text = text.replace(kav, "kav")
    text = VERSION.sub("<version>", text)
    text = TIMING.sub("processed in <t> seconds", text)
    return MEMORY.sub(r"\1 <n> kB", text)


def main():
    kav, script = sys.argv[1], sys.argv[2]
    update = "--update" in sys.argv[3:]
    with open(script, encoding="latin-1") as f:
        source = f.read()
    args, stdin_mode, nofile = [], False, False
    out_lines, err_lines, status = [], [], 0
    for line in source.split("\n"):
        if line.startswith("% ARGS:"):
            args += shlex.split(line[len("% ARGS:"):])
        elif line.strip() == "% STDIN":
            stdin_mode = True
        elif line.strip() == "% NOFILE":
            nofile = True
        elif line.startswith("% EXPECT-ERR:"):
            err_lines.append(line[len("% EXPECT-ERR:"):].removeprefix(" "))
        elif line.startswith("% EXPECT:"):
            out_lines.append(line[len("% EXPECT:"):].removeprefix(" "))
        elif line.startswith("% STATUS:"):
            status = int(line[len("% STATUS:"):])
    expected = {
        "stdout": "".join(l + "\n" for l in out_lines),
        "stderr": "".join(l + "\n" for l in err_lines),
        "status": str(status),
    }
    sidecar = script + ".expected"
    if os.path.exists(sidecar):
        with open(sidecar, encoding="latin-1") as f:
            expected.update(parse_sidecar(f.read()))

    cmd = [kav] + args
    if not stdin_mode and not nofile:
        cmd.append(os.path.basename(script))
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1")
    proc = subprocess.run(
        cmd,
        input=source.encode("latin-1") if stdin_mode else b"",
        cwd=os.path.dirname(os.path.abspath(script)),
        capture_output=True,
        env=env,
        timeout=120,
    )
    actual = {
        "stdout": normalize(proc.stdout.decode("latin-1"), kav),
        "stderr": normalize(proc.stderr.decode("latin-1"), kav),
        "status": str(proc.returncode),
    }
    if update:
        with open(sidecar, "w", encoding="latin-1") as f:
            for k in ("stdout", "stderr", "status"):
                f.write("<<<" + k + "\n" + actual[k] + "\n")
        return 0
    failed = False
    for k in ("stdout", "stderr", "status"):
        if actual[k] != expected[k]:
            failed = True
            print(f"--- {script}: {k} differs")
            for d in difflib.unified_diff(
                expected[k].splitlines(keepends=True),
                actual[k].splitlines(keepends=True),
                "expected",
                "actual",
            ):
                sys.stdout.write(d if d.endswith("\n") else d + "\\ no newline\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
