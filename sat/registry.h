// The process-wide registry of named values.
//
// Engine modules publish values under plain names while they initialise; the
// solver's callback wrappers and the C interface look them up once and keep
// what they found. A value is any engine value, held by std::any: published
// operations are std::function objects of their signature. The table only
// grows: registering a name again adds a new entry that hides the earlier
// one, which stays alive (and keeps its address) for the life of the process.
#pragma once

#include <any>
#include <string>

namespace kav::Registry {

// Adds an entry for name holding value; later look-ups of name find it.
void register_value(const std::string& name, std::any value);
// The value of the most recent entry of name, or null when name was never
// registered. The pointer stays valid for the life of the process.
const std::any* lookup(const std::string& name);

// The operation of type F registered under name, or null when the name is
// unknown or holds a value of another type.
template <class F>
const F* lookup_as(const std::string& name) {
  const std::any* v = lookup(name);
  return v == nullptr ? nullptr : std::any_cast<F>(v);
}

}  // namespace kav::Registry
