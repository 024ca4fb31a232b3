/*
 * Captures standard error to check that each log call writes a line with the program name, the
 * level and the unchanged message, in call order.
 */
#include "log.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, WritesOneLineWithProgramNameAndLevel) {
    testing::internal::CaptureStderr();
    kavri::log_warning("hotkey Ctrl+Space: taken by another program");
    kavri::log_error("tray: no menu");
    kavri::log_info("ready");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kavri: warning: hotkey Ctrl+Space: taken by another program\n"
              "kavri: error: tray: no menu\n"
              "kavri: info: ready\n");
}

} // namespace
