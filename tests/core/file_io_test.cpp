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
    const FileRead read = read_data_file(home.root() / "f");
    EXPECT_EQ(read.state, ReadState::read);
    EXPECT_EQ(read.bytes, bytes);
}

// Each of these once hung start-up or took the memory: only regular files
// are read, never blocking, and never past the limit.
TEST(file_io, what_is_no_regular_file_or_too_big_is_unusable_and_missing_is_missing) {
    scratch_home home;
    const fs::path fifo = home.root() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = home.root() / "zero";
    fs::create_symlink("/dev/zero", zero);
    const fs::path big = home.root() / "big";
    home.write(big, std::string(1001, 'x'));
    const fs::path exact = home.root() / "exact";
    home.write(exact, std::string(1000, 'x'));

    EXPECT_EQ(read_data_file(home.root() / "missing").state, ReadState::missing);
    for (const fs::path& unusable : {fifo, zero, big, home.root()}) {
        const FileRead read = read_data_file(unusable, 1000);
        EXPECT_EQ(read.state, ReadState::unusable) << unusable;
        EXPECT_TRUE(read.bytes.empty());
    }
    EXPECT_EQ(read_data_file(exact, 1000).state, ReadState::read);
    EXPECT_EQ(read_data_file(zero).state, ReadState::unusable) << "a device under the default limit";
}

TEST(file_io, a_read_that_fails_is_the_system_text) {
    scratch_home home;
    const fs::path below_a_file = home.root() / "plain" / "f";
    home.write(home.root() / "plain", "");
    const FileRead read = read_data_file(below_a_file);
    EXPECT_EQ(read.state, ReadState::failed);
    EXPECT_EQ(read.error, "Not a directory (os error 20)");
}

TEST(file_io, writes_a_new_file_and_leaves_nothing_else) {
    scratch_home home;
    const fs::path target = home.root() / "new.json";
    ASSERT_TRUE(write_file_atomic(target, "{\n}"));
    EXPECT_EQ(scratch_home::read(target), "{\n}");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"new.json"});
    EXPECT_EQ(mode_of(target), 0600u) << "the data files hold private texts";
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

TEST(file_io, only_temporaries_of_the_exact_own_naming_are_stale) {
    scratch_home home;
    const fs::path target = home.root() / "snippets.json";
    EXPECT_EQ(temporary_file_name(target, 4242, 7), ".snippets.json.tmp-4242-7");
    const std::string ours[] = {".snippets.json.tmp-1-0", ".snippets.json.tmp-4242-17"};
    const std::string others[] = {
        "snippets.json",           ".snippets.json.lock",      ".snippets.json.tmp-",   ".snippets.json.tmp-1-",
        ".snippets.json.tmp--1",   ".snippets.json.tmp-1-2-3", ".snippets.json.tmp-x-1", ".settings.json.tmp-1-2",
        "snippets.json.tmp-1-2",   ".snippets.json.tmp-1-2~",  "notes.txt",
    };
    for (const auto& name : ours) {
        EXPECT_TRUE(is_temporary_file_name(target, name)) << name;
        home.write(home.root() / name, "left by a crash");
    }
    for (const auto& name : others) {
        EXPECT_FALSE(is_temporary_file_name(target, name)) << name;
        home.write(home.root() / name, "someone else's");
    }
    // Of the right name but not a file we wrote: a folder and a link.
    fs::create_directory(home.root() / ".snippets.json.tmp-5-5");
    fs::create_symlink(home.root() / "notes.txt", home.root() / ".snippets.json.tmp-6-6");

    EXPECT_EQ(remove_stale_temporaries(target), 2u);
    std::vector<std::string> expected(std::begin(others), std::end(others));
    expected.push_back(".snippets.json.tmp-5-5");
    expected.push_back(".snippets.json.tmp-6-6");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(home.root()), expected);
    EXPECT_EQ(scratch_home::read(home.root() / "notes.txt"), "someone else's");
}

TEST(file_io, new_folders_are_private_and_existing_ones_keep_their_mode) {
    scratch_home home;
    const fs::path existing = home.root() / "existing";
    fs::create_directory(existing);
    ::chmod(existing.c_str(), 0755);
    ASSERT_TRUE(create_private_folders(existing / "a" / "b"));
    EXPECT_EQ(mode_of(existing), 0755u);
    EXPECT_EQ(mode_of(existing / "a"), 0700u);
    EXPECT_EQ(mode_of(existing / "a" / "b"), 0700u);
    EXPECT_TRUE(create_private_folders(existing / "a" / "b"));

    home.write(home.root() / "plain", "");
    EXPECT_EQ(create_private_folders(home.root() / "plain" / "below"),
              std::unexpected((home.root() / "plain").string() + ": Not a directory (os error 20)"));
}

// util-linux flock(1) stands for the second copy of the program.
TEST(file_io, a_held_lock_excludes_another_process_until_released) {
    scratch_home home;
    const fs::path lock_path = home.root() / ".data.lock";
    const std::string try_lock = "flock --nonblock '" + lock_path.string() + "' true";
    {
        auto lock = lock_file(lock_path);
        ASSERT_TRUE(lock) << lock.error();
        EXPECT_EQ(mode_of(lock_path), 0600u);
        EXPECT_NE(std::system(try_lock.c_str()), 0) << "taken while held";
        FileLock moved = std::move(*lock);
        EXPECT_NE(std::system(try_lock.c_str()), 0) << "a moved lock is still held";
    }
    EXPECT_EQ(std::system(try_lock.c_str()), 0) << "released when it goes";
    EXPECT_EQ(lock_file(home.root() / "no" / "lock"), std::unexpected("No such file or directory (os error 2)"s));
}

} // namespace
} // namespace kavri
