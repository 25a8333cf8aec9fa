// A small bridge from tests to the z3 solver, the independent judge of the
// oracle tests: a test writes its problem in SMT-LIB 2 and asks for the
// verdict.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kav::testing {

enum class Verdict { Sat, Unsat, Unknown };

// Whether z3 can be run here; tests that need it skip themselves otherwise.
inline bool z3_available() { return std::system("z3 -version >/dev/null 2>&1") == 0; }

// Runs z3 on a complete SMT-LIB 2 script that ends with one (check-sat) and
// returns its first answer. The script is written to a fresh temporary file.
inline Verdict z3_check(const std::string& script) {
  char path[] = "/tmp/kav-z3-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return Verdict::Unknown;
  close(fd);
  {
    std::ofstream out(path);
    out << script;
  }
  std::string cmd = std::string("z3 -T:60 ") + path + " 2>&1";
  std::string answer;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 256> buf;
    while (fgets(buf.data(), buf.size(), p)) answer += buf.data();
    pclose(p);
  }
  std::remove(path);
  if (answer.rfind("unsat", 0) == 0) return Verdict::Unsat;
  if (answer.rfind("sat", 0) == 0) return Verdict::Sat;
  return Verdict::Unknown;
}

}  // namespace kav::testing
