// The formatter: the pretty-printing sink that every printer writes to.
//
// A formatter lays out text with nested boxes and break hints within a margin
// (78 columns by default) and writes it either to a file descriptor or to a
// string buffer. Output is queued until a flush: a flush closes every open box,
// lays the queue out and writes it. A box that fits in the rest of the line is
// printed flat; otherwise each of its break hints breaks the line only when
// the text up to the next hint would not fit (packing boxes). A line break
// indents to the column where the box was opened, plus the hint's offset.
//
// Invariants: the queue holds only what was printed since the last flush; the
// column is the true column of the output written so far. Text containing
// "\n" ends the line and continues at column 0.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kav {

class Formatter {
 public:
  // One argument of printf: text for "%s", an integer for "%d", a float for "%f".
  class Arg {
   public:
    enum class Kind { String, Int, Float };
    Arg(const char* s) : kind_(Kind::String), s_(s) {}
    Arg(std::string_view s) : kind_(Kind::String), s_(s) {}
    Arg(const std::string& s) : kind_(Kind::String), s_(s) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                            !std::is_same_v<T, char>,
                                        int> = 0>
    Arg(T n) : kind_(Kind::Int), i_(static_cast<long>(n)) {}
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    Arg(T x) : kind_(Kind::Float), f_(static_cast<double>(x)) {}

    Kind kind() const { return kind_; }
    std::string_view str() const { return s_; }
    long integer() const { return i_; }
    double floating() const { return f_; }

   private:
    Kind kind_;
    std::string_view s_;
    long i_ = 0;
    double f_ = 0;
  };

  // A formatter on a string buffer; take() returns the text.
  Formatter();
  // A formatter on an open file descriptor, which it does not own.
  explicit Formatter(int fd);
  // Flushes what is still queued.
  ~Formatter();
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  // The formatters on standard output and standard error.
  static Formatter& std_formatter();
  static Formatter& err_formatter();

  int margin() const { return margin_; }
  // Sets the margin (at least 1); lines break before it where they can.
  void set_margin(int margin);

  // Opens a box whose broken lines are indented by `indent` beyond the
  // column where it opens ("@[" opens one with indent 0).
  void open_box(int indent = 0);
  // Closes the innermost open box ("@]"); ignored when none is open.
  void close_box();
  // Prints text; "\n" in it ends the line.
  void print_string(std::string_view s);
  void print_int(long n);
  // Prints with six decimals, as "%f" in C.
  void print_float(double x);
  // A break hint: nothing, or a line break when the line must break ("@,").
  void print_cut() { print_break(0, 0); }
  // A break hint: one space, or a line break ("@ ").
  void print_space() { print_break(1, 0); }
  // A break hint: `spaces` spaces, or a line break indented by `offset` more.
  void print_break(int spaces, int offset);
  // Ends the line at once, indenting the next line as the current box does.
  void force_newline();
  // Closes every box, lays out and writes everything queued ("@?").
  void flush();
  // Flushes, then ends the line and writes it out ("@.").
  void print_newline();

  // Prints a format: "%s", "%d" and "%f" take the next argument, "%%" is a
  // percent sign, and "@[", "@]", "@,", "@ ", "@.", "@?" are open_box,
  // close_box, print_cut, print_space, print_newline and flush; "@@" is an
  // at sign. Throws InvalidArgument on an unknown conversion, a missing, extra
  // or mistyped argument; what precedes the fault is printed.
  template <class... Args>
  void printf(std::string_view format, const Args&... args) {
    vprintf(format, {Arg(args)...});
  }
  void vprintf(std::string_view format, std::initializer_list<Arg> args);

  // The text written to a string formatter so far (after flushing), which is
  // then cleared; the next text starts at column 0. Empty for a formatter on a
  // file descriptor.
  std::string take();
  // The errno of the first failed write, 0 when every write succeeded.
  int write_error() const { return write_error_; }
  // The descriptor written to, or -1 for a string formatter.
  int fd() const { return fd_; }

 private:
  enum class Kind { Text, Break, Open, Close, Newline };
  struct Token {
    Kind kind;
    std::string text;
    int a = 0;  // Break: spaces; Open: indent; Newline: 1 when indented
    int b = 0;  // Break: offset
  };
  struct Box {
    long indent;
    bool fits;
  };

  void push(Kind kind, std::string text = {}, int a = 0, int b = 0);
  void lay_out();
  void newline_to(long indent);
  void write_out();

  int fd_ = -1;
  int margin_ = 78;
  int max_indent_ = 68;
  int depth_ = 0;  // boxes open in the queue
  long column_ = 0;
  int write_error_ = 0;
  std::vector<Token> queue_;
  std::string out_;
};

}  // namespace kav
