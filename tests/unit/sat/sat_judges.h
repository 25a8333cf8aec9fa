// Test judges for the satisfiability solver: random problems, brute force, an
// external SAT solver on DIMACS written here, and a definitional clause form
// of formulas of the formula manager.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sat/formula_manager.h"

namespace kav::test {

// The randomized tests run their fixed counts in CI; KAV_SAT_SCALE=k runs k
// times as many rounds and adds the hardest sizes:
//   KAV_SAT_SCALE=20 build/debug/sat/kav_sat_tests --gtest_filter='SatSearch*'
inline unsigned scale() {
  const char* s = std::getenv("KAV_SAT_SCALE");
  int k = s == nullptr ? 1 : std::atoi(s);
  return k < 1 ? 1 : static_cast<unsigned>(k);
}
inline unsigned scaled(unsigned rounds) { return rounds == 0 ? scale() - 1 : rounds * scale(); }

struct Cnf {
  unsigned vars = 0;
  std::vector<std::vector<int>> clauses;
};

// A uniform random 3-CNF: distinct variables in each clause, random signs.
inline Cnf random_3cnf(std::mt19937& rng, unsigned vars, unsigned num_clauses) {
  Cnf cnf{vars, {}};
  std::uniform_int_distribution<unsigned> pick(1, vars);
  for (unsigned c = 0; c < num_clauses; ++c) {
    std::vector<int> clause;
    while (clause.size() < 3) {
      int v = static_cast<int>(pick(rng));
      bool fresh = true;
      for (int l : clause) fresh = fresh && l != v && l != -v;
      if (fresh) clause.push_back(rng() % 2 ? v : -v);
    }
    cnf.clauses.push_back(clause);
  }
  return cnf;
}

inline bool satisfies(const Cnf& cnf, const std::vector<char>& value) {
  for (const auto& clause : cnf.clauses) {
    bool sat = false;
    for (int l : clause) sat = sat || (l > 0 ? value[l] : !value[-l]);
    if (!sat) return false;
  }
  return true;
}

// Exhaustive search; for at most 22 variables.
inline bool brute_force(const Cnf& cnf) {
  std::vector<char> value(cnf.vars + 1, 0);
  for (unsigned long bits = 0; bits < (1UL << cnf.vars); ++bits) {
    for (unsigned v = 1; v <= cnf.vars; ++v) value[v] = (bits >> (v - 1)) & 1;
    if (satisfies(cnf, value)) return true;
  }
  return false;
}

inline std::string external_solver() {
  if (std::system("command -v minisat >/dev/null 2>&1") == 0) return "minisat";
  if (std::system("command -v picosat >/dev/null 2>&1") == 0) return "picosat";
  return "";
}

// The answer of minisat (or picosat) on the problem; none when neither runs.
inline std::optional<bool> external_sat(const Cnf& cnf) {
  std::string solver = external_solver();
  if (solver.empty()) return std::nullopt;
  char path[] = "/tmp/kav-cnf-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  close(fd);
  {
    std::ofstream out(path);
    out << "p cnf " << cnf.vars << " " << cnf.clauses.size() << "\n";
    for (const auto& clause : cnf.clauses) {
      for (int l : clause) out << l << " ";
      out << "0\n";
    }
  }
  std::string cmd = solver + (solver == "minisat" ? " -verb=0 " : " ") + path + " 2>&1";
  std::string answer;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 4096> buf;
    while (fgets(buf.data(), buf.size(), p)) answer += buf.data();
    pclose(p);
  }
  std::remove(path);
  if (answer.find("UNSATISFIABLE") != std::string::npos) return false;
  if (answer.find("SATISFIABLE") != std::string::npos) return true;
  return std::nullopt;
}

