// Context::add on random sequences of linear-arithmetic and
// uninterpreted-function atoms of 100, 1,000 and 10,000 atoms, against z3
// run incrementally on the same sequence (one check after each assertion;
// an atom the context refutes is checked under push/pop and left out, as
// the context leaves it out). Counters: our time per assertion, z3's time
// per assertion (its wall time less that of an empty script) and the ratio.
//
//   cmake --preset release && cmake --build build/release --target inference_context_bench
//   build/release/bench/inference_context_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/name.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/tools.h"
#include "inference/context.h"
#include "inference/engine.h"
#include "theories/arith.h"

namespace {

using kav::Atom;
using kav::Context;
using kav::Term;
using Q = kav::Mpa::Q;

// Holds one random sequence in two parallel forms: atoms[i] and smt[i] state the same constraint,
// so a verdict at index i applies to both. The variables are x0 up to x(nvars - 1).
struct Problem {
  std::vector<Atom> atoms;
  std::vector<std::string> smt;
  int nvars = 0;
};

// SMT-LIB numerals carry no sign, so -3 becomes "(- 3.0)" while 3 becomes "3.0"; the ".0" makes it
// a decimal of sort Real.
std::string smt_num(long n) {
  return n < 0 ? "(- " + std::to_string(-n) + ".0)" : std::to_string(n) + ".0";
}

// Atoms c0 + c1·a + c2·b (=, <>, >=, >) 0 and f(a) = b, f(a) <> b over n/4
// variables, so that most of a long sequence stays consistent.
Problem make(int n, unsigned seed) {
  // Each draw below comes from this one generator in a fixed order, so adding or reordering a pick
  // changes every later atom of a given seed.
  std::mt19937 rng(seed);
  Problem p;
  // n = 100 gives 27 variables; the + 2 keeps two variables even when n / 4 is 0.
  p.nvars = n / 4 + 2;
  std::vector<Term> vars;
  for (int i = 0; i < p.nvars; ++i)
    vars.push_back(Term::Var::mk_var(kav::Name::of_string("x" + std::to_string(i)),
                                     kav::Var::Cnstrnt::mk_unconstrained()));
  const kav::Sym f = kav::Sym::Uninterp::make(kav::Name::of_string("f"));
  auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
  for (int i = 0; i < n; ++i) {
    // a and b may coincide, which yields atoms such as f(x3) = x3 or two multiples of the same
    // variable.
    const int a = pick(p.nvars), b = pick(p.nvars);
    const std::string sa = "x" + std::to_string(a), sb = "x" + std::to_string(b);
    // On average one atom in four is an equation or disequation on f; the rest are linear.
    if (pick(4) == 0) {
      const Term fa = Term::App::mk_app(f, {vars[a]});
      const bool eq = pick(2) == 0;
      p.atoms.push_back(eq ? Atom::mk_equal(fa, vars[b]) : Atom::mk_diseq(fa, vars[b]));
      const std::string e = "(= (f " + sa + ") " + sb + ")";
      p.smt.push_back(eq ? e : "(not " + e + ")");
      continue;
    }
    // c0 lies in -10..10, c1 and c2 in -2..2. Zero coefficients are allowed, so an atom can be
    // ground: 3, 0, 0 under "=" states 3 = 0 and is refuted whatever came before.
    const long c0 = pick(21) - 10, c1 = pick(5) - 2, c2 = pick(5) - 2;
    const Term t =
        kav::Arith::mk_add(kav::Arith::mk_num(Q::of_int(c0)),
                           kav::Arith::mk_add(kav::Arith::mk_multq(Q::of_int(c1), vars[a]),
                                              kav::Arith::mk_multq(Q::of_int(c2), vars[b])));
    // Must spell out the same sum as t, since the two solvers are compared on the same problem.
    const std::string st = "(+ " + smt_num(c0) + " (* " + smt_num(c1) + " " + sa + ") (* " +
                           smt_num(c2) + " " + sb + "))";
    switch (pick(4)) {
      case 0:
        p.atoms.push_back(Atom::mk_equal(t, kav::Arith::mk_zero()));
        p.smt.push_back("(= " + st + " 0.0)");
        break;
      case 1:
        p.atoms.push_back(Atom::mk_diseq(t, kav::Arith::mk_zero()));
        p.smt.push_back("(not (= " + st + " 0.0))");
        break;
      case 2:
        p.atoms.push_back(Atom::mk_nonneg(t));
        p.smt.push_back("(>= " + st + " 0.0)");
        break;
      default:
        p.atoms.push_back(Atom::mk_pos(t));
        p.smt.push_back("(> " + st + " 0.0)");
        break;
    }
  }
  return p;
}

// Runs the sequence; whether each atom was refuted.
std::vector<bool> run_kav(const Problem& p) {
  std::vector<bool> refuted;
  Context s;
  for (const Atom& a : p.atoms) {
    // s is replaced only on Ok, so a refuted atom is not carried into the context that later atoms
    // are added to.
    Context::Status st = Context::add(s, a);
    refuted.push_back(st.kind() == Context::Status::Kind::Inconsistent);
    if (st.kind() == Context::Status::Kind::Ok) s = st.context();
  }
  return refuted;
}

// Wall time in seconds of one z3 process on the script, start-up and parsing included; 0 when no
// temporary file can be made.
double wall_of_z3(const std::string& script) {
  char path[] = "/tmp/kav-bench-z3-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  // mkstemp is used to create a unique file; the stream below reopens it by path, so the
  // descriptor is not needed.
  close(fd);
  {
    // The stream's own block closes it, which flushes the script to the file before z3 reads it.
    std::ofstream out(path);
    out << script;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const std::string cmd = std::string("z3 ") + path + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
  }
  const auto t1 = std::chrono::steady_clock::now();
  std::remove(path);
  return std::chrono::duration<double>(t1 - t0).count();
}

// refuted needs one entry per atom of p, as run_kav returns it. Either branch issues exactly one
// check-sat per atom, so dividing z3's time by n gives a time per assertion.
std::string z3_script(const Problem& p, const std::vector<bool>& refuted) {
  std::ostringstream out;
  out << "(set-logic QF_UFLRA)\n(declare-fun f (Real) Real)\n";
  for (int i = 0; i < p.nvars; ++i) out << "(declare-fun x" << i << " () Real)\n";
  for (size_t i = 0; i < p.smt.size(); ++i) {
    if (refuted[i]) {
      out << "(push 1)\n(assert " << p.smt[i] << ")\n(check-sat)\n(pop 1)\n";
    } else {
      out << "(assert " << p.smt[i] << ")\n(check-sat)\n";
    }
  }
  return out.str();
}

// Only run_kav is timed in the loop. Its last verdicts then shape the z3 script, so z3 has to be
// measured afterwards, once and outside the benchmark's own timing.
void BM_ContextAdd(benchmark::State& state) {
  kav::init_engine();
  const int n = static_cast<int>(state.range(0));
  kav::Tools::do_at_reset();
  const Problem p = make(n, 7u);
  std::vector<bool> refuted;
  double ours = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    refuted = run_kav(p);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ours /= static_cast<double>(state.iterations());
  const std::string script = z3_script(p, refuted);
  // The second run measures bare start-up cost. Both are noisy wall times, so a short script could
  // give a negative difference, which is clamped to 0.
  const double z3_total = std::max(0.0, wall_of_z3(script) - wall_of_z3("(check-sat)\n"));
  // Seconds for the whole sequence become microseconds per atom: 0.5 s over 1,000 atoms gives 500.
  state.counters["ours_per_add_us"] = ours / n * 1e6;
  state.counters["z3_per_add_us"] = z3_total / n * 1e6;
  // Below 1 means our run took less time than z3; 0 stands for no usable z3 time and avoids a
  // division by zero.
  state.counters["ratio"] = z3_total > 0 ? ours / z3_total : 0;
  long refutations = 0;
  for (bool r : refuted) refutations += r;
  state.counters["refuted"] = static_cast<double>(refutations);
}

BENCHMARK(BM_ContextAdd)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
