/*
 * Exercises deferred interrupts, where a caught SIGINT stays pending until a check point throws
 * it, and the rendering of errno failures.
 */
#include "foundation/sys.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kav {

TEST(SysTest, InterruptIsRaisedOnceAtTheNextCheckPoint) {
  Sys::catch_break(true);
  EXPECT_NO_THROW(Sys::check_break());
  std::raise(SIGINT);  // would end the process if not caught
  EXPECT_TRUE(Sys::break_pending());
  try {
    Sys::check_break();
    FAIL() << "no interrupt raised";
  } catch (const Sys::Break& e) {
    EXPECT_EQ(e.render(), "Sys.Break");
  }
  // The throw consumed the pending flag, so the next check passes quietly.
  EXPECT_FALSE(Sys::break_pending());
  EXPECT_NO_THROW(Sys::check_break());
  Sys::catch_break(false);
}

TEST(SysTest, SystemErrorNamesObjectAndReason) {
  try {
    Sys::raise_errno("nofile.kav", ENOENT);
    FAIL();
  } catch (const Sys::SysError& e) {
    // The reason is the platform's text for ENOENT, so its wording matters here.
    EXPECT_EQ(e.render(), "Sys_error(\"nofile.kav: No such file or directory\")");
  }
}

}  // namespace kav
