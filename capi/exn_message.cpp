/*
 * Turns a caught exception into the text the host sees and delivers it. The held exception is
 * rethrown to find its type, rendered in the form for that type and cut to length; report then
 * passes a malloc'd copy to kav_error and frees it when the call returns.
 */
#include "capi/exn_message.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "capi/kav.h"
#include "foundation/dynarray.h"
#include "foundation/error.h"
#include "foundation/jst.h"

namespace kav::Capi {

namespace {

constexpr size_t kMaxMessage = 255;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The name of a rendered exception: its text up to the first "(".
std::string name_of(const Error& e) {
  // Without a "(", find returns npos and substr keeps the whole text.
  std::string r = e.render();
  return r.substr(0, r.find('('));
}

// "File \"f\", line n, ...": the file and the line of an assertion failure.
std::string assert_failure(const AssertFailure& e) {
  std::string r = e.render();
  size_t open = r.find('"');
  size_t close = r.find("\", line ", open + 1);
  if (open == std::string::npos || close == std::string::npos) return "Assert_failure";
  std::string file = r.substr(open + 1, close - open - 1);
  long line = std::atol(r.c_str() + close + 8);
  return "Assert_failure(" + quoted(file) + ", " + std::to_string(line) + ", 0)";
}

std::string message_of(const std::exception_ptr& e) {
  // The first matching handler wins, so specific types must stay above general ones: bad_alloc
  // before std::exception, MessageError before Error.
  try {
    std::rethrow_exception(e);
  } catch (const Jst::Inconsistent&) {
    return "Jst.Inconsistent(_)";
  } catch (const MessageError& m) {
    return name_of(m) + "(" + quoted(m.message()) + ")";
  } catch (const AssertFailure& a) {
    return assert_failure(a);
  } catch (const DynarrayBase::InvalidArg& d) {
    return "Dynarray.Invalid_arg(" + std::to_string(d.value()) + ", " + quoted(d.op()) + ", " +
           quoted(d.param()) + ")";
  } catch (const Error& x) {
    return x.render();
  } catch (const std::bad_alloc&) {
    return "Out_of_memory";
  } catch (const std::exception& x) {
    return "Failure(" + quoted(x.what()) + ")";
  } catch (...) {
    return "Failure(\"unknown exception\")";
  }
}

}  // namespace

std::string format_engine_exception(const std::exception_ptr& e) {
  std::string m = message_of(e);
  if (m.size() > kMaxMessage) m.resize(kMaxMessage);
  return m;
}

void report(const char* name, const std::exception_ptr& e) {
  std::string m;
  // Formatting allocates strings and can itself throw; the fallback keeps that from escaping to
  // the C caller.
  try {
    m = format_engine_exception(e);
  } catch (...) {
    m = "Out_of_memory";
  }
  char* msg = static_cast<char*>(std::malloc(m.size() + 1));
  // If malloc failed, kav_error still runs, with a null message.
  if (msg != nullptr) std::memcpy(msg, m.c_str(), m.size() + 1);
  kav_error(name, msg);
  std::free(msg);
}

}  // namespace kav::Capi
