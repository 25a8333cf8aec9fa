/*
 * Turns print calls into a queue of tokens and, at a flush, into laid-out text. The print and box
 * methods append to queue_; lay_out() measures the tokens and prints them into out_, and
 * write_out() sends out_ to the descriptor or, without one, leaves it for take(). column_ carries
 * over from one flush to the next, so a later box is still measured from its real position on the
 * line. vprintf() parses a format into calls of these same methods.
 */
#include "foundation/formatter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "foundation/error.h"

namespace kav {

namespace {

// The size of a box that holds a line break: it never fits.
constexpr long kNeverFits = 1L << 60;

}  // namespace

Formatter::Formatter() = default;

Formatter::Formatter(int fd) : fd_(fd) {}

Formatter::~Formatter() {
  try {
    flush();
  } catch (...) {
    // Nothing can be reported from a destructor; the output is lost.
  }
}

Formatter& Formatter::std_formatter() {
  // Built on first use and shared by all callers, along with its queue and open boxes; its
  // destructor flushes at normal program exit.
  static Formatter f(STDOUT_FILENO);
  return f;
}

Formatter& Formatter::err_formatter() {
  static Formatter f(STDERR_FILENO);
  return f;
}

// A margin of 78 caps the indent at 68, one of 20 at 10. Both values are read at layout, so text
// that is already queued follows the new margin.
void Formatter::set_margin(int margin) {
  margin_ = std::max(margin, 1);
  // Deeply nested boxes stop indenting further, so that some text still fits.
  max_indent_ = margin_ > 20 ? margin_ - 10 : margin_ / 2;
}

void Formatter::push(Kind kind, std::string text, int a, int b) {
  queue_.push_back(Token{kind, std::move(text), a, b});
}

void Formatter::open_box(int indent) {
  ++depth_;
  push(Kind::Open, {}, std::max(indent, 0));
}

void Formatter::close_box() {
  // Without this test a Close token could lack its Open, and lay_out() would pop the bottom frame
  // of its measuring stack.
  if (depth_ == 0) return;
  --depth_;
  push(Kind::Close);
}

void Formatter::print_string(std::string_view s) {
  // "a\n\nb" queues the text a, two newlines and the text b. Text tokens are thus never empty and
  // hold no line end, so lay_out() can take their byte count as their width.
  while (!s.empty()) {
    std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (!line.empty()) push(Kind::Text, std::string(line));
    if (nl == std::string_view::npos) break;
    push(Kind::Newline);
    s.remove_prefix(nl + 1);
  }
}

void Formatter::print_int(long n) { print_string(std::to_string(n)); }

void Formatter::print_float(double x) {
  // The largest double has 309 digits before the point; with sign, point, six decimals and the
  // final null that makes 318 bytes.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", x);
  print_string(buf);
}

void Formatter::print_break(int spaces, int offset) {
  push(Kind::Break, {}, std::max(spaces, 0), offset);
}

// The 1 makes lay_out() indent to the current box; newlines queued by print_string() carry 0 and
// go to column 0.
void Formatter::force_newline() { push(Kind::Newline, {}, 1); }

void Formatter::flush() {
  lay_out();
  write_out();
}

void Formatter::print_newline() {
  lay_out();
  // The queue is empty by now, so the line end goes straight into out_ and the column is reset by
  // hand.
  out_ += '\n';
  column_ = 0;
  write_out();
}

std::string Formatter::take() {
  flush();
  std::string s = std::move(out_);
  out_.clear();
  // What follows starts a new text.
  column_ = 0;
  return s;
}

void Formatter::newline_to(long indent) {
  out_ += '\n';
  // An offset may be negative: indent 2 with offset -5 gives -3, which would turn into a huge
  // count if it were not raised to 0.
  out_.append(static_cast<std::size_t>(std::max(indent, 0L)), ' ');
  column_ = std::max(indent, 0L);
}

// Lays out the queue in two passes: the first measures every box and the
// segment after every break hint as if printed flat, the second prints,
// breaking a hint only when its segment does not fit in the rest of the line.
void Formatter::lay_out() {
  while (depth_ > 0) close_box();
  // Read after the missing Close tokens were queued, so that they are measured too.
  const std::size_t n = queue_.size();
  if (n == 0) return;

  std::vector<long> width(n + 1, 0);  // flat width of the tokens before i
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = queue_[i];
    long w = t.kind == Kind::Text    ? static_cast<long>(t.text.size())
             : t.kind == Kind::Break ? t.a
                                     : 0;
    // For Open, "ab", a break of 1, "cde", Close the sums are 0 0 2 3 6 6. A width is then one
    // subtraction: 6 for the box, and 4 for the break with its own space.
    width[i + 1] = width[i] + w;
  }

