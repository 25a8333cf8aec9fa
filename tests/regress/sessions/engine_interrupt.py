#!/usr/bin/env python3
"""SIGINT while the engine works: a sat on a pigeonhole formula, an
assertion whose propositional-set solving blows up, and (in batch mode) an
assertion of an application chain so long that parsing it takes long, each
of which runs for many seconds. At a terminal and on a server connection the interrupt is
reported, a new prompt follows without the command's reply, and the next
commands answer from the state before; in batch mode the run ends with
status 1.

The signal is sent only once the program has spent CPU time on the command,
so that it meets the engine at work and not a read waiting for input."""
import atexit
import os
import pty
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time

from session import DEADLINE, Stream, check

kav = sys.argv[1]


def pigeonhole(holes):
    """holes + 1 pigeons, each in some hole, no two in one: unsatisfiable."""
    p = lambda i, j: f"p{i}_{j}"
    clauses = ["[" + " | ".join(p(i, j) for j in range(holes)) + "]" for i in range(holes + 1)]
    for j in range(holes):
        for i in range(holes + 1):
            for k in range(i + 1, holes + 1):
                clauses.append(f"[~{p(i, j)} | ~{p(k, j)}]")
    # One clause a line: a terminal takes lines of at most 4095 characters.
    return "sat " + " &\n".join(clauses) + ".\n"


def set_union(n):
    """An equation between propositional sets whose diagram doubles with
    every pair of variables: all the a(i) are met before any b(i), so they
    come first in the order of the decisions."""
    first = " union ".join(f"a{i}" for i in range(n))
    pairs = " union ".join(f"(a{i} inter b{i})" for i in range(n))
    return f"assert ({first}) inter empty union {pairs} = full.\n"


def long_chain(n):
    """A long input: an application chain of so many operands that reading
    them takes seconds."""
    return "assert x = " + " $\n".join(f"a{i}" for i in range(n)) + ".\n"


LONG = [("sat", pigeonhole(12)), ("assert", set_union(16))]
# Only a batch run is sure to have the whole command before the signal: at a
# terminal or on a connection, the rest of a command that was still arriving
# would be read as the next command.
BATCH = LONG + [("long input", long_chain(300000))]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    check(fields[0] != "Z", "the command ended before the signal: it must run longer")
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def interrupt_when_busy(pid, send):
    """Waits until pid has run 0.5 s of CPU time more than now, then calls
    send; returns the time of sending."""
    start = cpu_seconds(pid)
    end = time.monotonic() + DEADLINE
    while cpu_seconds(pid) < start + 0.5:
        check(time.monotonic() < end, "the command does not start")
        time.sleep(0.02)
    send()
    return time.monotonic()


latencies = []


# Should a check fail, no engine is left running: the processes started and
# not yet waited for are killed on the way out.
running = set()


@atexit.register
def kill_running():
    for pid in running:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def took(since):
    latencies.append(time.monotonic() - since)


# At a terminal: Ctrl-C.
pid, fd = pty.fork()
if pid == 0:
    os.execv(kav, [kav])
running.add(pid)
attrs = termios.tcgetattr(fd)
attrs[3] &= ~termios.ECHO
termios.tcsetattr(fd, termios.TCSANOW, attrs)
tty = Stream(fd, "terminal")
tty.read_until("kav>  ")
os.write(fd, b"assert x = 1.\n")
check(tty.read_until("kav>  ") == ":ok s1\r\nkav>  ", "first assertion")
for what, text in LONG:
    os.write(fd, text.encode())
    sent = interrupt_when_busy(pid, lambda: os.write(fd, b"\x03"))
    out = tty.read_until("kav>  ")
    took(sent)
    check(out == "\r\n:Sys.Break\r\n\r\nkav>  ", f"terminal, {what}: {out!r}")
    os.write(fd, b"ctxt.\n")
    out = tty.read_until("kav>  ")
    check(out == "\r\n:atoms [x = 1]\r\nkav>  ", f"terminal, after {what}: {out!r}")
