// kavtop: the developer's interactive toplevel over the engine.
//
// It reads one call of a published operation per line, runs it on the
// engine, and prints the result as $<n> = <value>. A call is a published
// name followed by its arguments in parentheses; an operation without
// arguments may be written without them. Arguments are integers, strings in
// double quotes (with \" and \\), true, false, () for unit, [a; b; ...] for
// a list, (a, b, ...) for a tuple, $<n> for an earlier result, and calls.
// "#names" lists the published names, "#quit" (or the end of the input)
// ends the session. Failures are printed and the session goes on.
//
// On a terminal the prompt is shown in bold, as the terminal's description
// in the terminfo database gives it.
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/formatter.h"
#include "shell/init.h"
#include "shell/kav.h"
#include "shell/published.h"

// The prompt in bold where the terminal can show it (capi/top/terminal.cpp).
std::string kavtop_bold(const std::string& text);

namespace kav::Top {

namespace {

constexpr int kMaxDepth = 100;

std::vector<Value> results;

class Reader {
 public:
  explicit Reader(std::string line) : s_(std::move(line)) {}

  Value expression(int depth = 0) {
    if (depth > kMaxDepth) throw Failure("kavtop: the expression is nested too deeply");
    skip();
    if (at_end()) throw Failure("kavtop: an expression expected");
    char c = s_[i_];
    if (c == '"') return Value::box(string());
    if (c == '$') return earlier();
    if (c == '[') return list(depth);
    if (c == '(') return tuple(depth);
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return integer();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return call(depth);
    throw Failure(std::string("kavtop: unexpected character '") + c + "'");
  }

  void expect_end() {
    skip();
    if (!at_end()) throw Failure("kavtop: unexpected text after the expression");
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  void skip() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool eat(char c) {
    skip();
    if (!at_end() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void need(char c) {
    if (!eat(c)) throw Failure(std::string("kavtop: '") + c + "' expected");
  }

  std::string string() {
    ++i_;
    std::string out;
    while (!at_end() && s_[i_] != '"') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
      out += s_[i_++];
    }
    if (at_end()) throw Failure("kavtop: the string is not closed");
    ++i_;
    return out;
  }

  long digits() {
    size_t start = i_;
    while (!at_end() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (start == i_) throw Failure("kavtop: digits expected");
    try {
      return std::stol(s_.substr(start, i_ - start));
    } catch (const std::exception&) {
      throw Failure("kavtop: the integer does not fit a machine integer");
    }
  }

  Value integer() {
    bool negative = eat('-');
    long n = digits();
    return Value::of_int(negative ? -n : n);
  }

  Value earlier() {
    ++i_;
    long n = digits();
    if (n < 1 || n > static_cast<long>(results.size()))
      throw Failure("kavtop: no result $" + std::to_string(n));
    return results[static_cast<size_t>(n - 1)];
  }

  Value list(int depth) {
    ++i_;
    std::vector<Value> elements;
    if (!eat(']')) {
      do elements.push_back(expression(depth + 1));
      while (eat(';'));
      need(']');
    }
    Value l;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) l = Value::block(0, {*it, l});
    return l;
  }

  Value tuple(int depth) {
    ++i_;
    if (eat(')')) return Value::unit();
    std::vector<Value> fields;
    do fields.push_back(expression(depth + 1));
    while (eat(','));
    need(')');
    if (fields.size() == 1) return fields[0];
    return Value::block(0, std::move(fields));
  }

  Value call(int depth) {
    size_t start = i_;
    while (!at_end() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
    std::string name = s_.substr(start, i_ - start);
    if (name == "true") return Value::of_bool(true);
    if (name == "false") return Value::of_bool(false);
    if (Kav::lookup(name) == nullptr) throw Failure("kavtop: no operation is published as " + name);
    std::vector<Value> args;
    if (eat('(') && !eat(')')) {
      do args.push_back(expression(depth + 1));
      while (eat(','));
      need(')');
    }
    return Kav::call(name, std::move(args));
  }

  std::string s_;
  size_t i_ = 0;
};

void print(Formatter& f, const Value& v, int depth = 0) {
  if (depth > kMaxDepth) {
    f.print_string("...");
    return;
  }
  if (v.is_immediate()) {
    f.print_int(v.to_int());
    return;
  }
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          f.print_string(quote_argument(x));
        } else if constexpr (std::is_same_v<T, Name>) {
          Name::pp(f, x);
        } else if constexpr (std::is_same_v<T, Sym>) {
          f.print_string(Sym::to_string(x));
        } else if constexpr (std::is_same_v<T, Term>) {
          Term::pp(f, x);
        } else if constexpr (std::is_same_v<T, Term::Set>) {
          Pretty::set(f, Term::pp, x.elements());
        } else if constexpr (std::is_same_v<T, Atom>) {
          Atom::pp(f, x);
        } else if constexpr (std::is_same_v<T, Prop>) {
          Prop::pp(f, x);
        } else if constexpr (std::is_same_v<T, Jst>) {
          Jst::pp(f, x);
        } else if constexpr (std::is_same_v<T, Context>) {
          Context::pp(f, x);
        } else if constexpr (std::is_same_v<T, Mpa::Q>) {
          Mpa::Q::pp(f, x);
        } else if constexpr (std::is_same_v<T, Assignment>) {
          Assignment::pp(f, x);
        } else if constexpr (std::is_same_v<T, Block>) {
          f.printf("<block %d:", x.tag);
          for (const Value& field : x.fields) {
            f.print_string(" ");
            print(f, field, depth + 1);
          }
          f.print_string(">");
        } else {
          f.print_string("<" + v.describe() + ">");
        }
      },
      v.data());
}

int run() {
  Formatter& out = Formatter::std_formatter();
  out.printf("kavtop: calls of the published operations, one per line; #names, #quit.@.");
  const std::string prompt = kavtop_bold("# ");
  std::string line;
  for (;;) {
    out.print_string(prompt);
    out.flush();
    if (!std::getline(std::cin, line) || line == "#quit") break;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (line == "#names") {
      for (const std::string& n : Kav::published_names()) out.printf("%s@.", n);
      out.flush();
      continue;
    }
    try {
      Reader r(line);
      Value v = r.expression();
      r.expect_end();
      results.push_back(v);
      out.printf("$%d = ", static_cast<long>(results.size()));
      print(out, v);
      out.printf("@.");
    } catch (...) {
      out.printf("Error: %s@.", Kav::render(std::current_exception()));
    }
  }
  out.printf("@.");
  return 0;
}

}  // namespace

}  // namespace kav::Top

int main() {
  kav::init();
  return kav::Top::run();
}