  // A box being measured: the index of its Open token, the index of its last hint whose segment is
  // still running (-1 for none), and whether a line end occurs in it. The bottom frame stands for
  // text outside any box.
  struct Frame {
    long open;
    long pending;
    bool has_newline;
  };
  std::vector<long> size(n, 0);
  std::vector<Frame> frames{{-1, -1, false}};
  auto end_segment = [&](Frame& f, std::size_t i) {
    if (f.pending >= 0) size[f.pending] = width[i] - width[f.pending];
    f.pending = -1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    switch (queue_[i].kind) {
      case Kind::Open:
        frames.push_back({static_cast<long>(i), -1, false});
        break;
      case Kind::Close: {
        Frame f = frames.back();
        end_segment(f, i);
        // A box holding a line end must not count as flat, and neither must the boxes around it,
        // so the flag is passed outwards below.
        size[f.open] = f.has_newline ? kNeverFits : width[i] - width[f.open];
        frames.pop_back();
        frames.back().has_newline |= f.has_newline;
        break;
      }
      case Kind::Break:
        end_segment(frames.back(), i);
        frames.back().pending = static_cast<long>(i);
        break;
      case Kind::Newline:
        end_segment(frames.back(), i);
        frames.back().has_newline = true;
        break;
      case Kind::Text:
        break;
    }
  }
  end_segment(frames.back(), n);

  std::vector<Box> boxes{{0, false}};
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = queue_[i];
    switch (t.kind) {
      case Kind::Open:
        // At column 70 with margin 78, a box of size 8 fits and one of size 9 does not; both
        // indent to 68, the cap, not to 70.
        boxes.push_back({std::min(column_ + t.a, static_cast<long>(max_indent_)),
                         size[i] <= margin_ - column_});
        break;
      case Kind::Close:
        if (boxes.size() > 1) boxes.pop_back();
        break;
      case Kind::Text:
        out_ += t.text;
        column_ += static_cast<long>(t.text.size());
        break;
      case Kind::Break:
        if (boxes.back().fits || column_ + size[i] <= margin_) {
          out_.append(static_cast<std::size_t>(t.a), ' ');
          column_ += t.a;
        } else {
          newline_to(boxes.back().indent + t.b);
        }
        break;
      case Kind::Newline:
        newline_to(t.a ? boxes.back().indent : 0);
        break;
    }
  }
  queue_.clear();
}

void Formatter::write_out() {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < out_.size() && write_error_ == 0) {
    // A write may accept only part of the bytes, so the loop goes on from done. An interrupted
    // call is repeated; any other error is kept, which ends the loop and makes later calls discard
    // their output.
    ssize_t k = ::write(fd_, out_.data() + done, out_.size() - done);
    if (k < 0) {
      if (errno == EINTR) continue;
      write_error_ = errno;
    } else {
      done += static_cast<std::size_t>(k);
    }
  }
  out_.clear();
}

void Formatter::vprintf(std::string_view format, std::initializer_list<Arg> args) {
  const Arg* next = args.begin();
  auto take_arg = [&](char conv) -> const Arg& {
    if (next == args.end()) {
      throw InvalidArgument(std::string("Formatter.printf: missing argument for %") + conv);
    }
    return *next++;
  };
  auto mistyped = [](char conv) {
    return InvalidArgument(std::string("Formatter.printf: wrong argument for %") + conv);
  };
  std::size_t i = 0;
  std::size_t text_start = 0;
  auto emit_text = [&](std::size_t end) {
    if (end > text_start) print_string(format.substr(text_start, end - text_start));
  };
  while (i < format.size()) {
    char c = format[i];
    // A percent or at sign that ends the format has no partner and stays plain text.
    if ((c != '%' && c != '@') || i + 1 >= format.size()) {
      ++i;
      continue;
    }
    char d = format[i + 1];
    // Queued before the directive is examined, so the text is not lost when the directive throws.
    emit_text(i);
    i += 2;
    text_start = i;
    if (c == '%') {
      switch (d) {
        case 's': {
          const Arg& a = take_arg(d);
          if (a.kind() != Arg::Kind::String) throw mistyped(d);
          print_string(a.str());
          break;
        }
        case 'd': {
          const Arg& a = take_arg(d);
          if (a.kind() != Arg::Kind::Int) throw mistyped(d);
          print_int(a.integer());
          break;
        }
        case 'f': {
          const Arg& a = take_arg(d);
          // An integer is accepted here and converted, whereas "%d" refuses a float instead of
          // truncating it.
          if (a.kind() == Arg::Kind::Float) {
            print_float(a.floating());
          } else if (a.kind() == Arg::Kind::Int) {
            print_float(static_cast<double>(a.integer()));
          } else {
            throw mistyped(d);
          }
          break;
        }
        case '%':
          print_string("%");
          break;
        default:
          throw InvalidArgument(std::string("Formatter.printf: unknown conversion %") + d);
      }
      continue;
    }
    switch (d) {
      case '[':
        open_box();
        break;
      case ']':
        close_box();
        break;
      case ',':
        print_cut();
        break;
      case ' ':
        print_space();
        break;
      case '.':
        print_newline();
        break;
      case '?':
        flush();
        break;
      case '@':
        print_string("@");
        break;
      default:
        // Not a directive: the at sign stands for itself.
        text_start = i - 2 + 1;
        print_string("@");
        break;
    }
  }
  emit_text(format.size());
  if (next != args.end()) throw InvalidArgument("Formatter.printf: too many arguments");
}

}  // namespace kav
