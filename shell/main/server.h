// Server mode of the program: the command language over TCP.
//
// The server listens on one port and serves every accepted connection in a
// process of its own, which runs the interactive command loop with the
// connection as its input and output. A serving process starts as a copy of
// the server after start-up and option parsing, so every connection begins
// with that state, and nothing a connection does reaches the server or any
// other connection.
//
// The server binds to the loopback address 127.0.0.1 unless the environment
// setting KAV_SERVER_ADDRESS names another IPv4 address (0.0.0.0 for every
// interface): the command language has no authentication, so it is offered
// beyond this machine only on request. For the same reason a connection
// reads and answers only on itself, unless file channels are allowed, and
// its commands have a bounded length.
#pragma once

namespace kav::Main {

// Serves the port for ever. Throws Sys::SysError when the socket cannot be
// created, bound or listened on (a port in use, a port outside 0..65535, an
// address that is not IPv4, a bad setting below), and when accept or fork
// fails; Sys::Break on an interrupt while waiting for a connection.
[[noreturn]] void server(long port);

// Whether a connection may set inchannel and outchannel (to files on the
// server's machine and to the server's standard streams); off unless the
// environment setting KAV_SERVER_FILE_CHANNELS is 1 when the server starts.
inline bool server_file_channels = false;
// The longest command a connection may send, in bytes; the environment
// setting KAV_SERVER_MAX_COMMAND replaces it when the server starts. A longer
// one is answered with an error and skipped to the end of its line.
inline long server_max_command = 1L << 20;

}  // namespace kav::Main
