#include "sat/registry.h"

#include <deque>
#include <unordered_map>
#include <utility>

namespace kav::Registry {

namespace {

struct Table {
  // A deque keeps the addresses of its entries when it grows.
  std::deque<std::pair<std::string, std::any>> entries;
  std::unordered_map<std::string, const std::any*> latest;
};

Table& table() {
  static Table* t = new Table();  // never destroyed: values outlive every static user
  return *t;
}

}  // namespace

void register_value(const std::string& name, std::any value) {
  Table& t = table();
  t.entries.emplace_back(name, std::move(value));
  t.latest[name] = &t.entries.back().second;
}

const std::any* lookup(const std::string& name) {
  const Table& t = table();
  auto found = t.latest.find(name);
  return found == t.latest.end() ? nullptr : found->second;
}

}  // namespace kav::Registry
