// The satisfiability solver on uniform random 3-SAT in the families of the
// SATLIB collection (uf50/uuf50: 50 variables, 218 clauses; uf100/uuf100: 100
// variables, 430 clauses; "uf" satisfiable, "uuf" unsatisfiable), generated
// here with fixed seeds. Each family's counters give minisat's processor time
// on the same instances as minisat reports it (minisat_raw_s, which includes
// its start-up), the same less the time it reports for a one-clause instance
// (minisat_s), and the ratios of our time to each.
//
//   cmake --preset release && cmake --build build/release --target sat_solver_bench
//   build/release/bench/sat_solver_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sat/sat_api.h"

namespace {

using Clauses = std::vector<std::array<int, 3>>;

Clauses random_3sat(std::mt19937& rng, int vars, int clauses) {
  Clauses out;
  std::uniform_int_distribution<int> pick(1, vars);
  while (static_cast<int>(out.size()) < clauses) {
    std::array<int, 3> c{};
    for (int i = 0; i < 3;) {
      int v = pick(rng);
      if ((i > 0 && std::abs(c[0]) == v) || (i > 1 && std::abs(c[1]) == v)) continue;
      c[i++] = rng() % 2 ? v : -v;
    }
    out.push_back(c);
  }
  return out;
}

// Builds the instance in a fresh formula manager and decides it.
bool solve(const Clauses& cnf, int vars) {
  sat_finalize();
  sat_initialize();
  std::vector<int> v(vars + 1);
  for (int i = 1; i <= vars; ++i) v[i] = sat_mk_var(("x" + std::to_string(i)).c_str());
  std::vector<int> conj;
  for (const auto& c : cnf) {
    int lits[3];
    for (int i = 0; i < 3; ++i) lits[i] = c[i] > 0 ? v[c[i]] : -v[-c[i]];
    conj.push_back(sat_mk_or(3, lits));
  }
  return kav_sat(sat_mk_and(static_cast<unsigned>(conj.size()), conj.data()), false) == 1;
}

// Instances of the family: the first ones of the wanted answer in a seeded
// stream.
std::vector<Clauses> family(int vars, int clauses, bool satisfiable, int count) {
  std::mt19937 rng(static_cast<unsigned>(vars * 1000 + (satisfiable ? 1 : 0)));
  std::vector<Clauses> out;
  while (static_cast<int>(out.size()) < count) {
    Clauses c = random_3sat(rng, vars, clauses);
    if (solve(c, vars) == satisfiable) out.push_back(c);
  }
  return out;
}

// minisat's reported processor time on one instance, or a negative number.
double minisat_seconds(const Clauses& cnf, int vars) {
  char path[] = "/tmp/kav-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream out(path);
    out << "p cnf " << vars << " " << cnf.size() << "\n";
    for (const auto& c : cnf) out << c[0] << " " << c[1] << " " << c[2] << " 0\n";
  }
  std::string cmd = std::string("minisat ") + path + " 2>&1";
  double secs = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, p))
      if (std::sscanf(line, "CPU time : %lf", &secs) == 1) break;
    while (fgets(line, sizeof line, p)) {
    }
    pclose(p);
  }
  std::remove(path);
  return secs;
}

void run_family(benchmark::State& state, int vars, int clauses, bool satisfiable) {
  const int count = 20;
  std::vector<Clauses> instances = family(vars, clauses, satisfiable, count);
  double ours = 0;
  for (auto _ : state) {
    std::clock_t start = std::clock();
    for (const auto& c : instances) benchmark::DoNotOptimize(solve(c, vars));
    ours += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  }
  double raw = 0, startup = 0;
  for (const auto& c : instances) raw += minisat_seconds(c, vars);
  const Clauses trivial = {{1, 2, 3}};
  for (int i = 0; i < count; ++i) startup += minisat_seconds(trivial, 3);
  double theirs = raw > startup ? raw - startup : 0;
  ours /= static_cast<double>(state.iterations());
  state.counters["kav_s"] = ours;
  state.counters["minisat_raw_s"] = raw;
  state.counters["minisat_s"] = theirs;
  state.counters["ratio_raw"] = raw > 0 ? ours / raw : 0;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

BENCHMARK_CAPTURE(run_family, uf50, 50, 218, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_family, uuf50, 50, 218, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_family, uf100, 100, 430, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_family, uuf100, 100, 430, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
