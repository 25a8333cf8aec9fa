// The solver's processor-time clock.
//
// processor_clock reads the processor time of the calling thread in clock
// ticks of one microsecond, the unit of std::clock. The program runs on one
// thread, so this is the process's processor time; the thread clock is read
// because it costs less than the process clock, which sums over all threads
// under a lock, and the solver reads it around every engine call.
#pragma once

#include <ctime>

namespace kav {

// Processor time spent so far by this thread, in microseconds (-1 if unavailable).
inline std::clock_t processor_clock() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return static_cast<std::clock_t>(-1);
  return static_cast<std::clock_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace kav