os.write(fd, b"assert y = x + 1.\n")
check(tty.read_until("kav>  ") == ":ok s2\r\nkav>  ", "assertion after the interrupts")
os.write(fd, b"valid y = 2.\n")
check(tty.read_until("kav>  ") == ":true\r\nkav>  ", "query after the interrupts")
# The interrupted search released the solver.
os.write(fd, b"sat y = 3 | [p & y = 2].\n")
out = tty.read_until("kav>  ")
want = ":sat s3\r\n:model [p |-> :true][y = 2]\r\nkav>  "
check(out == want, f"sat after the interrupts: {out!r}")
os.write(fd, b"\x04")
tty.read_to_end()
_, status = os.waitpid(pid, 0)
running.discard(pid)
check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, f"terminal: status {status}")

# Batch: the run ends with status 1 and nothing of the interrupted command.
with tempfile.TemporaryDirectory() as d:
    for what, text in BATCH:
        path = os.path.join(d, "long.kav")
        with open(path, "w") as f:
            f.write("assert x = 1.\n" + text + "assert y = 2.\n")
        p = subprocess.Popen([kav, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        running.add(p.pid)
        sent = interrupt_when_busy(p.pid, lambda: p.send_signal(signal.SIGINT))
        out, err = p.communicate(timeout=DEADLINE)
        took(sent)
        running.discard(p.pid)
        check(p.returncode == 1, f"batch, {what}: status {p.returncode}")
        check(out == b":ok s1", f"batch, {what}: {out!r}")
        check(err == b"\n:Sys.Break\n", f"batch, {what}: {err!r}")


# A server connection: the serving process is interrupted, reports on the
# server's standard error, and the connection gets the next prompt.
def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serving_process(argv, server_pid):
    """The pid of the one process, other than the server, running argv."""
    want = ("\0".join(argv) + "\0").encode()
    end = time.monotonic() + DEADLINE
    while True:
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == server_pid:
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if f.read() == want:
                        found.append(int(entry))
            except OSError:
                pass
        if len(found) == 1:
            return found[0]
        check(time.monotonic() < end, f"serving processes: {found}")
        time.sleep(0.02)


port = free_port()
argv = [kav, "-server", str(port), "-prompt", "srv>"]
server = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
running.add(server.pid)
try:
    end = time.monotonic() + DEADLINE
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
            break
        except OSError:
            check(time.monotonic() < end and server.poll() is None, "no server")
            time.sleep(0.05)
    conn = Stream(sock.fileno(), "connection")
    err = Stream(server.stderr.fileno(), "server stderr")
    conn.read_until("srv> ")
    sock.sendall(b"assert x = 1.\n")
    check(conn.read_until("srv> ") == ":ok s1\nsrv> ", "server: first assertion")
    serving = serving_process(argv, server.pid)
    running.add(serving)  # it ends with its connection
    for what, text in LONG:
        sock.sendall(text.encode())
        sent = interrupt_when_busy(serving, lambda: os.kill(serving, signal.SIGINT))
        out = conn.read_until("srv> ")
        took(sent)
        check(out == "\nsrv> ", f"server, {what}: {out!r}")
        check(err.read_until(":Sys.Break\n") == "\n:Sys.Break\n", f"server, {what}: report")
        sock.sendall(b"ctxt.\n")
        out = conn.read_until("srv> ")
        check(out == "\n:atoms [x = 1]\nsrv> ", f"server, after {what}: {out!r}")
    sock.sendall(b"exit.\n")
    conn.read_to_end()
    sock.close()
    running.discard(serving)
finally:
    server.kill()
    server.wait(timeout=DEADLINE)
    running.discard(server.pid)
# Not a pass condition: the figures show how soon the engine heard the signal.
print("ok; seconds from signal to prompt:", " ".join(f"{t:.3f}" for t in latencies))
