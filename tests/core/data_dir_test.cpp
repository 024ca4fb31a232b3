/*
 * Checks how the data folder is found from HOME and USERPROFILE, and when it is made, closed to
 * others or refused. Every test starts with a scratch_home and then sets the variables it needs,
 * so the lookups that follow must read the environment as it stands at that moment. The path
 * functions are expected to create nothing, while create_data_folder makes the folder or returns
 * the reason for a refusal as text. Where spelling matters, paths are compared as UTF-8 text, so a
 * name changed on the way in or out is noticed.
 */
#include "core/data_dir.h"
#include "core/snippets.h"

#include "platform/files/utf8_path.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using testing::separator;
using testing::set_variable;

TEST(data_dir, home_folder_takes_home_then_userprofile) {
    scratch_home home;
    // In the first two fields no value unsets the variable, which is a different case from an
    // empty string; in expected it means that no home folder is found.
    struct example {
        std::optional<std::string> home;
        std::optional<std::string> userprofile;
        std::optional<std::string> expected;
    };
    // "\xED\xA0\x80" is an unpaired surrogate: ill-formed as UTF-8 bytes,
    // and on Windows, where values are UTF-16, the one way to be no Unicode.
    const example examples[] = {
        {"/h/one", "/h/two", "/h/one"},             // HOME wins when usable
        {std::nullopt, "/h/two", "/h/two"},
        {"", "/h/two", "/h/two"},                   // empty counts as unset
        {"/h/\xE6\x97\xA5", std::nullopt, "/h/\xE6\x97\xA5"},
        {std::nullopt, "/h/\xE6\x97\xA5", "/h/\xE6\x97\xA5"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
        {"relative/home", "/h/two", "/h/two"},      // not from the root: as unset
        {".", std::nullopt, std::nullopt},
        {"~/h", "h", std::nullopt},
        {"/h/\xED\xA0\x80", "/h/two", "/h/two"},
        {"/h/\xED\xA0\x80", "/h/x\xED\xBF\xBF", std::nullopt},
#if !defined(_WIN32)
        {"/h/\xFF", "/h/two", "/h/two"},            // not valid UTF-8
        {"/h/\xC3", "/h/\xFF", std::nullopt},
#endif
    };
    for (const auto& e : examples) {
        set_variable("HOME", e.home);
        set_variable("USERPROFILE", e.userprofile);
        const auto folder = home_folder();
        // Both sides must agree on having a value first: the next check looks at folder alone, and
        // reading *e.expected from an empty optional would be undefined.
        ASSERT_EQ(folder.has_value(), e.expected.has_value()) << e.home.value_or("(unset)");
        if (folder) {
            EXPECT_EQ(utf8_from_path(*folder), *e.expected);
        }
    }
}

#if !defined(_WIN32)
// Whoever can change the data folder can change the snippets this user
// pastes: a link (to anywhere) and another user's folder are refused, and
// a folder open to others is closed to them.
TEST(data_dir, a_data_folder_that_is_a_link_or_another_users_is_refused_and_an_open_one_closed) {
    scratch_home home;
    const fs::path folder = home.data_dir();
    const fs::path elsewhere = home.root() / "elsewhere";
    fs::create_directory(elsewhere);
    // This works only while nothing exists at the data folder's path, so it comes before any call
    // that could make the folder.
    fs::create_directory_symlink(elsewhere, folder);
    auto refused = create_data_folder();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "The data folder cannot be used: " + folder.string() + " is a link, not a folder of its own");
    // A save is tried too, since one that skipped the folder check would put its file into
    // elsewhere.
    EXPECT_FALSE(save_snippet(Snippet{"t", "c", std::nullopt}));
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written through the link";
    // Removes the link and not its target, which frees the name for the real folder below.
    fs::remove(folder);

    fs::create_directory(folder);
    // An ordinary user's chown fails and leaves the folder theirs, so the refusal below can be set
    // up only as root.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534) == 0, ::geteuid() == 0) << "only root can give it away";
    if (::geteuid() == 0) {
        refused = create_data_folder();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(),
                  "The data folder cannot be used: " + folder.string() + " belongs to another user (uid 65534)");
        // The folder is taken back, or the loop below would be refused because of the owner before
        // any mode is looked at.
        ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), ::getegid()), 0);
    }

    for (const mode_t mode : {0755u, 0770u, 0701u, 0700u}) {
        ::chmod(folder.c_str(), mode);
        EXPECT_TRUE(create_data_folder()) << std::oct << mode;
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // st_mode also carries the file type, so the mask is needed before comparing. 0770 must
        // lose the group's bits, 0701 the one bit for others, and 0700 must stay as it is.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << std::oct << mode;
    }
}
#endif

