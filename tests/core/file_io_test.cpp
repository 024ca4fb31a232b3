/*
 * Runs the file functions on real files: limited reads, atomic writes, renaming aside, temporary
 * names, private folders and locks. Several tests have a POSIX and a Windows form, because modes,
 * attributes, sharing and error texts differ between the two. After a write the tests often
 * compare the folder's names as well as the content, so that a temporary file left behind is
 * noticed. Writes take their temporary names from a counter shared with make_temporary_beside, and
 * remove_stale_temporaries goes by the same naming, so a change to the name format touches all
 * three.
 */
#include "platform/files/file_io.h"

#include "core/data_file.h"
#include "platform/files/temporary_names.h"
#include "scratch_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::os_error_text;
using testing::scratch_home;
using namespace std::string_literals;

// Lists every entry, names with a leading dot included, which is what makes a forgotten temporary
// visible. The iterator gives no fixed order, so the names are sorted to be comparable with a
// written list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(utf8_from_path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

#if !defined(_WIN32)
// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. If
// stat fails, the check is recorded and the zeroed struct gives mode 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}
#else
// A second program's handle on a file, opened with the sharing it allows.
class other_handle {
public:
    // OPEN_EXISTING means the file must be there already. A sharing value of 0 shuts out other
    // opens until the destructor closes the handle.
    other_handle(const fs::path& path, DWORD access, DWORD sharing)
        : handle_(::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << utf8_from_path(path);
    }
    ~other_handle() { ::CloseHandle(handle_); }
    // A copy would close the same handle a second time.
    other_handle(const other_handle&) = delete;
    other_handle& operator=(const other_handle&) = delete;
    // Lends the handle; it stays owned here and must not be closed by the caller.
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};
#endif

TEST(file_io, reads_every_byte) {
    scratch_home home;
    // The s suffix keeps the zero byte, where a plain literal would end after the first letter.
    // Line-end translation would change the \r\n, and the long tail shows up a read that stops
    // after its first chunk: 6 + 200000 bytes must come back.
    const std::string bytes = "a\0b\r\n\xFF"s + std::string(200000, 'z');
    home.write(home.root() / "f", bytes);
    const FileRead read = read_data_file(home.root() / "f");
    EXPECT_EQ(read.state, ReadState::read);
    EXPECT_EQ(read.bytes, bytes);
}

// Each of these once hung start-up or took the memory: only regular files
// are read, never blocking, and never past the limit.
#if !defined(_WIN32)
TEST(file_io, what_is_no_regular_file_or_too_big_is_unusable_and_missing_is_missing) {
    scratch_home home;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // blocking open would hang the test.
    const fs::path fifo = home.root() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = home.root() / "zero";
    // Reached through a link, so the kind of the target has to decide; the device itself has no
    // end.
    fs::create_symlink("/dev/zero", zero);
    const fs::path big = home.root() / "big";
    // One byte over the limit of 1000 used below, while the next file meets it exactly: the limit
    // itself is still allowed.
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
    // Without an explicit limit the device must be refused as well, and not read until some larger
    // limit is reached.
    EXPECT_EQ(read_data_file(zero).state, ReadState::unusable) << "a device under the default limit";
}

