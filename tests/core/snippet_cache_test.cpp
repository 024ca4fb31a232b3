// The snippet list kept in memory between calls: it must answer exactly as
// a fresh read would, whatever another program did to the file meanwhile.
#include "core/snippets.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using namespace std::chrono_literals;

// Content and tags are fixed, so titles of equal length give files of equal size; the same-size
// cases below rest on that.
Snippet titled(std::string title) { return Snippet{std::move(title), "text", std::nullopt}; }

#if !defined(_WIN32)
// Tells whether snippets.json was opened since the last look, as the kernel
// saw it (identical events not yet read are merged, so look after each call).
class open_watch {
public:
    // IN_NONBLOCK makes a read of the empty queue fail at once; without it opened() would hang
    // whenever the file had not been touched.
    explicit open_watch(const fs::path& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, file.c_str(), IN_OPEN), 0);
    }
    ~open_watch() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    open_watch(const open_watch&) = delete;
    open_watch& operator=(const open_watch&) = delete;

    // Reads until the queue is empty, so events from before this call cannot be counted again by
    // the next one. What the events say is not looked at; that there was one is enough.
    bool opened() {
        bool any = false;
        // The kernel fills the buffer with whole inotify_event records, hence the alignment, and
        // 4096 bytes leave room for several in one read.
        alignas(inotify_event) char buffer[4096];
        while (::read(fd_, buffer, sizeof buffer) > 0) any = true;
        return any;
    }

private:
    int fd_;
};
#else
// Windows tells nobody about opens. Instead the file is held shut, as
// another program may: a read fails (and answers as an empty list), while
// the stamp, which asks only for attributes, still passes.
class held_shut {
public:
    // A share mode of 0 refuses other opens for reading until the destructor closes the handle.
    explicit held_shut(const fs::path& file)
        : handle_(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~held_shut() { ::CloseHandle(handle_); }
    held_shut(const held_shut&) = delete;
    held_shut& operator=(const held_shut&) = delete;

private:
    HANDLE handle_;
};
#endif

// A file last changed an hour ago: the cache may trust its stamp.
void write_settled(const scratch_home& home, const std::vector<Snippet>& snippets) {
    // The write comes first because it sets the modification time to now; only afterwards can the
    // time be moved back an hour.
    home.write_data("snippets.json", snippets_to_text(snippets));
    fs::last_write_time(home.data_dir() / "snippets.json", fs::file_time_type::clock::now() - 1h);
}

#if !defined(_WIN32)
using file_time = timespec;

void set_modified(const fs::path& file, const file_time& modified) {
    // Access and modification time both get the old value. The change time cannot be chosen this
    // way: the call itself moves it to now, which leaves a trace of the edit.
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

file_time modified_of(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mtim;
}
#else
// To the 100 ns the file system keeps, which the standard library's
// last_write_time does not set.
using file_time = FILETIME;

HANDLE open_for_times(const fs::path& file) {
    // Asks for attributes only and shares everything, so that setting or reading a time does not
    // get in the way of other handles on the file.
    return ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
}

void set_modified(const fs::path& file, const file_time& modified) {
    const HANDLE handle = open_for_times(file);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The null stands for the creation time, which stays as it is.
    EXPECT_TRUE(::SetFileTime(handle, nullptr, &modified, &modified));
    ::CloseHandle(handle);
}

file_time modified_of(const fs::path& file) {
    file_time modified{};
    const HANDLE handle = open_for_times(file);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::GetFileTime(handle, nullptr, nullptr, &modified));
    ::CloseHandle(handle);
    return modified;
}
#endif

#if !defined(_WIN32)
TEST(snippet_cache, an_unchanged_file_is_answered_from_memory) {
    scratch_home home;
    write_settled(home, {titled("A"), titled("B")});
    const std::string expected = snippets_to_json({titled("A"), titled("B")}).dump();
    // This call fills the memory. It has to come before the watch is set up, or its own read would
    // be reported as an open in round 0.
    EXPECT_EQ(snippets_json_text(), expected);
    open_watch watch(home.data_dir() / "snippets.json");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(snippets_json_text(), expected);
        EXPECT_EQ(load_snippets(), (std::vector<Snippet>{titled("A"), titled("B")}));
        // One look per round covers both calls above, so neither the JSON text nor the list may
        // have opened the file.
        EXPECT_FALSE(watch.opened()) << i;
    }
}
#else
TEST(snippet_cache, an_unchanged_file_is_answered_from_memory) {
    scratch_home home;
    write_settled(home, {titled("A"), titled("B")});
    const std::string expected = snippets_to_json({titled("A"), titled("B")}).dump();
    EXPECT_EQ(snippets_json_text(), expected);
    // From here on a real read would answer "[]", so an answer that still equals the expected text
    // must have come from memory.
    held_shut shut(home.data_dir() / "snippets.json");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(snippets_json_text(), expected) << i;
        EXPECT_EQ(load_snippets(), (std::vector<Snippet>{titled("A"), titled("B")})) << i;
    }
}
#endif

