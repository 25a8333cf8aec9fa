#!/usr/bin/env python3
"""What a server connection may do with the machine it runs on, over real
loopback connections: the channel parameters refuse files and the server's
standard streams (no file is created, truncated or read, the connection and
its neighbours go on), KAV_SERVER_FILE_CHANNELS=1 allows files again but not
a file read back as its own output, and a command longer than the bound is
answered with an error that keeps the connection."""
import atexit
import os
import socket
import subprocess
import sys
import tempfile
import time

from session import DEADLINE, Stream, check

kav = os.path.abspath(sys.argv[1])
tmp = tempfile.mkdtemp()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(port, **settings):
    env = dict(os.environ, **settings)
    server = subprocess.Popen([kav, "-server", str(port), "-prompt", "srv>"], cwd=tmp,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env)
    atexit.register(lambda: server.poll() is None and server.kill())  # should a check fail
    return server


class Client:
    def __init__(self, port, server):
        end = time.monotonic() + DEADLINE
        while True:
            check(server.poll() is None, f"server ended: {server.returncode}")
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
                break
            except OSError:
                check(time.monotonic() < end, "the server does not come up")
                time.sleep(0.05)
        self.out = Stream(self.sock.fileno(), "client")
        expect(self.out.read_until("srv> "), "\nsrv> ", "first prompt")

    def command(self, text, until="srv> "):
        self.sock.sendall(text.encode() + b"\n")
        return self.out.read_until(until)


def expect(got, want, what):
    check(got == want, f"{what}: {got!r}, not {want!r}")


def serving(port):
    """The processes whose command line is that of the server on the port."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args[:3] == [kav.encode(), b"-server", str(port).encode()]:
            found.append(pid)
    return found


def stop(server, port):
    server.terminate()
    server.wait(timeout=DEADLINE)
    end = time.monotonic() + DEADLINE
    while serving(port):
        check(time.monotonic() < end, f"serving processes outlive the server: {serving(port)}")
        time.sleep(0.05)
    out, err = server.stdout.read(), server.stderr.read()
    server.stdin.close(), server.stdout.close(), server.stderr.close()
    return out, err


def path(name):
    return os.path.join(tmp, name)


def refused(value):
    return (f':error Invalid_argument("{value}: a server connection reads and answers only '
            'on itself")\n\nsrv> ')


with open(path("keep"), "w") as f:
    f.write("kept\n")
with open(path("script"), "w") as f:
    f.write("def leak := 1.\n")

# Without the opt-in: files and the standard streams are refused, nothing is
# created, truncated or read, and the connection goes on.
port = free_port()
server = start(port)
a = Client(port, server)
b = Client(port, server)
refusals = [("outchannel", "victim"), ("outchannel", "keep"), ("outchannel", "stdout"),
            ("outchannel", "stderr"), ("inchannel", "script"), ("inchannel", "stdin")]
for parameter, value in refusals:
    expect(a.command(f"{parameter} := {value}."), refused(value), f"{parameter} := {value}")
    expect(a.command(f"get {parameter}."), ":string <abst>\n:unit\nsrv> ", f"{parameter} kept")
check(not os.path.lexists(path("victim")), "victim was created")
with open(path("keep")) as f:
    expect(f.read(), "kept\n", "keep was truncated")
expect(a.command("symtab leak."), ":none\nsrv> ", "script ran")
expect(a.command("assert x > 0."), ":ok s1\nsrv> ", "assert after the refusals")
expect(b.command("assert y < 0."), ":ok s1\nsrv> ", "the other connection")
expect(b.command("symtab x."), ":none\nsrv> ", "the other connection's table")
expect(a.command("reset.", "kav>  "), ":unit\nkav>  ", "reset keeps the connection")
a.sock.close()
b.sock.close()
out, err = stop(server, port)
expect(out, b"", "the server's standard output")

# With the opt-in, replies go to the file until reset, and a file cannot be
# read back as its own output; the serving process ends with its client.
port = free_port()
server = start(port, KAV_SERVER_FILE_CHANNELS="1")
c = Client(port, server)
expect(c.command("outchannel := victim.", ""), "", "outchannel := victim")
c.command("assert x > 0.", "")
expect(c.command("reset.", "kav>  "), ":unit\nkav>  ", "reset back to the connection")
with open(path("victim")) as f:
    expect(f.read(), ":unit\nsrv> :ok s1\nsrv> ", "victim")
d = Client(port, server)
expect(d.command("outchannel := feed.", ""), "", "outchannel := feed")
expect(d.command("inchannel := feed.", ""), "", "inchannel := feed")
expect(d.command("reset.", "kav>  "), ":unit\nkav>  ", "reset after the feed")
with open(path("feed")) as f:
    expect(f.read(), ':unit\nsrv> :error Invalid_argument("feed: the output channel writes this '
           'file; its replies would come back as commands")\n\nsrv> ', "feed")
c.sock.close()
d.sock.close()
stop(server, port)

# A bad opt-in ends the server at start.
bad = subprocess.run([kav, "-server", str(free_port())], capture_output=True, timeout=DEADLINE,
                     env=dict(os.environ, KAV_SERVER_FILE_CHANNELS="yes"))
check(bad.returncode == 255, f"bad opt-in: status {bad.returncode}")
check(b'Sys_error("KAV_SERVER_FILE_CHANNELS: not 0 or 1: yes")' in bad.stderr, repr(bad.stderr))

# The bound on one command: many short commands pass, a long one is answered
# with an error and skipped to the end of its line, and the connection goes on.
port = free_port()
server = start(port, KAV_SERVER_MAX_COMMAND="1000")
e = Client(port, server)
for i in range(40):
    expect(e.command(f"symtab q{i}."), ":none\nsrv> ", "short commands")
near = "assert x = " + " + ".join(["x"] * 240) + "."
check(len(near) < 1000, "the command near the bound")
expect(e.command(near), ":ok s1\nsrv> ", "a command near the bound")
too_long = ":error Exception Failure(\"command longer than 1000 bytes\")\n\nsrv> "
sum_ = "assert y = " + " + ".join(["y"] * 50000) + "."
expect(e.command(sum_), too_long, "a long term")
expect(e.command("assert " + "z" * 3000 + " > 0.\nassert z > 0.", ":ok s2\nsrv> "),
       too_long + ":ok s2\nsrv> ", "the rest of a line skipped, the next line runs")
expect(e.command("symtab y."), ":none\nsrv> ", "the long command ran")
e.sock.close()
stop(server, port)

# The default bound: a term of several megabytes is refused in bounded memory.
port = free_port()
server = start(port)
g = Client(port, server)
reply = g.command("assert " + "v" * (8 << 20) + " > 0.")
check(reply.startswith(':error Exception Failure("command longer than '), repr(reply[:200]))
expect(g.command("assert w > 0."), ":ok s1\nsrv> ", "after the default bound")
g.sock.close()
stop(server, port)
print("ok")