TEST(file_io, a_read_that_fails_is_the_system_text) {
    scratch_home home;
    // The parent exists but is a plain file, which the system reports as error 20. That must count
    // as a failure and not as a missing file, which would pass for nothing stored.
    const fs::path below_a_file = home.root() / "plain" / "f";
    home.write(home.root() / "plain", "");
    const FileRead read = read_data_file(below_a_file);
    EXPECT_EQ(read.state, ReadState::failed);
    EXPECT_EQ(read.error, "Not a directory (os error 20)");
}
#else
// A pipe whose server never writes would hold a read forever; a device
// never ends.
TEST(file_io, what_is_no_regular_file_or_too_big_is_unusable_and_missing_is_missing) {
    scratch_home home;
    // The process id keeps two runs at the same time from using one pipe name.
    const fs::path pipe = L"\\\\.\\pipe\\kavri-test-" + std::to_wstring(::GetCurrentProcessId());
    // The pipe exists only while a server handle is open, so this one is closed after the loop has
    // tried to read it.
    const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const fs::path big = home.root() / "big";
    home.write(big, std::string(1001, 'x'));
    const fs::path exact = home.root() / "exact";
    home.write(exact, std::string(1000, 'x'));

    EXPECT_EQ(read_data_file(home.root() / "missing").state, ReadState::missing);
    // A missing parent folder counts as missing too, although Windows has a separate error code
    // for it.
    EXPECT_EQ(read_data_file(home.root() / "no folder" / "missing").state, ReadState::missing);
    for (const fs::path& unusable : {pipe, fs::path(L"\\\\.\\NUL"), big, home.root()}) {
        const FileRead read = read_data_file(unusable, 1000);
        EXPECT_EQ(read.state, ReadState::unusable) << utf8_from_path(unusable);
        EXPECT_TRUE(read.bytes.empty());
    }
    ::CloseHandle(server);
    EXPECT_EQ(read_data_file(exact, 1000).state, ReadState::read);
    // With the largest size_t as the limit, a reader that asks for limit + 1 bytes to notice an
    // excess would wrap round to 0 and return nothing.
    EXPECT_EQ(read_data_file(exact, SIZE_MAX).bytes.size(), 1000u) << "no limit at all";
}

TEST(file_io, a_read_that_fails_is_the_system_text) {
    scratch_home home;
    const fs::path file = home.root() / "held";
    home.write(file, "text");
    // Sharing 0 refuses every other open while holder lives, so the read fails at its open.
    other_handle holder(file, GENERIC_READ, 0);
    const FileRead read = read_data_file(file);
    EXPECT_EQ(read.state, ReadState::failed);
    EXPECT_EQ(read.error, os_error_text(ERROR_SHARING_VIOLATION));
    EXPECT_THAT(read.error, ::testing::EndsWith(" (os error 32)"));
    // EndsWith would also accept the bare suffix, so the length shows that some words stand before
    // it.
    EXPECT_GT(read.error.size(), std::string_view(" (os error 32)").size()) << "the system's words come first";
}
#endif

TEST(file_io, writes_a_new_file_and_leaves_nothing_else) {
    scratch_home home;
    const fs::path target = home.root() / "new.json";
    ASSERT_TRUE(write_file_atomic(target, "{\n}"));
    EXPECT_EQ(scratch_home::read(target), "{\n}");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"new.json"});
#if !defined(_WIN32)
    EXPECT_EQ(mode_of(target), 0600u) << "the data files hold private texts";
#endif
}

