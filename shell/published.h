// The operations published by name.
//
// Kav gathers the engine's services into one flat set of operations over
// Values (shell/value.h) and registers each of them once, under a plain
// name, in the process-wide registry (sat/registry.h), in the order of
// shell/published.def. The C interface binds its stubs to these names; the
// program's options act through several of them. An operation takes one to
// three Values (one without arguments takes unit) and returns a Value; it
// raises the engine's exceptions unchanged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/value.h"

namespace kav::Kav {

// A published operation: its arity, 1 to 3, and its function, which reads
// that many values.
struct Operation {
  int arity = 1;
  std::function<Value(const Value* args)> fn;
};

// Registers every published operation, in order; does nothing after the
// first call. Runs at the end of kav::init, after every other module.
void publish();

// The published names in their order of registration.
const std::vector<std::string>& published_names();

// The operation registered under name; null when none is.
const Operation* lookup(const std::string& name);

// Calls the operation published under name with args (an empty list passes
// unit). NotFound when no operation has that name; InvalidArgument when
// the number of arguments is not its arity.
Value call(const std::string& name, std::vector<Value> args = {});

}  // namespace kav::Kav

// The memory manager's tuning. Values are reference-counted and need no
// collector, except for the engine values that the C interface hands out,
// whose table it collects: Gc::collect is its full collection (nothing
// without the C interface), and the overheads tune when it collects by
// itself and when it gives back the memory of its free slots.
namespace kav::Gc {

// The percentage of allocations over the live values after which a
// collection runs (80 at start).
inline long space_overhead = 80;
// The percentage of free over live slots above which a collection gives
// free memory back; 1000000 or more never does (500 at start).
inline long max_overhead = 500;
// The full collection; set by the C interface at its start-up.
inline std::function<void()> collect;

// "eager": overheads 10 and 100; "lazy": 10000 and 1000000. Any other word
// throws InvalidArgument("no such GC option") and changes nothing.
void set_mode(const std::string& mode);

}  // namespace kav::Gc
