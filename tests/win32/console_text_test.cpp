// Text for a console: through WriteConsoleW into a real console of wine's
// (the characters read back from its buffer), and left to the C stream when
// the stream is a pipe or a file, as under ctest.
#include "platform/win32/console_text_win32.h"

#include "helper_process.h"
#include "platform/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

namespace kavri::platform {
namespace {

TEST(win32_console_text, a_stream_that_is_no_console_is_left_to_the_c_runtime) {
    // ctest hands this program pipes, not a console.
    DWORD mode = 0;
    ASSERT_FALSE(GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) << "stderr is a console here";
    EXPECT_FALSE(write_console_text(stderr, "nothing\n"));
    FILE* other = std::tmpfile();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(write_console_text(other, "nothing\n"));
    std::fclose(other);
}

TEST(win32_console_text_with_focus, japanese_reaches_a_console_whose_code_page_is_not_utf8) {
    const test::ScratchFolder scratch;
    const auto report = scratch.path / L"console.txt";
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) +
                        L"\" --gtest_also_run_disabled_tests "
                        L"--gtest_filter=win32_console_text_helper.DISABLED_writes_and_reads_back";
    SetEnvironmentVariableW(L"KAVRI_TEST_FILE", report.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                        nullptr, &startup, &process) != FALSE;
    SetEnvironmentVariableW(L"KAVRI_TEST_FILE", nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const auto text = test::wait_for_file(report, std::chrono::milliseconds(0));
    ASSERT_TRUE(text) << "the helper wrote no report";
    EXPECT_EQ(*text, "written\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93 kavri\n");
    EXPECT_EQ(code, 0u);
}

// Run only by the test above, in a console of its own.
TEST(win32_console_text_helper, DISABLED_writes_and_reads_back) {
    wchar_t report[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KAVRI_TEST_FILE", report, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::ofstream out(report, std::ios::binary);
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(SetConsoleOutputCP(437)); // a console whose code page is not UTF-8
    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &before));
    const std::wstring expected = L"\u65e5\u672c\u8a9e \u2713 kavri";
    const bool written = write_console_text(stdout, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93 kavri\n");
    out << (written ? "written\n" : "not written\n");
    const COORD start{0, before.dwCursorPosition.Y};
    std::wstring cells(64, L' ');
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(console, cells.data(), static_cast<DWORD>(cells.size()), start, &read));
    cells.resize(read);
    // Wide letters may take two cells, the second repeating the letter.
    std::wstring seen;
    for (wchar_t c : cells)
        if (seen.empty() || c != seen.back() || c == L' ') seen += c;
    while (!seen.empty() && seen.back() == L' ') seen.pop_back();
    out << utf8_from_wide(seen) << "\n";
}

} // namespace
} // namespace kavri::platform
