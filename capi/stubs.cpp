// The exported stubs of the published operations, the constant handles,
// handle release, the liveness test and start-up.
//
// Every stub follows one frame: switch to the engine's signal actions,
// convert the C arguments (strings first, then ints and flags, then the
// values read from handles or temporary roots, so that a value is read after
// every allocation of the conversion), call the operation found through the
// stub's published-operation cell, keep the result rooted, switch back, and
// then report a failure to the host or convert the result. No exception
// leaves a stub.
#include <any>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "capi/exn_message.h"
#include "capi/heap.h"
#include "capi/kav.h"
#include "sat/registry.h"
#include "shell/init.h"
#include "shell/published.h"

extern "C" {
// kav_engine_startup sets this before kav::init runs and nothing here sets it back, so start-up is
// attempted once even when it fails.
int engine_started_p = 0;
}

namespace kav::Capi {

namespace {

enum class ArgKind { H, S, I, B };
// The KAV_OP macros paste these names after ResKind:: and the KAV_*_RES_ prefixes, so they must
// match the result column of published.def.
enum class ResKind { H, INT, STR, NONE };

// One argument as the host passed it; kind says which of the other fields counts. For H it is
// handle in the plain form and word in the direct form.
struct CArg {
  ArgKind kind;
  const char* s = nullptr;
  int i = 0;
  Word* handle = nullptr;  // the plain form
  Word word = 0;           // the direct form
};

// The macros reach these builders by pasting an argument letter after arg_ or darg_. The two
// families differ only for H, which arrives as a cell's address or as the word itself.
CArg arg_H(Word* h) { return {ArgKind::H, nullptr, 0, h, 0}; }
CArg arg_S(const char* s) { return {ArgKind::S, s, 0, nullptr, 0}; }
CArg arg_I(int n) { return {ArgKind::I, nullptr, n, nullptr, 0}; }
CArg arg_B(int n) { return {ArgKind::B, nullptr, n, nullptr, 0}; }
CArg darg_H(Word w) { return {ArgKind::H, nullptr, 0, nullptr, w}; }
CArg darg_S(const char* s) { return arg_S(s); }
CArg darg_I(int n) { return arg_I(n); }
CArg darg_B(int n) { return arg_B(n); }

// Direct matters only for H: a plain stub returns a cell, a direct one the bare word.
template <ResKind R, bool Direct>
struct Result;
template <>
struct Result<ResKind::H, false> {
  using type = Word*;
};
template <>
struct Result<ResKind::H, true> {
  using type = Word;
};
template <bool D>
struct Result<ResKind::INT, D> {
  using type = int;
};
template <bool D>
struct Result<ResKind::STR, D> {
  using type = char*;
};
template <bool D>
struct Result<ResKind::NONE, D> {
  using type = void;
};

// Calls the operation of the cell rv with the converted arguments; the
// result, or the exception it raised.
struct Outcome {
  Value value;
  std::exception_ptr error;
};

// Everything that can throw sits inside the try, so the caller always gets an Outcome and can
// switch the signal actions back before reporting. args is taken by reference because the direct
// form has registered the words inside that very array as temporary roots; a copy would not be
// followed.
Outcome call(void* rv, std::array<CArg, 3>& args, size_t n, bool direct) {
  Outcome o;
  try {
    // The cells start as null and are bound at the end of a successful kav_engine_startup, so a
    // stub called earlier ends here.
    if (rv == nullptr) throw Failure("the engine is not started");
    // The pointer form of any_cast gives null for a cell holding another type, where the reference
    // form would throw bad_any_cast.
    const auto* op = std::any_cast<Kav::Operation>(static_cast<const std::any*>(rv));
    if (op == nullptr) throw Failure("no operation is published under this name");
    std::array<Value, 3> vals;
    // This is a pass of its own so that a null string is refused before any argument is boxed.
    for (size_t k = 0; k < n; ++k)
      if (args[k].kind == ArgKind::S && args[k].s == nullptr)
        throw InvalidArgument("Capi.call: null string");
    for (size_t k = 0; k < n; ++k)
      if (args[k].kind == ArgKind::S) vals[k] = Value::box(std::string(args[k].s));
    for (size_t k = 0; k < n; ++k) {
      if (args[k].kind == ArgKind::I) vals[k] = value_of(word_of_int(args[k].i));
      if (args[k].kind == ArgKind::B) vals[k] = Value::of_bool(args[k].i != 0);
    }
    for (size_t k = 0; k < n; ++k)
      if (args[k].kind == ArgKind::H)
        vals[k] = direct ? value_of(args[k].word) : value_of_handle(args[k].handle);
    // An operation without C arguments still takes unit: for n = 0 one value is passed, and the
    // test below expects an arity of 1.
    if (n == 0) vals[0] = Value::unit();
    // fn gets a bare pointer without a count, so this is the only check that it reads no more
    // values than were converted. With n = 2 and arity 3 it would otherwise be handed the
    // untouched vals[2].
    if (static_cast<int>(n == 0 ? 1 : n) != op->arity)
      throw InvalidArgument("the operation takes " + std::to_string(op->arity) + " arguments");
    o.value = op->fn(vals.data());
  } catch (...) {
    o.error = std::current_exception();
  }
  return o;
}

// The word that keeps a result: a value gets a slot; an integer is its
// immediate, in 31 bits; a string stays with the stub, which copies it out.
Word stored(ResKind r, const Value& v) {
  switch (r) {
    case ResKind::H:
      return word_of(v);
    case ResKind::INT:
      return word_of_int(v.to_int());
    case ResKind::STR:
      // The value is dropped; the call is made so that an exception from get on a result that is
      // no string arises here, inside the caller's try, and not later in string_result, which runs
      // outside it.
      v.get<std::string>();
      return word_of_int(0);
    case ResKind::NONE:
      break;
  }
  return word_of_int(0);
}

// The string of a result, cut at its first NUL byte.
char* string_result(const Value& v) { return strdup(v.get<std::string>().c_str()); }

// Runs one call in the handle form. The result's cell is allocated and registered before the
// operation runs, so a shortage of memory for it is reported before the operation has had any
// effect. Only a successful H result keeps the cell; every other path releases it.
template <ResKind R>
typename Result<R, false>::type plain(const char* name, void* rv, std::initializer_list<CArg> in) {
  // Three is the largest argument count among the KAV_OP macros, and the copying loop relies on
  // it.
  std::array<CArg, 3> args{};
  size_t n = 0;
  for (const CArg& a : in) args[n++] = a;
  Word* cell = static_cast<Word*>(std::malloc(sizeof(Word)));
  if (cell == nullptr) {
    report(name, std::make_exception_ptr(std::bad_alloc()));
    // A void function cannot return {}, hence the compile-time choice. The other kinds return null
    // or 0 on failure, and for INT 0 may also be a genuine result.
    if constexpr (R == ResKind::NONE)
      return;
    else
      return {};
  }
  *cell = word_of_int(0);
  // The cell already holds an immediate, so a collection during the call finds a well-formed word
  // in it.
  register_cell(cell);
  set_engine_handlers();
  Outcome o = call(rv, args, n, false);
  if (!o.error) {
    try {
      *cell = stored(R, o.value);
    } catch (...) {
      // A result of the wrong kind joins the same failure path as an exception from the operation;
      // the cell then keeps its initial immediate.
      o.error = std::current_exception();
    }
  }
  // Reached on success and failure alike, since call and the try above let nothing escape.
  restore_lisp_handlers();
  // The cell leaves the register before its memory is freed, so that the collector is not left
  // with a dangling address.
  auto release = [cell] {
    remove_cell(cell);
    std::free(cell);
  };
  if (o.error) {
    report(name, o.error);
    release();
    if constexpr (R == ResKind::NONE)
      return;
    else
      return {};
  }
  if constexpr (R == ResKind::H) {
    // The cell stays registered and passes to the host, which ends the registration with
    // kav_deregister.
    return cell;
  } else if constexpr (R == ResKind::INT) {
    // The integer is read out first, because release frees the cell.
    int r = static_cast<int>(int_of_word(*cell));
    release();
    return r;
  } else if constexpr (R == ResKind::STR) {
    // The text comes from o.value, as the cell holds just a placeholder. The copy is made by
    // strdup, so it is the host's to free.
    char* s = string_result(o.value);
    release();
    return s;
  } else {
    release();
  }
}

// Runs one call in the word form, without a heap cell: the result and the H arguments are locals,
// and the frame makes them roots until the stub returns. The word handed back is a plain copy that
// this frame no longer covers.
template <ResKind R>
typename Result<R, true>::type direct(const char* name, void* rv, std::initializer_list<CArg> in) {
  std::array<CArg, 3> args{};
  size_t n = 0;
  for (const CArg& a : in) args[n++] = a;
  Word result = 0;
  std::vector<Word*> locations{&result};
  // The addresses point into args, which therefore has to stay in place while the frame lives.
  for (size_t k = 0; k < n; ++k)
    if (args[k].kind == ArgKind::H) locations.push_back(&args[k].word);
  TempRoots frame(std::move(locations));
  set_engine_handlers();
  Outcome o = call(rv, args, n, true);
  if (!o.error) {
    try {
      result = stored(R, o.value);
    } catch (...) {
      o.error = std::current_exception();
    }
  }
  restore_lisp_handlers();
  if (o.error) {
    report(name, o.error);
    if constexpr (R == ResKind::NONE)
      return;
    else
      return {};
  }
  if constexpr (R == ResKind::H) {
    return result;
  } else if constexpr (R == ResKind::INT) {
    return static_cast<int>(int_of_word(result));
  } else if constexpr (R == ResKind::STR) {
    return string_result(o.value);
  }
}

// The constant cells: unit, false, true, the empty list.
Word constant_cells[4] = {1, 1, 3, 1};

// The argument vector of the engine's run time, kept for the process's life.
char** engine_argv = nullptr;

}  // namespace

}  // namespace kav::Capi

