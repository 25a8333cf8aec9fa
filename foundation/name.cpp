#include "foundation/name.h"

#include <memory>

namespace kav {

Name Name::of_string(std::string_view s) {
  // Names live as long as the process: the table is never destroyed.
  static auto* table = new std::unordered_map<std::string, std::unique_ptr<Rec>>(117);
  std::string key(s);
  auto it = table->find(key);
  if (it != table->end()) return Name(it->second.get());
  long index = static_cast<long>(table->size());
  auto rec = std::make_unique<Rec>(Rec{key, index});
  const Rec* r = rec.get();
  table->emplace(std::move(key), std::move(rec));
  return Name(r);
}

void Name::pp(Formatter& fmt, const Name& n) { fmt.printf("%s", to_string(n)); }

}  // namespace kav