TEST(data_dir, paths_create_nothing_and_the_folder_is_made_with_missing_parents_but_not_the_file) {
    scratch_home home;
    // Two levels are missing above .kavri, so making the folder has to make its parents as well.
    const fs::path nested = home.root() / "deeper" / "home";
    set_variable("HOME", utf8_from_path(nested));
    const auto path = settings_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, nested / ".kavri" / "settings.json");
    EXPECT_EQ(snippets_path(), nested / ".kavri" / "snippets.json");
    EXPECT_EQ(data_folder(), nested / ".kavri");
    // Looking at the topmost missing folder is enough: nothing could have been made below it
    // without it.
    EXPECT_FALSE(fs::exists(home.root() / "deeper"));

    ASSERT_TRUE(create_data_folder());
    EXPECT_TRUE(fs::is_directory(nested / ".kavri"));
    EXPECT_FALSE(fs::exists(*path));
    EXPECT_TRUE(create_data_folder()) << "an existing folder is fine";
}

// The narrow-string path constructor would read these in the code page on
// Windows; the data folder must come out exactly as HOME spells it.
TEST(data_dir, a_home_with_japanese_and_emoji_letters_is_kept_exactly) {
    scratch_home home;
    const std::string name = "\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC \xF0\x9F\x98\x80"; // ユーザー 😀
    set_variable("HOME", utf8_from_path(home.root()) + separator + name);
    ASSERT_TRUE(create_data_folder());
    EXPECT_EQ(utf8_from_path(*snippets_path()),
              utf8_from_path(home.root()) + separator + name + separator + ".kavri" + separator + "snippets.json");
    // Finds the folder by its name on disk, where the check above compares only the text of the
    // path.
    EXPECT_TRUE(fs::is_directory(home.root() / path_from_utf8(name) / ".kavri"));
}

TEST(data_dir, home_with_a_trailing_separator_is_joined_without_doubling_it) {
    scratch_home home;
    // Windows takes either slash as a separator.
    for (const std::string& trailing : {std::string("/"), separator}) {
        set_variable("HOME", utf8_from_path(home.root()) + trailing);
        const auto path = snippets_path();
        ASSERT_TRUE(path);
        // Where the separator is a slash, HOME as /h/one/ must give /h/one/.kavri/snippets.json:
        // the trailing character stays as it was written and no second one follows.
        EXPECT_EQ(utf8_from_path(*path),
                  utf8_from_path(home.root()) + trailing + ".kavri" + separator + "snippets.json");
    }
}

TEST(data_dir, a_data_directory_that_cannot_be_made_still_gives_the_path) {
    scratch_home home;
    // No folder can be made below a plain file, yet the path is only joined from names and so is
    // still given.
    const fs::path file_as_home = home.root() / "plain-file";
    home.write(file_as_home, "x");
    set_variable("HOME", utf8_from_path(file_as_home));
    EXPECT_EQ(settings_path(), file_as_home / ".kavri" / "settings.json");
    EXPECT_EQ(scratch_home::read(file_as_home), "x");
}

TEST(data_dir, undetermined_home_gives_no_path_and_creates_nothing) {
    scratch_home home;
    // USERPROFILE is the next choice once HOME is unset, so the result also depends on it holding
    // no usable folder.
    set_variable("HOME", std::nullopt);
    EXPECT_FALSE(settings_path());
    EXPECT_FALSE(snippets_path());
    EXPECT_FALSE(fs::exists(home.data_dir()));
}

} // namespace
} // namespace kavri