using kav::Capi::ResKind;
using namespace kav::Capi;  // the argument builders of the stubs

extern "C" {

// published.def is expanded twice: here into a cell and two stubs per operation, and in
// kav_engine_startup into the binding of that cell. With r = INT and a = H, KAV_OP1 makes a plain
// stub passing arg_H(x1) and a direct one passing darg_H(x1), both reporting under the same name.
#define KAV_OP0(name, r)                                          \
  void* kav_##name##_rv = nullptr;                                \
  KAV_PLAIN_RES_##r kav_##name(void) {                            \
    return plain<ResKind::r>("kav_" #name, kav_##name##_rv, {});  \
  }                                                               \
  KAV_DIRECT_RES_##r kav_direct_##name(void) {                    \
    return direct<ResKind::r>("kav_" #name, kav_##name##_rv, {}); \
  }
#define KAV_OP1(name, r, a)                                                   \
  void* kav_##name##_rv = nullptr;                                            \
  KAV_PLAIN_RES_##r kav_##name(KAV_PLAIN_ARG_##a x1) {                        \
    return plain<ResKind::r>("kav_" #name, kav_##name##_rv, {arg_##a(x1)});   \
  }                                                                           \
  KAV_DIRECT_RES_##r kav_direct_##name(KAV_DIRECT_ARG_##a x1) {               \
    return direct<ResKind::r>("kav_" #name, kav_##name##_rv, {darg_##a(x1)}); \
  }
#define KAV_OP2(name, r, a, b)                                                              \
  void* kav_##name##_rv = nullptr;                                                          \
  KAV_PLAIN_RES_##r kav_##name(KAV_PLAIN_ARG_##a x1, KAV_PLAIN_ARG_##b x2) {                \
    return plain<ResKind::r>("kav_" #name, kav_##name##_rv, {arg_##a(x1), arg_##b(x2)});    \
  }                                                                                         \
  KAV_DIRECT_RES_##r kav_direct_##name(KAV_DIRECT_ARG_##a x1, KAV_DIRECT_ARG_##b x2) {      \
    return direct<ResKind::r>("kav_" #name, kav_##name##_rv, {darg_##a(x1), darg_##b(x2)}); \
  }
// A fourth argument would need a new macro at both expansions and wider arrays in call, plain and
// direct.
#define KAV_OP3(name, r, a, b, c)                                                                  \
  void* kav_##name##_rv = nullptr;                                                                 \
  KAV_PLAIN_RES_##r kav_##name(KAV_PLAIN_ARG_##a x1, KAV_PLAIN_ARG_##b x2, KAV_PLAIN_ARG_##c x3) { \
    return plain<ResKind::r>("kav_" #name, kav_##name##_rv,                                        \
                             {arg_##a(x1), arg_##b(x2), arg_##c(x3)});                             \
  }                                                                                                \
  KAV_DIRECT_RES_##r kav_direct_##name(KAV_DIRECT_ARG_##a x1, KAV_DIRECT_ARG_##b x2,               \
                                       KAV_DIRECT_ARG_##c x3) {                                    \
    return direct<ResKind::r>("kav_" #name, kav_##name##_rv,                                       \
                              {darg_##a(x1), darg_##b(x2), darg_##c(x3)});                         \
  }
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3

kav_value* kav_void(void) { return &constant_cells[0]; }
kav_value* kav_false(void) { return &constant_cells[1]; }
kav_value* kav_true(void) { return &constant_cells[2]; }
kav_value* kav_nil(void) { return &constant_cells[3]; }
// Unit, false and the empty list share the word 1, so a word alone does not tell them apart; true
// is 3.
kav_value kav_direct_void(void) { return 1; }
kav_value kav_direct_false(void) { return 1; }
kav_value kav_direct_true(void) { return 3; }
kav_value kav_direct_nil(void) { return 1; }

void kav_deregister(kav_value* handle) {
  // Handles holding an immediate are left alone, which covers the static constant cells: they were
  // never registered by a stub.
  if (handle == nullptr || is_immediate(*handle)) return;
  remove_cell(handle);
}

int kav_registered_value_p(const void* address) { return is_registered(address) ? 1 : 0; }

void kav_engine_startup(void) {
  if (engine_started_p) {
    std::fputs("### the engine's run time is already started\n", stdout);
    return;
  }
  engine_argv = static_cast<char**>(std::malloc(2 * sizeof(char*)));
  if (engine_argv != nullptr) {
    engine_argv[0] = strdup("kav");
    engine_argv[1] = nullptr;
  }
  // kav::init runs under the engine's actions, so whatever it installs for these signals is saved
  // as the engine's by restore_lisp_handlers.
  set_engine_handlers();
  engine_started_p = 1;
  std::fputs("### starting the engine's run time\n", stdout);
  std::fflush(stdout);
  try {
    kav::init();
    kav::Gc::collect = kav::Capi::collect;
  } catch (...) {
    // Returning before the binding leaves the cells null, so later stubs report that the engine is
    // not started.
    restore_lisp_handlers();
    report("kav_engine_startup", std::current_exception());
    return;
  }
  std::fputs("### successful\n", stdout);
  std::fflush(stdout);
// The cell is a plain void*, hence the const_cast; call casts it back to const before reading. A
// name that lookup does not find leaves its cell null.
#define KAV_BIND(name) kav_##name##_rv = const_cast<std::any*>(kav::Registry::lookup(#name));
#define KAV_OP0(name, r) KAV_BIND(name)
#define KAV_OP1(name, r, a) KAV_BIND(name)
#define KAV_OP2(name, r, a, b) KAV_BIND(name)
#define KAV_OP3(name, r, a, b, c) KAV_BIND(name)
#include "shell/published.def"
#undef KAV_OP0
#undef KAV_OP1
#undef KAV_OP2
#undef KAV_OP3
#undef KAV_BIND
  restore_lisp_handlers();
}

}  // extern "C"
