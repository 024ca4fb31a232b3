// Where the running program is, as the autostart entry needs it: also from
// a folder whose path is longer than MAX_PATH, with letters outside ASCII.
#include "platform/installation.h"

#include "helper_process.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

// Run by long_path_program.sh in a copy of this program, which tells it
// where the copy is; left out of the test list (tests/CMakeLists.txt).
TEST(win32_run_by_script, reports_the_file_it_was_started_from) {
    wchar_t expected[32768];
    const DWORD length = GetEnvironmentVariableW(L"KAVRI_EXPECTED_PROGRAM", expected, 32768);
    if (length == 0) GTEST_SKIP() << "run by long_path_program.sh";
    const auto path = executable_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->wstring(), std::wstring(expected, length));
}

TEST(win32_installation, the_programs_own_file_is_the_one_running) {
    const auto path = executable_path();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->is_absolute()) << path->string();
    EXPECT_EQ(path->filename(), L"kavri_win32_tests.exe");
    EXPECT_TRUE(std::filesystem::equivalent(*path, test::beside_this_program(L"kavri_win32_tests.exe")));
}

} // namespace
} // namespace kavri::platform
