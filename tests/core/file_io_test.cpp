#include "file_io.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using namespace std::string_literals;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(file_io, reads_every_byte) {
    scratch_home home;
    const std::string bytes = "a\0b\r\n\xFF"s + std::string(200000, 'z');
    home.write(home.root() / "f", bytes);
    EXPECT_EQ(read_file(home.root() / "f"), bytes);
}

TEST(file_io, read_errors_are_the_system_text) {
    scratch_home home;
    EXPECT_EQ(read_file(home.root() / "missing"),
              std::unexpected("No such file or directory (os error 2)"s));
    EXPECT_EQ(read_file(home.root()), std::unexpected("Is a directory (os error 21)"s));
}

TEST(file_io, writes_a_new_file_and_leaves_nothing_else) {
    scratch_home home;
    const fs::path target = home.root() / "new.json";
    ASSERT_TRUE(write_file_atomic(target, "{\n}"));
    EXPECT_EQ(scratch_home::read(target), "{\n}");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"new.json"});
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), 0666 & ~mask);
}

TEST(file_io, replaces_content_and_keeps_the_mode) {
    scratch_home home;
    const fs::path target = home.root() / "data.json";
    home.write(target, "a much longer old content than the new one");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_file_atomic(target, "new"));
    EXPECT_EQ(scratch_home::read(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"data.json"});
}

// Tests run as root too, where only the explicit check stops the write.
TEST(file_io, refuses_a_read_only_target_and_leaves_it_untouched) {
    scratch_home home;
    const fs::path target = home.root() / "locked.json";
    home.write(target, "old");
    for (const mode_t mode : {0444, 0400, 0000}) {
        ::chmod(target.c_str(), mode);
        EXPECT_EQ(write_file_atomic(target, "new"), std::unexpected("Permission denied (os error 13)"s));
        EXPECT_EQ(check_writable(target), std::unexpected("Permission denied (os error 13)"s));
        ::chmod(target.c_str(), 0600);
        EXPECT_EQ(scratch_home::read(target), "old");
        EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"locked.json"});
    }
    EXPECT_TRUE(check_writable(home.root() / "missing"));
}

TEST(file_io, a_missing_folder_fails_with_the_system_text) {
    scratch_home home;
    EXPECT_EQ(write_file_atomic(home.root() / "no" / "such.json", "x"),
              std::unexpected("No such file or directory (os error 2)"s));
}

TEST(file_io, a_folder_in_the_way_is_not_replaced) {
    scratch_home home;
    const fs::path target = home.root() / "taken";
    fs::create_directory(target);
    home.write(target / "inside", "kept");
    const auto written = write_file_atomic(target, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(scratch_home::read(target / "inside"), "kept");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"taken"});
}

// A file-size limit makes the write stop part-way, as a full disk would.
TEST(file_io, a_write_that_fails_part_way_leaves_the_old_file_and_no_temporary) {
    scratch_home home;
    const fs::path target = home.root() / "data.json";
    home.write(target, "old content");

    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = write_file_atomic(target, std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(written, std::unexpected("File too large (os error 27)"s));
    EXPECT_EQ(scratch_home::read(target), "old content");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"data.json"});
}

TEST(file_io, rename_aside_never_replaces_a_file) {
    scratch_home home;
    const fs::path file = home.root() / "snippets.json";
    home.write(home.root() / "snippets.json.kept", "first kept");
    home.write(home.root() / "snippets.json.kept-2", "second kept");

    home.write(file, "third");
    EXPECT_EQ(rename_aside(file, ".kept"), home.root() / "snippets.json.kept-3");
    home.write(file, "fourth");
    EXPECT_EQ(rename_aside(file, ".kept"), home.root() / "snippets.json.kept-4");

    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept"), "first kept");
    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept-2"), "second kept");
    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept-3"), "third");
    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept-4"), "fourth");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(rename_aside(file, ".kept"), std::unexpected("No such file or directory (os error 2)"s));
}

} // namespace
} // namespace kavri