// The definitional clause form of literal f: one variable per formula id, the
// constant true as a unit.
inline Cnf clause_form(const LPFormulaManager& m, int f) {
  Cnf cnf{m.next_id() - 1, {{1}, {f}}};
  for (unsigned id = 2; id < m.next_id(); ++id) {
    const LPFormula& r = m.formula(id);
    int x = static_cast<int>(id);
    switch (r.kind) {
      case LP_OR: {
        std::vector<int> big{-x};
        for (unsigned i = 0; i < r.num_args; ++i) {
          big.push_back(m.arg(id, i));
          cnf.clauses.push_back({x, -m.arg(id, i)});
        }
        cnf.clauses.push_back(big);
        break;
      }
      case LP_IFF: {
        int a = m.arg(id, 0), b = m.arg(id, 1);
        cnf.clauses.insert(cnf.clauses.end(), {{-x, -a, b}, {-x, a, -b}, {x, a, b}, {x, -a, -b}});
        break;
      }
      case LP_ITE: {
        int c = m.arg(id, 0), t = m.arg(id, 1), e = m.arg(id, 2);
        cnf.clauses.insert(cnf.clauses.end(), {{-x, -c, t}, {-x, c, e}, {x, c, -e}, {x, -c, -t}});
        break;
      }
      case LP_EXISTS:
      case LP_PROPOSITION:
      case LP_ATOM:
        break;
    }
  }
  return cnf;
}

// An SMT-LIB script asserting literal f, one definition per formula id so that
// shared subformulas stay shared; atomic formulas are Boolean constants.
inline std::string smt_script(const LPFormulaManager& m, int f) {
  std::string out = "(set-logic QF_UF)\n";
  auto lit = [](int l) {
    std::string name = l == 1 || l == -1 ? "true" : "f" + std::to_string(l < 0 ? -l : l);
    return l < 0 ? "(not " + name + ")" : name;
  };
  for (unsigned id = 2; id < m.next_id(); ++id) {
    const LPFormula& r = m.formula(id);
    std::string name = "f" + std::to_string(id);
    switch (r.kind) {
      case LP_PROPOSITION:
      case LP_ATOM:
        out += "(declare-const " + name + " Bool)\n";
        continue;
      case LP_OR:
        out += "(define-fun " + name + " () Bool (or";
        for (unsigned i = 0; i < r.num_args; ++i) out += " " + lit(m.arg(id, i));
        out += "))\n";
        continue;
      case LP_IFF:
        out += "(define-fun " + name + " () Bool (= " + lit(m.arg(id, 0)) + " " +
               lit(m.arg(id, 1)) + "))\n";
        continue;
      case LP_ITE:
        out += "(define-fun " + name + " () Bool (ite " + lit(m.arg(id, 0)) + " " +
               lit(m.arg(id, 1)) + " " + lit(m.arg(id, 2)) + "))\n";
        continue;
      case LP_EXISTS:
        std::abort();
    }
  }
  return out + "(assert " + lit(f) + ")\n(check-sat)\n";
}

// A random formula over the given leaves with shared subformulas: a pool of
// literals grows by connectives over earlier members; the root is the
// conjunction of a few members.
inline int random_formula(LPFormulaManager& m, std::mt19937& rng, const std::vector<int>& leaves,
                          unsigned steps, unsigned conjuncts) {
  std::vector<int> pool = leaves;
  auto any = [&] {
    int l = pool[rng() % pool.size()];
    return rng() % 2 ? l : -l;
  };
  for (unsigned s = 0; s < steps; ++s) {
    int made = 0;
    switch (rng() % 5) {
      case 0: {
        int args[3] = {any(), any(), any()};
        made = m.create_or(2 + rng() % 2, args);
        break;
      }
      case 1: {
        int args[3] = {any(), any(), any()};
        made = m.create_and(2 + rng() % 2, args);
        break;
      }
      case 2:
        made = m.create_iff(any(), any());
        break;
      case 3:
        made = m.create_ite(any(), any(), any());
        break;
      default:
        made = -m.create_iff(any(), any());
        break;
    }
    if (made != 1 && made != -1) pool.push_back(made);
  }
  std::vector<int> top;
  for (unsigned c = 0; c < conjuncts; ++c) top.push_back(any());
  return m.create_and(static_cast<unsigned>(top.size()), top.data());
}

}  // namespace kav::test
