// A batch of satisfiability queries answered by z3.
//
// Tests collect many independent queries (each a list of declarations and
// assertions) and send them to one z3 process as an SMT-LIB2 file in which
// every query sits between (push) and (pop). The answers come back in order.
// With KAV_Z3_KEEP set in the environment the file is kept (and named on
// stderr) for a look at failing queries.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/z3.h"

namespace kav::testing {

class Z3Batch {
 public:
  explicit Z3Batch(std::string logic) : logic_(std::move(logic)) {}

  // Adds a query; returns its position among the answers.
  size_t add(const std::string& query) {
    queries_.push_back(query);
    return queries_.size() - 1;
  }
  size_t size() const { return queries_.size(); }

  // The answers ("sat", "unsat", "unknown"), one per query, or none when z3
  // could not be run or answered something unexpected.
  std::optional<std::vector<std::string>> run() const {
    char path[] = "/tmp/kav_z3_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    close(fd);
    {
      std::ofstream out(path);
      out << "(set-logic " << logic_ << ")\n";
      for (const std::string& q : queries_) out << "(push 1)\n" << q << "\n(check-sat)\n(pop 1)\n";
    }
    std::string cmd = std::string("z3 -smt2 ") + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::string> answers;
    bool ok = p != nullptr;
    if (p) {
      char buf[4096];
      while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line == "sat" || line == "unsat" || line == "unknown")
          answers.push_back(line);
        else if (!line.empty())
          ok = false;
      }
      if (pclose(p) != 0) ok = false;
    }
    if (getenv("KAV_Z3_KEEP"))
      fprintf(stderr, "z3 batch kept in %s\n", path);
    else
      std::remove(path);
    if (!ok || answers.size() != queries_.size()) return std::nullopt;
    return answers;
  }

 private:
  std::string logic_;
  std::vector<std::string> queries_;
};

}  // namespace kav::testing
