// Values of the operations published by name.
//
// A Value is what a published operation takes and returns: either an
// immediate machine integer, or a reference to an immutable boxed object.
// Immediates also stand for the values without data: unit, false and the
// empty list are 0, true is 1, an absent optional value is 0, and the cases
// of an enumeration are their positions (the domains Int, Real and Nonint
// are 0, 1 and 2; a theory is its position in Th::all). Boxed objects hold
// one engine value each (a string, a name, a symbol, a term, ...) or a
// block: a tag and a sequence of fields, which builds the structures of the
// host language (a list cell is a block of two fields, head and tail; pairs,
// triples and quadruples are blocks of two, three and four fields; a present
// optional value is a block of one; a status is a block of one field whose
// tag is its variant: Valid 0, Inconsistent 1, Ok 2).
//
// Values are shared and never change. Freeing a long list does not recurse:
// the blocks are taken apart with an explicit stack.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/atom.h"
#include "foundation/dom.h"
#include "foundation/error.h"
#include "foundation/jst.h"
#include "foundation/mpa.h"
#include "foundation/name.h"
#include "foundation/ref.h"
#include "foundation/sym.h"
#include "foundation/term.h"
#include "foundation/th.h"
#include "inference/context.h"
#include "sat/prop.h"
#include "sat/prop_sat.h"
#include "shell/istate.h"

namespace kav {

class Value;

// A block of the host language: a tag and its fields.
struct Block {
  long tag = 0;
  std::vector<Value> fields;
};

// The model of a satisfiable search.
using Assignment = PropSat::Assignment;
// The result of adding an atom to a context.
using Status = Context::Status;

class Value {
 public:
  // The kinds of boxed objects, in the order of the alternatives of Data.
  using Data = std::variant<std::string, Name, Sym, Term, Term::Set, Atom, Prop, Jst, Context,
                            Mpa::Q, Inchannel, Outchannel, Assignment, Block>;

  // The immediate 0: unit, false, the empty list, an absent value.
  Value() = default;
  static Value of_int(long n) { return Value(n); }
  static Value unit() { return Value(0); }
  static Value of_bool(bool b) { return Value(b ? 1 : 0); }
  static Value box(Data d);
  static Value block(long tag, std::vector<Value> fields);

  bool is_immediate() const { return !obj_; }
  // The immediate's integer; InvalidArgument for a boxed value.
  long to_int() const;
  // 1 is true and 0 false; InvalidArgument for anything else.
  bool to_bool() const;
  // The boxed object; InvalidArgument for an immediate.
  const Data& data() const;
  // The block; InvalidArgument for anything else.
  const Block& to_block() const;
  // The boxed object of type T; InvalidArgument("<kind> expected") when the
  // value holds anything else.
  template <class T>
  const T& get() const;
  // What the value is, for messages: "an integer", "a term", "a block", ...
  std::string describe() const;

  // Identity of the boxed object, or equality of immediates.
  static bool same(const Value& a, const Value& b) {
    return a.obj_ == b.obj_ && (a.obj_ || a.imm_ == b.imm_);
  }

 private:
  struct Object;
  explicit Value(long n) : imm_(n) {}
  [[noreturn]] void expected(const char* what) const;