#if !defined(_WIN32)
TEST(file_io, replaces_content_and_keeps_the_mode) {
    scratch_home home;
    const fs::path target = home.root() / "data.json";
    // Longer than the new content on purpose: writing over it in place without cutting it off
    // would leave the old tail behind.
    home.write(target, "a much longer old content than the new one");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_file_atomic(target, "new"));
    EXPECT_EQ(scratch_home::read(target), "new");
    // A new file gets 0600, so finding 0640 shows that the mode was carried over from the replaced
    // file.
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
        // The check on its own must give the same answer as the write, so a caller can ask before
        // doing anything else.
        EXPECT_EQ(check_writable(target), std::unexpected("Permission denied (os error 13)"s));
        ::chmod(target.c_str(), 0600);
        // The mode is opened again before this read, because an ordinary user could not read the
        // file at mode 0000.
        EXPECT_EQ(scratch_home::read(target), "old");
        EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"locked.json"});
    }
    // A missing target counts as writable, since a write would create it.
    EXPECT_TRUE(check_writable(home.root() / "missing"));
}
#else
// Wine keeps only some attributes (not the index one); what the file system
// kept before the write is what must be there after it.
TEST(file_io, replaces_content_and_keeps_the_attributes_that_matter) {
    scratch_home home;
    const fs::path target = home.root() / "data.json";
    for (const DWORD wanted : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                               DWORD{FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_HIDDEN},
                               DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE}}) {
        // Attributes are set back to normal at the end of each pass, so this write meets an
        // ordinary file and not a hidden or system one.
        home.write(target, "a much longer old content than the new one");
        ASSERT_TRUE(::SetFileAttributesW(target.c_str(), wanted));
        // Holds only those wanted bits that the file system really kept. If it were 0, the
        // comparison after the write would prove nothing, hence the ASSERT.
        const DWORD attributes = ::GetFileAttributesW(target.c_str()) & wanted;
        ASSERT_NE(attributes, 0u) << wanted << ": the file system keeps none of these";
        ASSERT_TRUE(write_file_atomic(target, "new"));
        EXPECT_EQ(scratch_home::read(target), "new");
        EXPECT_EQ(::GetFileAttributesW(target.c_str()) & wanted, attributes) << wanted;
        EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"data.json"});
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A rename is not stopped by the read-only attribute: only the explicit check is.
TEST(file_io, refuses_a_read_only_target_and_leaves_it_untouched) {
    scratch_home home;
    const fs::path target = home.root() / "locked.json";
    home.write(target, "old");
    // The second value adds another attribute, so the read-only bit has to be tested by itself and
    // not by comparing the whole value.
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}}) {
        ASSERT_TRUE(::SetFileAttributesW(target.c_str(), attributes));
        EXPECT_EQ(write_file_atomic(target, "new"), std::unexpected(os_error_text(ERROR_ACCESS_DENIED)));
        EXPECT_EQ(check_writable(target), std::unexpected(os_error_text(ERROR_ACCESS_DENIED)));
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(scratch_home::read(target), "old");
        EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"locked.json"});
    }
    EXPECT_TRUE(check_writable(home.root() / "missing"));
}
#endif

TEST(file_io, a_missing_folder_fails_with_the_system_text) {
    scratch_home home;
    // The write must not make the missing parent folder; that is left to create_private_folders.
    EXPECT_EQ(write_file_atomic(home.root() / "no" / "such.json", "x"),
              std::unexpected(
                  os_error_text("No such file or directory (os error 2)", testing::windows_error::path_not_found)));
}

TEST(file_io, a_folder_in_the_way_is_not_replaced) {
    scratch_home home;
    const fs::path target = home.root() / "taken";
    fs::create_directory(target);
    home.write(target / "inside", "kept");
    const auto written = write_file_atomic(target, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(scratch_home::read(target / "inside"), "kept");
    // The refusal may come only after the new content was written beside the target, so the
    // temporary must be gone as well.
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"taken"});
}

