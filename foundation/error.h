// The exceptions of the engine.
//
// Every exception that the engine raises derives from kav::Error. Its render()
// is the text the command loop and the C interface print: the exception's
// name, qualified by its module unless it is one of the basic kinds, followed
// by its argument in parentheses when it carries one, a string argument in
// double quotes with backslash escapes ("Not_found", "Failure(\"drop\")",
// "Invalid_argument(\"w: no such theory\")", "Exc.Inconsistent").
#pragma once

#include <exception>
#include <string>

namespace kav {

// Quotes a string argument of a rendered exception: double quotes around it,
// and backslash escapes for quotes, backslashes and control characters.
std::string quote_argument(const std::string& s);

class Error : public std::exception {
 public:
  // The printed form of the exception.
  virtual std::string render() const = 0;
  const char* what() const noexcept override;

 private:
  mutable std::string what_;
};

// An exception without argument, printed by its (qualified) name.
class NamedError : public Error {
 public:
  explicit NamedError(const char* name) : name_(name) {}
  std::string render() const override { return name_; }

 private:
  const char* name_;
};

// An exception with one string argument: Name("argument").
class MessageError : public Error {
 public:
  MessageError(const char* name, std::string message) : name_(name), message_(std::move(message)) {}
  const std::string& message() const { return message_; }
  std::string render() const override;

 private:
  const char* name_;
  std::string message_;
};

// There is nothing to report: a look-up missed, a case split has no case.
class NotFound : public NamedError {
 public:
  NotFound() : NamedError("Not_found") {}
};

// An argument outside the domain of an operation.
class InvalidArgument : public MessageError {
 public:
  explicit InvalidArgument(std::string message)
      : MessageError("Invalid_argument", std::move(message)) {}
};

// An operation failed; the message says which and why.
class Failure : public MessageError {
 public:
  explicit Failure(std::string message) : MessageError("Failure", std::move(message)) {}
};

// An exact division by zero.
class DivisionByZero : public NamedError {
 public:
  DivisionByZero() : NamedError("Division_by_zero") {}
};

// An internal invariant was broken.
class AssertFailure : public Error {
 public:
  AssertFailure(const char* file, int line) : file_(file), line_(line) {}
  std::string render() const override;

 private:
  const char* file_;
  int line_;
};

// End of an input channel.
class EndOfFile : public NamedError {
 public:
  EndOfFile() : NamedError("End_of_file") {}
};

}  // namespace kav

// Checks an internal invariant; throws AssertFailure where it does not hold.
#define KAV_ASSERT(cond)                                         \
  do {                                                           \
    if (!(cond)) throw ::kav::AssertFailure(__FILE__, __LINE__); \
  } while (0)
