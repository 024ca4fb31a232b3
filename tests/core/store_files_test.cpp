// The settings and the snippet stores keep their files in one way: each case
// runs on both stores and on every way a store changes its file.
#include "core/app_settings.h"
#include "core/snippets.h"
#include "platform/files/file_io.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <functional>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::make_read_only;
using testing::os_error_text;
using testing::scratch_home;
using testing::set_variable;
using namespace std::string_literals;

using change = std::function<std::expected<void, std::string>()>;

// Describes one store as data, so a test can loop over both without knowing their types: a text
// the store accepts, the calls that change its file, and two questions to ask about the result.
struct store {
    const char* file;
    std::string usable_text;
    std::vector<change> changes; // the first one adds what holds_the_first_change looks for
    std::function<bool()> reads_as_nothing;
    std::function<bool()> holds_the_first_change;
};

// The same snippet is saved, looked for and written as usable text, and its title is the one the
// delete names, so these have to change together.
Snippet snippet_new() { return Snippet{"new", "text", std::nullopt}; }

// The functions capture nothing and act on whatever home is set when they run. That is why the
// tests can build this list before they make a scratch_home.
std::vector<store> stores() {
    return {
        {"settings.json",
         settings_to_text(AppSettings{"Ctrl+Alt+K", "blue", "serif", {"/a"}, "dark", true, 0}),
         {[]() -> std::expected<void, std::string> {
             SettingsUpdate update;
             update.shortcut = "Alt+J";
             update.theme_color = "zinc";
             const auto saved = save_settings(update);
             // Only the error is passed on, to fit the type change, which has no value on success.
             if (!saved) return std::unexpected(saved.error());
             return {};
         }},
         [] { return load_settings() == default_settings(); },
         [] { return load_settings().shortcut == "Alt+J"; }},
        {"snippets.json",
         snippets_to_text({snippet_new()}),
         {[] { return save_snippet(snippet_new()); }, [] { return delete_snippet("new"); }},
         [] { return load_snippets().empty(); },
         [] { return load_snippets() == std::vector<Snippet>{snippet_new()}; }},
    };
}

TEST(store_files, without_a_home_nothing_is_read_and_every_change_fails_and_writes_nothing) {
    for (const auto& s : stores()) {
        scratch_home home;
        // Unset after scratch_home is made, so home.data_dir() still names the folder that must
        // not appear.
        set_variable("HOME", std::nullopt);
        EXPECT_TRUE(s.reads_as_nothing()) << s.file;
        for (const auto& change : s.changes)
            EXPECT_EQ(change(), std::unexpected("Failed to get config path"s)) << s.file;
        EXPECT_FALSE(fs::exists(home.data_dir())) << s.file;
    }
}

// A usable file and an unusable one alike: an unusable file that cannot be
// replaced is not kept aside either.
TEST(store_files, a_read_only_file_fails_every_change_and_is_neither_kept_nor_replaced) {
    // Built per platform, because Windows words and numbers the same refusal differently.
    const std::string denied =
        os_error_text("Permission denied (os error 13)", testing::windows_error::access_denied);
    for (const auto& s : stores()) {
        for (const std::string& text : {s.usable_text, "not json"s}) {
            scratch_home home;
            home.write_data(s.file, text);
            make_read_only(home.data_dir() / s.file);
            // All changes run on the same file one after the other, and each must fail with the
            // same error; the checks below then cover them together.
            for (const auto& change : s.changes) EXPECT_EQ(change(), std::unexpected(denied)) << s.file << text;
            EXPECT_EQ(home.read_data(s.file), text) << s.file;
            // A single name also rules out a leftover temporary file.
            EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{s.file}) << s.file << text;
        }
    }
}

// A FIFO once held start-up forever and a link to /dev/zero took all memory;
// the tray reads snippets.json at start-up too.
TEST(store_files, a_fifo_a_device_a_folder_or_a_huge_file_reads_as_nothing_and_is_kept_aside_by_a_change) {
#if defined(_WIN32) // no FIFOs, and links to devices take a privilege
    const char* const kinds[] = {"folder", "huge"};
#else
    const char* const kinds[] = {"fifo", "device", "folder", "huge"};
#endif
    for (const auto& s : stores()) {
        for (const char* kind : kinds) {
            scratch_home home;
            const fs::path file = home.data_dir() / s.file;
            // Neither mkfifo nor create_symlink makes missing parent folders.
            fs::create_directories(home.data_dir());
            // The s suffix makes this a std::string comparison; without it two pointers would be
            // compared.
            if (kind == "folder"s) {
                // Something inside the folder lets the end of the test show that it was moved
                // whole and not emptied.
                home.write(file / "inside", "data");
#if !defined(_WIN32)
            } else if (kind == "fifo"s) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } else if (kind == "device"s) {
                fs::create_symlink("/dev/zero", file);
#endif
            } else {
                home.write_data(s.file, "{");
                // One byte past the limit, the smallest size that must be refused.
                fs::resize_file(file, data_file_size_limit + 1); // sparse: takes no room on disk
            }

            EXPECT_TRUE(s.reads_as_nothing()) << s.file << kind;
            // Only the first change runs, since a second would find the file already replaced by a
            // usable one.
            ASSERT_TRUE(s.changes.front()()) << s.file << kind;
            EXPECT_TRUE(s.holds_the_first_change()) << s.file << kind;
            const auto names = home.data_dir_names();
            ASSERT_EQ(names.size(), 2u) << s.file << kind;
            // Relies on the names coming in order, with the store's own file first and the longer
            // kept name after it.
            const fs::path kept = home.data_dir() / names[1];
            // symlink_status does not follow links. A plain status would look through the kept
            // link and report the device /dev/zero instead.
            EXPECT_EQ(fs::symlink_status(kept).type(), kind == "fifo"s     ? fs::file_type::fifo
                                                       : kind == "device"s ? fs::file_type::symlink
                                                       : kind == "folder"s ? fs::file_type::directory
                                                                           : fs::file_type::regular)
                << s.file << kind << ": the thing itself is what is kept";
            if (kind == "folder"s) {
                EXPECT_EQ(scratch_home::read(kept / "inside"), "data") << s.file;
            }
        }
    }
}

#if !defined(_WIN32)
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type and leaves the permission bits together with setuid, setgid and
    // sticky.
    return info.st_mode & 07777;
}

TEST(store_files, a_new_folder_file_and_lock_are_private_an_open_folder_is_closed_and_a_file_keeps_its_mode) {
    for (const auto& s : stores()) {
        scratch_home home;
        const fs::path file = home.data_dir() / s.file;
        // Nothing exists yet, so this one change has to create the folder, the file and the lock
        // whose modes are checked next.
        ASSERT_TRUE(s.changes.front()()) << s.file;
        EXPECT_EQ(mode_of(home.data_dir()), 0700u) << s.file;
        EXPECT_EQ(mode_of(file), 0600u) << s.file;
        EXPECT_EQ(mode_of(home.data_dir() / ("."s + s.file + ".lock")), 0600u) << s.file;

        ::chmod(file.c_str(), 0644);
        ::chmod(home.data_dir().c_str(), 0750);
        // The last change is the delete for snippets and the same save again for settings. It must
        // leave the 0644 given to the file alone but take the folder from 0750 back to 0700.
        ASSERT_TRUE(s.changes.back()()) << s.file;
        EXPECT_EQ(mode_of(file), 0644u) << s.file;
        EXPECT_EQ(mode_of(home.data_dir()), 0700u) << s.file;
    }
}
#endif

} // namespace
} // namespace kavri
