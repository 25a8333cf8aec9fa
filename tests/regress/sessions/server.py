#!/usr/bin/env python3
"""Server mode over real sockets on a free port: no banner, a prompt before
every command, the options in force in every connection, connections that
share no state, reset that keeps a connection's channels, the loopback address unless KAV_SERVER_ADDRESS names
another, status 255 when the port is taken or the address is bad, and a
restart on the port of a server that has just ended."""
import atexit
import os
import socket
import subprocess
import sys
import time

from session import DEADLINE, Stream, check

kav = sys.argv[1]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(port, env=None):
    server = subprocess.Popen(
        [kav, "-server", str(port), "-prompt", "srv>", "-eot", "EOT", "-pp", "prefix"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    atexit.register(lambda: server.poll() is None and server.kill())  # should a check fail
    return server


def connect(port, server):
    """Connects once the server listens, polling up to the deadline."""
    end = time.monotonic() + DEADLINE
    while True:
        check(server.poll() is None, f"server ended: {server.returncode}")
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
        except OSError:
            check(time.monotonic() < end, "the server does not come up")
            time.sleep(0.05)


class Client:
    def __init__(self, port, server):
        self.sock = connect(port, server)
        self.out = Stream(self.sock.fileno(), "client")

    def command(self, text, until):
        self.sock.sendall(text.encode() + b"\n")
        return self.out.read_until(until)


def listening_address(port):
    """The local address that /proc/net/tcp shows listening on the port."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            address, hexport = fields[1].split(":")
            if int(hexport, 16) == port and fields[3] == "0A":
                return socket.inet_ntoa(bytes.fromhex(address)[::-1])
    return None


def expect(got, want, what):
    check(got == want, f"{what}: {got!r}, not {want!r}")


def stop(server):
    server.terminate()
    server.wait(timeout=DEADLINE)
    server.stdout.close()
    server.stderr.close()


port = free_port()
server = start(port)
a = Client(port, server)
b = Client(port, server)
expect(a.out.read_until("srv> "), "\nsrv> ", "a banner or a wrong first prompt")
expect(b.out.read_until("srv> "), "\nsrv> ", "a banner or a wrong first prompt")
if os.path.exists("/proc/net/tcp"):
    check(listening_address(port) == "127.0.0.1", f"bound to {listening_address(port)}")

# The options are in force; what one connection changes, the other does not see.
expect(a.command("get pretty.", "srv> "), ":string prefix\n:unit\nsrv> ", "pretty")
expect(a.command("sig x : int.", "srv> "), ":unit\nsrv> ", "sig")
expect(a.command("prompt := other.", "other "), ":unit\nother ", "prompt")
expect(b.command("symtab.", "srv> "), ":symtab [empty |-> []]\nsrv> ", "b sees a's table")
expect(b.command("get prompt.", "srv> "), ":string srv>\n:unit\nsrv> ", "b sees a's prompt")
check("x" in a.command("symtab.", "other "), "a lost its table")

# A second server on the served port fails at bind.
second = subprocess.run([kav, "-server", str(port)], capture_output=True, timeout=DEADLINE)
check(second.returncode == 255, f"second server: status {second.returncode}")
check(b'Sys_error("bind: Address already in use")' in second.stderr, repr(second.stderr))

# exit ends the connection after the end marker; drop ends it silently.
expect(a.command("exit.", "EOT"), "\nEOT", "end marker")
expect(a.out.read_to_end(), "", "output after the end marker")
a.sock.close()
expect(b.command("drop.", ""), "", "drop")
expect(b.out.read_to_end(), "", "output after drop")
b.sock.close()

# The server goes on serving: a new connection starts afresh.
c = Client(port, server)
expect(c.out.read_until("srv> "), "\nsrv> ", "prompt of a later connection")
expect(c.command("symtab.", "srv> "), ":symtab [empty |-> []]\nsrv> ", "later connection")
# reset gives the parameters their reset values but keeps the connection's
# loop on the connection.
expect(c.command("assert x = 1.", "srv> "), ":ok s1\nsrv> ", "assert")
expect(c.command("reset.", "kav>  "), ":unit\nkav>  ", "reset")
expect(c.command("symtab.", "kav>  "), ":symtab [empty |-> []]\nkav>  ", "after reset")
c.sock.close()

# A new server binds the port of one that has just ended.
stop(server)
server = start(port)
d = Client(port, server)
expect(d.out.read_until("srv> "), "\nsrv> ", "prompt after the restart")
d.sock.close()
stop(server)

# Another address only on request; a bad one ends the server.
env = dict(os.environ, KAV_SERVER_ADDRESS="0.0.0.0")
port = free_port()
server = start(port, env)
e = Client(port, server)
expect(e.out.read_until("srv> "), "\nsrv> ", "prompt on the wildcard address")
if os.path.exists("/proc/net/tcp"):
    check(listening_address(port) == "0.0.0.0", f"bound to {listening_address(port)}")
e.sock.close()
stop(server)
env = dict(os.environ, KAV_SERVER_ADDRESS="localhost:1")
bad = subprocess.run([kav, "-server", str(free_port())], capture_output=True, env=env,
                     timeout=DEADLINE)
check(bad.returncode == 255, f"bad address: status {bad.returncode}")
check(b"KAV_SERVER_ADDRESS: not an IPv4 address: localhost:1" in bad.stderr, repr(bad.stderr))
print("ok")
