/*
 * Builds and checks values, and converts domains, theories and statuses to and from them. Each
 * accessor tests the representation first and ends in expected(), which throws with a description
 * of what was found. The from and to of a type must agree on the same positions and tags, since
 * nothing else ties the two together.
 */
#include "shell/value.h"

namespace kav {

Value Value::box(Data d) {
  Value v;
  v.obj_ = make_ref<Object>(std::move(d));
  return v;
}

Value Value::block(long tag, std::vector<Value> fields) {
  return box(Block{tag, std::move(fields)});
}

Value::Object::~Object() {
  // Take uniquely owned blocks apart here, so that freeing a long list or a
  // deep structure does not recurse once per cell.
  Block* b = std::get_if<Block>(&data);
  if (!b) return;
  // Moving the fields out leaves the block's own vector empty, so destroying data afterwards has
  // no cells to descend into.
  std::vector<Value> pending = std::move(b->fields);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means v is the last owner, so its fields can be taken; a shared block keeps
    // them and merely loses one reference.
    if (v.obj_ && v.obj_->ref_count() == 1)
      if (Block* inner = std::get_if<Block>(&v.obj_->data))
        for (Value& f : inner->fields) pending.push_back(std::move(f));
  }
}

long Value::to_int() const {
  if (obj_) expected("an integer");
  return imm_;
}

bool Value::to_bool() const {
  // An immediate 2 is refused here, not read as true.
  if (obj_ || (imm_ != 0 && imm_ != 1)) expected("a boolean");
  return imm_ == 1;
}

const Value::Data& Value::data() const {
  if (!obj_) expected("a boxed value");
  return obj_->data;
}

const Block& Value::to_block() const { return get<Block>(); }

void Value::expected(const char* what) const {
  throw InvalidArgument(std::string(what) + " expected, got " + describe());
}

std::string Value::describe() const {
  if (!obj_) return "the integer " + std::to_string(imm_);
  return std::visit(
      [](const auto& x) -> std::string { return value_kind_name<std::decay_t<decltype(x)>>(); },
      obj_->data);
}

Dom ValueOf<Dom>::from(const Value& v) {
  switch (v.to_int()) {
    case 0:
      return Dom::Int;
    case 1:
      return Dom::Real;
    case 2:
      return Dom::Nonint;
    default:
      throw InvalidArgument("a domain expected, got " + v.describe());
  }
}

Value ValueOf<Dom>::to(Dom d) {
  if (d == Dom::Int) return Value::of_int(0);
  if (d == Dom::Real) return Value::of_int(1);
  return Value::of_int(2);
}

Th ValueOf<Th>::from(const Value& v) {
  long i = v.to_int();
  // Checked while still signed: a negative position would become a huge index once cast to size_t.
  if (i < 0 || i >= static_cast<long>(Th::all.size()))
    throw InvalidArgument("a theory expected, got " + v.describe());
  return Th::all[static_cast<size_t>(i)];
}

Value ValueOf<Th>::to(Th th) {
  // Searches for the position that from() indexes by, so the two stay inverse whatever the order
  // of Th::all.
  for (size_t i = 0; i < Th::all.size(); ++i)
    if (Th::compare(Th::all[i], th) == 0) return Value::of_int(static_cast<long>(i));
  throw InvalidArgument("Value: no such theory");
}

Status ValueOf<Status>::from(const Value& v) {
  const Block& b = v.to_block();
  // With the tag limited to 0 to 2 here, the default case below can mean tag 2 alone.
  if (b.fields.size() != 1 || b.tag < 0 || b.tag > 2)
    throw InvalidArgument("a status expected, got " + v.describe());
  switch (b.tag) {
    case 0:
      return Status::valid(b.fields[0].get<Jst>());
    case 1:
      return Status::inconsistent(b.fields[0].get<Jst>());
    default:
      return Status::ok(b.fields[0].get<Context>());
  }
}

Value ValueOf<Status>::to(const Status& s) {
  switch (s.kind()) {
    case Status::Kind::Valid:
      return Value::block(0, {Value::box(s.jst())});
    case Status::Kind::Inconsistent:
      return Value::block(1, {Value::box(s.jst())});
    case Status::Kind::Ok:
      break;
  }
  return Value::block(2, {Value::box(s.context())});
}

}  // namespace kav
