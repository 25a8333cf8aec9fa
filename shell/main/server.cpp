#include "shell/main/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/formatter.h"
#include "foundation/sys.h"
#include "shell/istate.h"
#include "shell/kav.h"
#include "shell/lexer.h"
#include "shell/main/main.h"

namespace kav::Main {

namespace {

constexpr int backlog = 5;

// The address to bind: loopback unless KAV_SERVER_ADDRESS names another.
in_addr bind_address() {
  in_addr a{};
  const char* s = std::getenv("KAV_SERVER_ADDRESS");
  if (s == nullptr || *s == '\0') {
    a.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_pton(AF_INET, s, &a) != 1) {
    throw Sys::SysError(std::string("KAV_SERVER_ADDRESS: not an IPv4 address: ") + s);
  }
  return a;
}

// The settings of the environment that connections depend on.
void read_settings() {
  const char* files = std::getenv("KAV_SERVER_FILE_CHANNELS");
  if (files != nullptr && *files != '\0') {
    std::string v = files;
    if (v != "0" && v != "1") throw Sys::SysError("KAV_SERVER_FILE_CHANNELS: not 0 or 1: " + v);
    server_file_channels = v == "1";
  }
  const char* max = std::getenv("KAV_SERVER_MAX_COMMAND");
  if (max != nullptr && *max != '\0') {
    std::optional<long> n = int_of_string(max);
    if (!n || *n <= 0)
      throw Sys::SysError(std::string("KAV_SERVER_MAX_COMMAND: not a positive integer: ") + max);
    server_max_command = *n;
  }
}

// A listening socket on the port.
int listen_on(long port) {
  if (port < 0 || port > 65535)
    throw Sys::SysError("bind: port " + std::to_string(port) + " out of range");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr = bind_address();
  addr.sin_port = htons(static_cast<uint16_t>(port));
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) Sys::raise_errno("socket", errno);
  int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
    Sys::raise_errno("setsockopt", errno);
  if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0)
    Sys::raise_errno("bind", errno);
  if (listen(s, backlog) < 0) Sys::raise_errno("listen", errno);
  return s;
}

// The connection handler: the interactive loop with the connection as its
// input channel and as the formatter of every reply.
void handle(int fd) {
  Istate::inchannel = Lexbuf::of_fd(fd, false);
  Istate::inchannel->set_command_limit(static_cast<size_t>(server_max_command));
  Istate::outchannel = Outchannel(new Formatter(fd), [](Formatter* f) { delete f; });
  Istate::channels_by_name = server_file_channels;
  Kav::cmd_rep();
}

// The serving process: handles the connection, then closes it (flushing
// what the loop left queued) and ends.
[[noreturn]] void serve(int fd) {
  handle(fd);
  Istate::outchannel = Istate::stdout_channel();
  Istate::inchannel = Istate::stdin_channel();
  close(fd);
  Formatter::std_formatter().flush();
  Formatter::err_formatter().flush();
  std::exit(0);
}

int accept_one(int s) {
  for (;;) {
    int c = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) return c;
    if (errno != EINTR) Sys::raise_errno("accept", errno);
    Sys::check_break();
  }
}

}  // namespace

void server(long port) {
  read_settings();
  int s = listen_on(port);
  for (;;) {
    int c = accept_one(s);
    // Nothing queued may be written twice, once by each process.
    Formatter::std_formatter().flush();
    Formatter::err_formatter().flush();
    pid_t child = fork();
    if (child < 0) {
      int e = errno;
      close(c);
      Sys::raise_errno("fork", e);
    }
    if (child == 0) {
      // The serving process must not keep the port: a new server could not
      // bind it while a connection lives.
      close(s);
      pid_t grandchild = fork();
      if (grandchild < 0) Sys::raise_errno("fork", errno);
      // The intermediate process ends at once, so that the server's wait
      // returns and the serving process is nobody's zombie.
      if (grandchild > 0) _exit(0);
      serve(c);
    }
    close(c);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace kav::Main
