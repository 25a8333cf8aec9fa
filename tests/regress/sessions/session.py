"""Helpers for the session tests: read a child's output until a text
appears, with a generous deadline so that a hang fails instead of blocking
the test run."""
import os
import select
import time

DEADLINE = 60.0


class Stream:
    def __init__(self, fd, name):
        self.fd, self.name, self.data = fd, name, b""

    def read_until(self, text):
        """Reads until text occurs after what earlier calls consumed; returns
        everything up to and including it."""
        want = text.encode()
        end = time.monotonic() + DEADLINE
        while want not in self.data:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{self.name}: no {text!r} in {self.data!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"{self.name}: ended before {text!r}: {self.data!r}")
                self.data += chunk
        i = self.data.index(want) + len(want)
        got, self.data = self.data[:i], self.data[i:]
        return got.decode("latin-1")

    def read_to_end(self):
        end = time.monotonic() + DEADLINE
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{self.name}: does not end: {self.data!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    got, self.data = self.data, b""
                    return got.decode("latin-1")
                self.data += chunk


def check(cond, message):
    if not cond:
        raise AssertionError(message)