// Each change keeps the modification time as it was, so only the size, the
// file's identity or its change time can give it away.
TEST(snippet_cache, a_change_by_another_program_shows_at_the_next_call) {
    // The functions capture nothing, so they fit a plain function pointer; all they need comes in
    // as arguments.
    struct change {
        const char* what;
        void (*make)(const scratch_home&, const fs::path&);
        std::vector<Snippet> expected;
    };
    const change changes[] = {
        {"same size, written in place",
         [](const scratch_home& home, const fs::path&) {
             // One-letter titles take the place of one-letter titles, so the byte count is that of
             // A and B and the size tells nothing.
             home.write_data("snippets.json", snippets_to_text({titled("X"), titled("Y")}));
         },
         {titled("X"), titled("Y")}},
        {"same size, renamed over it",
         [](const scratch_home& home, const fs::path& file) {
             // The new file is made outside the data folder and then moved over the old name, so
             // the path leads to a different file of the same size.
             home.write(home.root() / "new.json", snippets_to_text({titled("P"), titled("Q")}));
             fs::rename(home.root() / "new.json", file);
         },
         {titled("P"), titled("Q")}},
        {"grown",
         [](const scratch_home& home, const fs::path&) {
             home.write_data("snippets.json", snippets_to_text({titled("A"), titled("B"), titled("C")}));
         },
         {titled("A"), titled("B"), titled("C")}},
        {"made unusable",
         [](const scratch_home& home, const fs::path&) {
             // Valid JSON, but neither element has a content, so the whole list is refused and
             // reads as empty.
             home.write_data("snippets.json", "[{\"title\":\"A\"},{\"title\":\"B\"}]   ");
         },
         {}},
        {"removed", [](const scratch_home&, const fs::path& file) { fs::remove(file); }, {}},
#if !defined(_WIN32)
        {"a FIFO in its place",
         [](const scratch_home&, const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         {}},
#endif
    };
    for (const auto& c : changes) {
        scratch_home home;
        const fs::path file = home.data_dir() / "snippets.json";
        write_settled(home, {titled("A"), titled("B")});
        // Puts the old list into memory. Without this load the next one would be a first read and
        // would show nothing about noticing a change.
        ASSERT_EQ(load_snippets(), (std::vector<Snippet>{titled("A"), titled("B")})) << c.what;
        const file_time before = modified_of(file);
        c.make(home, file);
        // The time noted before the change is put back after it. A removed file has no time to set
        // and the FIFO is not a regular file, so both are skipped.
        if (fs::is_regular_file(file)) set_modified(file, before);
        EXPECT_EQ(load_snippets(), c.expected) << c.what;
        // The text form is asked for after the list and must follow the change too, not keep the
        // JSON of A and B.
        EXPECT_EQ(snippets_json_text(), snippets_to_json(c.expected).dump()) << c.what;
    }
}

// Unlike write_settled, the file here keeps its fresh modification time. A second write could
// follow so closely that the stamp would look the same, so the answer in memory may not be relied
// on yet.
TEST(snippet_cache, a_file_that_may_still_be_changing_is_read_on_every_call) {
    scratch_home home;
    home.write_data("snippets.json", snippets_to_text({titled("A")}));
    EXPECT_EQ(load_snippets(), std::vector<Snippet>{titled("A")});
#if !defined(_WIN32)
    open_watch watch(home.data_dir() / "snippets.json");
    for (int i = 0; i < 3; ++i) {
        // The answer is of no interest here, only whether getting it opened the file.
        snippets_json_text();
        EXPECT_TRUE(watch.opened()) << i;
    }
#else
    held_shut shut(home.data_dir() / "snippets.json");
    // The load above returned A, so "[]" can only mean that the remembered list was passed over
    // for a new read.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(snippets_json_text(), "[]") << i << ": read again, and refused";
#endif
}

// The file has just been written here as well, yet no read is expected: the store made the change
// itself and knows what the file holds.
TEST(snippet_cache, a_save_leaves_the_new_list_ready) {
    scratch_home home;
    write_settled(home, {titled("A")});
    ASSERT_TRUE(save_snippet(titled("B")));
#if !defined(_WIN32)
    {
        // An inotify watch follows the file it was set on, not the name. The delete below may put
        // another file under that name, so this watch ends with its block and a new one is made
        // afterwards.
        open_watch watch(home.data_dir() / "snippets.json");
        EXPECT_EQ(snippets_json_text(), snippets_to_json({titled("A"), titled("B")}).dump());
        EXPECT_FALSE(watch.opened());
    }
    ASSERT_TRUE(delete_snippet("A"));
    open_watch watch(home.data_dir() / "snippets.json");
    EXPECT_EQ(load_snippets(), std::vector<Snippet>{titled("B")});
    EXPECT_EQ(snippets_json_text(), snippets_to_json({titled("B")}).dump());
    EXPECT_FALSE(watch.opened());
#else
    {
        // The block lets go of the file before delete_snippet, which could not get at it while it
        // is held shut.
        held_shut shut(home.data_dir() / "snippets.json");
        EXPECT_EQ(snippets_json_text(), snippets_to_json({titled("A"), titled("B")}).dump());
    }
    ASSERT_TRUE(delete_snippet("A"));
    held_shut shut(home.data_dir() / "snippets.json");
    EXPECT_EQ(load_snippets(), std::vector<Snippet>{titled("B")});
    EXPECT_EQ(snippets_json_text(), snippets_to_json({titled("B")}).dump());
#endif
}

// What a tray item copies: one position of the list as the file holds it now.
TEST(snippet_cache, one_snippet_by_position_follows_the_file) {
    scratch_home home;
    write_settled(home, {titled("A"), titled("B")});
    EXPECT_EQ(load_snippet_at(1), titled("B"));
    EXPECT_EQ(load_snippet_at(2), std::nullopt);
    // The list shrinks from two to one, so position 1, which gave B a moment ago, must now give
    // nothing.
    write_settled(home, {titled("C")});
    EXPECT_EQ(load_snippet_at(0), titled("C"));
    EXPECT_EQ(load_snippet_at(1), std::nullopt);
}

TEST(snippet_cache, follows_the_home_folder) {
    scratch_home first;
    write_settled(first, {titled("first")});
    EXPECT_EQ(load_snippets(), std::vector<Snippet>{titled("first")});
    // The second home takes over while the first still exists with its file, so a list remembered
    // for the first path must not answer for this one, which has no file.
    scratch_home second;
    EXPECT_TRUE(load_snippets().empty());
    EXPECT_EQ(snippets_json_text(), "[]");
}

// The tray reads on the main thread while the page's calls may run on
// another: every answer must be whole.
TEST(snippet_cache, answers_stay_whole_while_another_thread_saves) {
    scratch_home home;
    write_settled(home, {});
    std::atomic<bool> done = false;
    std::atomic<int> broken = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                // With exceptions turned off, torn text gives a discarded value, which is not an
                // array and is counted. A throw inside the thread would end the whole program.
                const auto answer = Json::parse(snippets_json_text(), nullptr, false);
                if (!answer.is_array()) ++broken;
                // The writer saves 40 snippets in all, so a longer list could only come from a
                // mixed-up answer.
                if (load_snippets().size() > 40) ++broken;
            }
        });
    }
    for (int i = 0; i < 40; ++i) {
        const auto saved = save_snippet(titled(std::to_string(i)));
        EXPECT_TRUE(saved) << i << ": " << (saved ? std::string() : saved.error());
        // Leaves the loop rather than the test: the readers must still be told to stop and be
        // joined, as destroying a running std::thread ends the program.
        if (!saved) break;
    }
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(load_snippets().size(), 40u);
}

} // namespace
} // namespace kavri