// A file-size limit makes the write stop part-way, as a full disk would.
#if !defined(_WIN32)
TEST(file_io, a_write_that_fails_part_way_leaves_the_old_file_and_no_temporary) {
    scratch_home home;
    const fs::path target = home.root() / "data.json";
    home.write(target, "old content");

    // By default SIGXFSZ ends the process. Ignored, it lets the write return error 27, which is
    // the failure wanted here.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit is lowered; an ordinary user could not raise the hard one again
    // afterwards.
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The 4096 bytes allowed let the write begin and stop it well short of 100000. The result is
    // checked only after the limit is restored, since an ASSERT leaving the test here would keep
    // the limit for the whole process.
    const auto written = write_file_atomic(target, std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(written, std::unexpected("File too large (os error 27)"s));
    EXPECT_EQ(scratch_home::read(target), "old content");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"data.json"});
}
#else
// A program holding the file open without letting it be deleted stops the
// rename at the very end, once the new content is written and flushed.
TEST(file_io, a_write_that_fails_at_the_rename_leaves_the_old_file_and_no_temporary) {
    scratch_home home;
    const fs::path target = home.root() / "data.json";
    home.write(target, "old content");
    std::expected<void, std::string> written;
    {
        // FILE_SHARE_DELETE is left out, which is what blocks the replacement; reading and writing
        // by others stay allowed. The block closes the handle before the old content is checked.
        other_handle holder(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        written = write_file_atomic(target, std::string(100000, 'n'));
    }
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error(),
                ::testing::AnyOf(os_error_text(ERROR_ACCESS_DENIED), os_error_text(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(scratch_home::read(target), "old content");
    EXPECT_EQ(names_in(home.root()), std::vector<std::string>{"data.json"});
}
#endif

TEST(file_io, rename_aside_never_replaces_a_file) {
    scratch_home home;
    const fs::path file = home.root() / "snippets.json";
    home.write(home.root() / "snippets.json.kept", "first kept");
    home.write(home.root() / "snippets.json.kept-2", "second kept");

    home.write(file, "third");
    // The bare suffix and -2 are taken, so the third file gets -3. A number is added only from the
    // second file on, which is why there is no -1.
    EXPECT_EQ(rename_aside(file, ".kept"), home.root() / "snippets.json.kept-3");
    home.write(file, "fourth");
    EXPECT_EQ(rename_aside(file, ".kept"), home.root() / "snippets.json.kept-4");

    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept"), "first kept");
    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept-2"), "second kept");
    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept-3"), "third");
    EXPECT_EQ(scratch_home::read(home.root() / "snippets.json.kept-4"), "fourth");
    EXPECT_FALSE(fs::exists(file));
    // The file was moved away by the call before, so there is nothing left to rename and the
    // system's error comes back.
    EXPECT_EQ(rename_aside(file, ".kept"), std::unexpected(os_error_text("No such file or directory (os error 2)",
                                                                         testing::windows_error::file_not_found)));
}

TEST(file_io, temporary_names_are_tried_until_one_is_made_or_a_try_fails) {
    scratch_home home;
    const fs::path target = home.root() / "snippets.json";
    std::vector<fs::path> tried;
    // The candidate is stored before the answer is chosen, so the size is already 1 on the first
    // call: calls 1 to 3 say taken and the fourth says made.
    const auto taken_three_times = make_temporary_beside(target, 77, [&](const fs::path& candidate) {
        tried.push_back(candidate);
        return tried.size() <= 3 ? NameTry::taken : NameTry::made;
    });
    ASSERT_EQ(tried.size(), 4u);
    EXPECT_EQ(taken_three_times, tried.back());
    for (const fs::path& candidate : tried) {
        EXPECT_EQ(candidate.parent_path(), home.root());
        EXPECT_TRUE(is_temporary_file_name(target, utf8_from_path(candidate.filename()))) << candidate;
        // Finding each name exactly once shows that a taken name is not offered again.
        EXPECT_EQ(std::count(tried.begin(), tried.end(), candidate), 1);
    }

    int tries = 0;
    EXPECT_EQ(make_temporary_beside(target, 77, [&](const fs::path&) { return ++tries, NameTry::taken; }),
              std::nullopt);
    // The search gives up after 100 taken names, so a folder in which every try meets a taken name
    // cannot hold the program for ever.
    EXPECT_EQ(tries, 100);
    tries = 0;
    EXPECT_EQ(make_temporary_beside(target, 77, [&](const fs::path&) { return ++tries, NameTry::failed; }),
              std::nullopt);
    // A failed try ends the search at once, where a taken name leads on to the next.
    EXPECT_EQ(tries, 1);
}

// The system's exclusive creation is what tells a taken name: a file already
// there under the next name the write will try is left alone.
TEST(file_io, a_write_goes_past_a_temporary_name_that_is_taken) {
    scratch_home home;
    const fs::path target = home.root() / "snippets.json";
    home.write(target, "old");
    // The counter is shared: the next write takes the number after this one.
    std::string last;
    // The callback only claims to have made the file. This moves the counter on and reveals its
    // value without leaving anything in the folder.
    ASSERT_TRUE(make_temporary_beside(target, 0, [&](const fs::path& candidate) {
        last = utf8_from_path(candidate.filename());
        return NameTry::made;
    }));
    // The counter is what follows the last dash: .snippets.json.tmp-4242-7 gives 7, so the next
    // write will try 8.
    const std::uint64_t next = std::stoull(last.substr(last.rfind('-') + 1)) + 1;
#if defined(_WIN32)
    const std::uint64_t process = ::GetCurrentProcessId();
#else
    const auto process = static_cast<std::uint64_t>(::getpid());
#endif
    // Process and counter must both be the ones the write will use. With either of them wrong the
    // write would never meet this file, and the test would pass without proving anything.
    const fs::path squatter = home.root() / path_from_utf8(temporary_file_name(target, process, next));
    home.write(squatter, "someone else's");

    ASSERT_TRUE(write_file_atomic(target, "new"));
    EXPECT_EQ(scratch_home::read(target), "new");
    EXPECT_EQ(scratch_home::read(squatter), "someone else's");
    // A dot sorts before a letter, so the squatter comes first; the write's own temporary must not
    // be listed.
    EXPECT_EQ(names_in(home.root()),
              (std::vector<std::string>{utf8_from_path(squatter.filename()), "snippets.json"}));
}

TEST(file_io, only_temporaries_of_the_exact_own_naming_are_stale) {
    scratch_home home;
    const fs::path target = home.root() / "snippets.json";
    EXPECT_EQ(temporary_file_name(target, 4242, 7), ".snippets.json.tmp-4242-7");
    const std::string ours[] = {".snippets.json.tmp-1-0", ".snippets.json.tmp-4242-17"};
    // These come close to the pattern and miss it: no numbers, one empty number, a third number, a
    // letter for a number, another target's name, no leading dot, or something after the end.
    const std::string others[] = {
        "snippets.json",
        ".snippets.json.lock",
        ".snippets.json.tmp-",
        ".snippets.json.tmp-1-",
        ".snippets.json.tmp--1",
        ".snippets.json.tmp-1-2-3",
        ".snippets.json.tmp-x-1",
        ".settings.json.tmp-1-2",
        "snippets.json.tmp-1-2",
        ".snippets.json.tmp-1-2~",
        "notes.txt",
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
#if !defined(_WIN32) // making links takes a privilege there (and wine has none)
    // The link has a matching name but points at notes.txt; neither the link nor the file behind
    // it may go.
    fs::create_symlink(home.root() / "notes.txt", home.root() / ".snippets.json.tmp-6-6");
#endif

    // Only the two regular files in ours are removed and counted; the folder and the link stay
    // although their names match.
    EXPECT_EQ(remove_stale_temporaries(target), 2u);
    std::vector<std::string> expected(std::begin(others), std::end(others));
    expected.push_back(".snippets.json.tmp-5-5");
#if !defined(_WIN32)
    expected.push_back(".snippets.json.tmp-6-6");
#endif
    // The list above is not in sorted order and names_in returns a sorted one, so both must be in
    // the same order to compare.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(home.root()), expected);
    EXPECT_EQ(scratch_home::read(home.root() / "notes.txt"), "someone else's");
}

TEST(file_io, new_folders_are_private_and_existing_ones_keep_their_mode) {
    scratch_home home;
    const fs::path existing = home.root() / "existing";
    fs::create_directory(existing);
#if !defined(_WIN32)
    ::chmod(existing.c_str(), 0755);
#endif
    ASSERT_TRUE(create_private_folders(existing / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(existing / "a" / "b"));
#if !defined(_WIN32)
    EXPECT_EQ(mode_of(existing), 0755u);
    // Both new levels must be private, not just the last one, while the folder that was there
    // before keeps its 0755.
    EXPECT_EQ(mode_of(existing / "a"), 0700u);
    EXPECT_EQ(mode_of(existing / "a" / "b"), 0700u);
#endif
    EXPECT_TRUE(create_private_folders(existing / "a" / "b"));

    home.write(home.root() / "plain", "");
    // The error names the place where the work stopped, plain, and not the longer path that was
    // asked for.
    EXPECT_EQ(
        create_private_folders(home.root() / "plain" / "below"),
        std::unexpected(utf8_from_path(home.root() / "plain") + ": " +
                        os_error_text("Not a directory (os error 20)", testing::windows_error::not_a_directory)));
}

// util-linux flock(1) stands for the second copy of the program.
#if !defined(_WIN32)
TEST(file_io, a_held_lock_excludes_another_process_until_released) {
    scratch_home home;
    const fs::path lock_path = home.root() / ".data.lock";
    // With --nonblock flock returns a failure at once instead of waiting. If it gets the lock it
    // runs true, so an exit status of 0 means that the lock was free.
    const std::string try_lock = "flock --nonblock '" + lock_path.string() + "' true";
    {
        auto lock = lock_file(lock_path);
        ASSERT_TRUE(lock) << lock.error();
        EXPECT_EQ(mode_of(lock_path), 0600u);
        EXPECT_NE(std::system(try_lock.c_str()), 0) << "taken while held";
        // The hold passes to moved, and the emptied object must no longer release anything. Both
        // go at the end of the block, after which the lock has to be free.
        FileLock moved = std::move(*lock);
        EXPECT_NE(std::system(try_lock.c_str()), 0) << "a moved lock is still held";
    }
    EXPECT_EQ(std::system(try_lock.c_str()), 0) << "released when it goes";
    EXPECT_EQ(lock_file(home.root() / "no" / "lock"), std::unexpected("No such file or directory (os error 2)"s));
}
#else
// The lock belongs to the handle, so a handle of the test's own stands for
// the second copy of the program, as a second process's would.
bool try_lock(HANDLE handle) {
    // The zeroed offset and the two MAXDWORD lengths cover the file from its start.
    // LOCKFILE_FAIL_IMMEDIATELY makes this a probe that returns instead of waiting, and a lock it
    // gets is released straight away so that the probe changes nothing.
    OVERLAPPED range{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &range))
        return false;
    ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &range);
    return true;
}

TEST(file_io, a_held_lock_excludes_another_handle_until_released) {
    scratch_home home;
    const fs::path lock_path = home.root() / ".data.lock";
    {
        auto lock = lock_file(lock_path);
        ASSERT_TRUE(lock) << lock.error();
        // Full sharing keeps the open itself from failing, so the lock alone decides what try_lock
        // returns.
        other_handle second(lock_path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(try_lock(second.get())) << "taken while held";
        FileLock moved = std::move(*lock);
        EXPECT_FALSE(try_lock(second.get())) << "a moved lock is still held";
        { FileLock last = std::move(moved); }
        // The last owner ended with its inner block, while lock and moved still exist; having been
        // moved from, they must hold nothing.
        EXPECT_TRUE(try_lock(second.get())) << "released when it goes";
    }
    EXPECT_EQ(lock_file(home.root() / "no" / "lock"), std::unexpected(os_error_text(ERROR_PATH_NOT_FOUND)));
}

TEST(file_io, taking_a_held_lock_waits_for_its_release) {
    scratch_home home;
    const fs::path lock_path = home.root() / ".data.lock";
    auto held = lock_file(lock_path);
    ASSERT_TRUE(held);
    // Written by the second thread while this one reads it, so it has to be atomic.
    std::atomic<bool> taken = false;
    std::thread second([&] {
        auto lock = lock_file(lock_path);
        taken = lock.has_value();
    });
    // Gives the second thread time to reach the lock. A thread that starts late has not taken it
    // either, so a slow machine cannot make the check below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // An ASSERT here would leave the test with the thread still joinable, and destroying it then
    // ends the whole program.
    EXPECT_FALSE(taken) << "taken while another holds it";
    { FileLock released = std::move(*held); }
    // Waits until the second thread has stored its result, so it must come after the release
    // above; before it, both threads would wait for ever.
    second.join();
    EXPECT_TRUE(taken);
}
#endif

} // namespace
} // namespace kavri
