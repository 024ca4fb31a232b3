// The log file against wine's real file system: lines in order, the file
// moved aside once it would pass its limit, and a file that cannot be
// written named in the error.
#include "helper_process.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/log_file_win32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kavri::platform {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(win32_log_file, keeps_the_latest_lines_in_two_files_that_never_pass_the_limit) {
    const test::ScratchFolder scratch;
    const auto path = scratch.path / L"kavri.log";
    const LogFile file{path.wstring(), 100};
    // Lines of 40 bytes: two fit, the third moves them to kavri.log.1.
    std::vector<std::string> lines;
    for (char name = 'a'; name <= 'e'; ++name) lines.push_back(std::string(39, name) + "\n");
    struct Step {
        std::string log;
        std::string older;
    };
    const std::vector<Step> after = {
        {lines[0], ""},
        {lines[0] + lines[1], ""},
        {lines[2], lines[0] + lines[1]},
        {lines[2] + lines[3], lines[0] + lines[1]},
        {lines[4], lines[2] + lines[3]},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const auto appended = append_log_line(file, lines[i]);
        ASSERT_TRUE(appended) << appended.error();
        EXPECT_EQ(contents(path), after[i].log);
        EXPECT_EQ(contents(scratch.path / L"kavri.log.1"), after[i].older);
    }
}

TEST(win32_log_file, a_line_longer_than_the_limit_is_still_written_whole) {
    const test::ScratchFolder scratch;
    const auto path = scratch.path / L"kavri.log";
    const std::string line(150, 'x');
    ASSERT_TRUE(append_log_line({path.wstring(), 100}, line));
    ASSERT_TRUE(append_log_line({path.wstring(), 100}, "next\n"));
    EXPECT_EQ(contents(path), "next\n");
    EXPECT_EQ(contents(scratch.path / L"kavri.log.1"), line);
}

TEST(win32_log_file, a_file_that_cannot_be_written_is_named_with_the_reason) {
    const test::ScratchFolder scratch;
    // A folder in the file's place, and a file in a folder that is not there.
    std::filesystem::create_directory(scratch.path / L"taken");
    for (const auto& path : {scratch.path / L"taken", scratch.path / L"missing" / L"kavri.log"}) {
        const auto appended = append_log_line({path.wstring(), 100}, "line\n");
        ASSERT_FALSE(appended);
        EXPECT_NE(
            appended.error().find("the log file \"" + utf8_from_wide(path.wstring()) + "\" cannot be opened: "),
            std::string::npos)
            << appended.error();
    }
}

TEST(win32_log_file, the_programs_file_is_in_the_local_application_data_folder) {
    const std::wstring path = this_programs_log_path();
    EXPECT_TRUE(path.ends_with(L"\\AppData\\Local\\kavri\\kavri.log")) << utf8_from_wide(path);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path()));
}

} // namespace
} // namespace kavri::platform