  long imm_ = 0;
  Ref<Object> obj_;
};

struct Value::Object : RefCounted {
  explicit Object(Data d) : data(std::move(d)) {}
  ~Object();
  Data data;
};

// The name of the alternative T of Value::Data, for messages ("a term").
template <class T>
constexpr const char* value_kind_name() {
  if constexpr (std::is_same_v<T, std::string>) return "a string";
  if constexpr (std::is_same_v<T, Name>) return "a name";
  if constexpr (std::is_same_v<T, Sym>) return "a function symbol";
  if constexpr (std::is_same_v<T, Term>) return "a term";
  if constexpr (std::is_same_v<T, Term::Set>) return "a set of terms";
  if constexpr (std::is_same_v<T, Atom>) return "an atom";
  if constexpr (std::is_same_v<T, Prop>) return "a proposition";
  if constexpr (std::is_same_v<T, Jst>) return "a justification";
  if constexpr (std::is_same_v<T, Context>) return "a logical context";
  if constexpr (std::is_same_v<T, Mpa::Q>) return "a rational";
  if constexpr (std::is_same_v<T, Inchannel>) return "an input channel";
  if constexpr (std::is_same_v<T, Outchannel>) return "an output formatter";
  if constexpr (std::is_same_v<T, Assignment>) return "an assignment";
  if constexpr (std::is_same_v<T, Block>) return "a block";
  return "a value";
}

template <class T>
const T& Value::get() const {
  if (obj_)
    if (const T* p = std::get_if<T>(&obj_->data)) return *p;
  expected(value_kind_name<T>());
}

// Conversions between engine values and Values, by the C++ type of an
// operation's argument or result.
template <class T>
struct ValueOf;

template <>
struct ValueOf<Value> {
  static const Value& from(const Value& v) { return v; }
  static Value to(Value v) { return v; }
};
template <>
struct ValueOf<long> {
  static long from(const Value& v) { return v.to_int(); }
  static Value to(long n) { return Value::of_int(n); }
};
template <>
struct ValueOf<bool> {
  static bool from(const Value& v) { return v.to_bool(); }
  static Value to(bool b) { return Value::of_bool(b); }
};
template <>
struct ValueOf<Dom> {
  static Dom from(const Value& v);
  static Value to(Dom d);
};
template <>
struct ValueOf<Th> {
  static Th from(const Value& v);
  static Value to(Th th);
};
template <>
struct ValueOf<Status> {
  static Status from(const Value& v);
  static Value to(const Status& s);
};

// The boxed kinds.
template <class T>
struct ValueOfBoxed {
  static const T& from(const Value& v) { return v.get<T>(); }
  static Value to(T x) { return Value::box(std::move(x)); }
};
template <>
struct ValueOf<std::string> : ValueOfBoxed<std::string> {};
template <>
struct ValueOf<Name> : ValueOfBoxed<Name> {};
template <>
struct ValueOf<Sym> : ValueOfBoxed<Sym> {};
template <>
struct ValueOf<Term> : ValueOfBoxed<Term> {};
template <>
struct ValueOf<Term::Set> : ValueOfBoxed<Term::Set> {};
template <>
struct ValueOf<Atom> : ValueOfBoxed<Atom> {};
template <>
struct ValueOf<Prop> : ValueOfBoxed<Prop> {};
template <>
struct ValueOf<Jst> : ValueOfBoxed<Jst> {};
template <>
struct ValueOf<Context> : ValueOfBoxed<Context> {};
template <>
struct ValueOf<Mpa::Q> : ValueOfBoxed<Mpa::Q> {};
template <>
struct ValueOf<Inchannel> : ValueOfBoxed<Inchannel> {};
template <>
struct ValueOf<Outchannel> : ValueOfBoxed<Outchannel> {};
template <>
struct ValueOf<Assignment> : ValueOfBoxed<Assignment> {};

// Lists: the empty list 0, a cell a block of two fields (head, tail).
template <class T>
struct ValueOf<std::vector<T>> {
  static std::vector<T> from(const Value& v) {
    std::vector<T> out;
    const Value* cell = &v;
    while (!cell->is_immediate() || cell->to_int() != 0) {
      const Block& b = cell->to_block();
      if (b.fields.size() != 2) throw InvalidArgument("a list expected, got " + v.describe());
      out.push_back(ValueOf<T>::from(b.fields[0]));
      cell = &b.fields[1];
    }
    return out;
  }
  static Value to(const std::vector<T>& l) {
    Value out;
    for (auto it = l.rbegin(); it != l.rend(); ++it)
      out = Value::block(0, {ValueOf<T>::to(*it), std::move(out)});
    return out;
  }
};

// Tuples: a block of as many fields.
template <class... T>
struct ValueOf<std::tuple<T...>> {
  static std::tuple<T...> from(const Value& v) {
    const Block& b = v.to_block();
    if (b.fields.size() != sizeof...(T))
      throw InvalidArgument("a tuple of " + std::to_string(sizeof...(T)) + " expected, got " +
                            v.describe());
    return fields(b, std::index_sequence_for<T...>());
  }
  static Value to(const std::tuple<T...>& t) {
    return std::apply([](const T&... x) { return Value::block(0, {ValueOf<T>::to(x)...}); }, t);
  }

 private:
  template <size_t... I>
  static std::tuple<T...> fields(const Block& b, std::index_sequence<I...>) {
    return std::tuple<T...>(ValueOf<T>::from(b.fields[I])...);
  }
};
template <class A, class B>
struct ValueOf<std::pair<A, B>> {
  static std::pair<A, B> from(const Value& v) {
    auto [a, b] = ValueOf<std::tuple<A, B>>::from(v);
    return {std::move(a), std::move(b)};
  }
  static Value to(const std::pair<A, B>& p) {
    return Value::block(0, {ValueOf<A>::to(p.first), ValueOf<B>::to(p.second)});
  }
};

// Optional values: absent 0, present a block of one field.
template <class T>
struct ValueOf<std::optional<T>> {
  static std::optional<T> from(const Value& v) {
    if (v.is_immediate() && v.to_int() == 0) return std::nullopt;
    const Block& b = v.to_block();
    if (b.fields.size() != 1) throw InvalidArgument("an optional value expected");
    return ValueOf<T>::from(b.fields[0]);
  }
  static Value to(const std::optional<T>& o) {
    if (!o) return Value();
    return Value::block(0, {ValueOf<T>::to(*o)});
  }
};

}  // namespace kav
