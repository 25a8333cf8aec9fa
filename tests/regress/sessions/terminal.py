#!/usr/bin/env python3
"""An interactive session on a pseudo-terminal: the banner and the prompt, a
command, a command typed over two lines, a syntax error on the second line
of a command, Ctrl-C at the prompt, and Ctrl-D to end."""
import os
import pty
import sys
import termios

from session import Stream, check

kav = sys.argv[1]
pid, fd = pty.fork()
if pid == 0:
    os.execv(kav, [kav])

attrs = termios.tcgetattr(fd)
attrs[3] &= ~termios.ECHO  # only the program's own output comes back
termios.tcsetattr(fd, termios.TCSANOW, attrs)
tty = Stream(fd, "terminal")

out = tty.read_until("kav>  ")
check("Kavorin.\r\nType 'help help.' for help about help, and 'Ctrl-d' to exit.\r\n" in out, out)

os.write(fd, b"symtab.\n")
out = tty.read_until("kav>  ")
check(out == ":symtab [empty |-> []]\r\nkav>  ", repr(out))

# The reply comes once the "." arrives; no prompt for the second line.
os.write(fd, b"symtab\n")
os.write(fd, b"  foo.\n")
out = tty.read_until("kav>  ")
check(out == ":none\r\nkav>  ", repr(out))

os.write(fd, b"symtab\nfoo bar.\n")
out = tty.read_until("kav>  ")
check(out == ":error Parse error on line 1\r\n\r\nkav>  ", repr(out))

os.write(fd, b"\x03")  # the terminal sends SIGINT
out = tty.read_until("kav>  ")
check(out == "\r\n:Sys.Break\r\n\r\nkav>  ", repr(out))

os.write(fd, b"symtab foo.\n")
out = tty.read_until("kav>  ")
check(out == ":none\r\nkav>  ", repr(out))

os.write(fd, b"\x04")  # Ctrl-D: end of input
out = tty.read_to_end()
check(out == "\r\n:End_of_file\r\n\r\n", repr(out))
_, status = os.waitpid(pid, 0)
check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, f"status {status}")
print("ok")
