/*
 * Checks where the autostart entry is placed, how the program's path is written into it, and what
 * switching it on and off leaves on disk. The cases that depend on the environment first make a
 * scratch home and then point XDG_CONFIG_HOME at the value they need, so the folder has to be
 * worked out afresh at each call. What was written is read back from the file, and the returned
 * message is checked separately.
 */
#include "platform/linux/autostart_entry_linux.h"

#include "core/product.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::saved_variable;
using testing::scratch_home;
using testing::set_variable;

TEST(autostart, folder_follows_xdg_config_home_when_absolute) {
    scratch_home home;
    saved_variable config("XDG_CONFIG_HOME");
#if defined(_WIN32)
    const std::string elsewhere = "C:/elsewhere/config"; // absolute there only with a drive
#else
    const std::string elsewhere = "/elsewhere/config";
#endif
    set_variable("XDG_CONFIG_HOME", elsewhere);
    EXPECT_EQ(autostart_folder(), path_from_utf8(elsewhere) / "autostart");
    // A relative or an empty value counts as no value at all, and the folder falls back to .config
    // under the home.
    for (const char* ignored : {"relative/config", ""}) {
        set_variable("XDG_CONFIG_HOME", std::string(ignored));
        EXPECT_EQ(autostart_folder(), home.root() / ".config/autostart") << ignored;
    }
    set_variable("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(autostart_folder(), home.root() / ".config/autostart");
}

TEST(autostart, exec_argument_is_quoted_only_where_needed) {
    // Two layers of escaping add up in Exec: the quoting of the argument, then the escaping of the
    // string value. One backslash in the path becomes two inside the quotes and four in the file;
    // the C++ literals here double each once more. A percent sign is doubled but does not call for
    // quotes.
    const std::pair<std::string_view, std::string_view> examples[] = {
        {"/usr/bin/kavri", "/usr/bin/kavri"},
        {"/opt/my apps/kavri", "\"/opt/my apps/kavri\""},
        {"/opt/$HOME/kavri", "\"/opt/\\\\$HOME/kavri\""},         // \$ inside quotes, \ doubled as a string
        {"/opt/a\"b/kavri", "\"/opt/a\\\\\"b/kavri\""},
        {"/opt/100%/kavri", "/opt/100%%/kavri"},                     // not a field code
        {"/opt/back\\slash/kavri", "\"/opt/back\\\\\\\\slash/kavri\""},
    };
    for (const auto& [path, expected] : examples) EXPECT_EQ(desktop_exec_argument(path), expected) << path;
}

TEST(autostart, on_writes_the_entry_off_removes_it_and_says_so) {
    scratch_home home;
    saved_variable config("XDG_CONFIG_HOME");
    set_variable("XDG_CONFIG_HOME", utf8_from_path(home.root() / "cfg"));
    const fs::path entry = home.root() / "cfg" / "autostart" / (std::string(application_id) + ".desktop");

    const auto on = set_autostart(true, "/opt/kavri/bin/kavri");
    ASSERT_TRUE(on) << on.error();
    EXPECT_NE(on->find(utf8_from_path(entry)), std::string::npos);
    const auto text = scratch_home::read(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    // The newlines on both sides pin a whole line, so this cannot match inside the TryExec line or
    // accept a longer path.
    EXPECT_NE(text.find("\nExec=/opt/kavri/bin/kavri\n"), std::string::npos);
    EXPECT_NE(text.find("\nTryExec=/opt/kavri/bin/kavri\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);

    const auto off = set_autostart(false, "/opt/kavri/bin/kavri");
    ASSERT_TRUE(off) << off.error();
    EXPECT_NE(off->find("removed"), std::string::npos);
    EXPECT_FALSE(fs::exists(entry));
    // Switching off twice is a success with a message of its own, not an error about a file that
    // is not there.
    const auto again = set_autostart(false, "/opt/kavri/bin/kavri");
    ASSERT_TRUE(again);
    EXPECT_NE(again->find("already off"), std::string::npos);

    // TryExec names the file as it is: unquoted, only the string escapes.
    ASSERT_TRUE(set_autostart(true, "/opt/my apps/back\\slash/kavri"));
    // One backslash in the path is two in the file here, against four in Exec, and the space
    // brings no quotes.
    EXPECT_NE(scratch_home::read(entry).find("\nTryExec=/opt/my apps/back\\\\slash/kavri\n"), std::string::npos);
}

TEST(autostart, a_folder_that_cannot_be_made_fails_with_the_path_and_the_reason) {
    scratch_home home;
    saved_variable config("XDG_CONFIG_HOME");
    // A file where the configuration folder should be: refused even for root.
    home.write(home.root() / "cfg", "not a folder");
    set_variable("XDG_CONFIG_HOME", utf8_from_path(home.root() / "cfg"));
    const auto on = set_autostart(true, "/usr/bin/kavri");
    ASSERT_FALSE(on);
    // The path named is the autostart folder that could not be made, not the file cfg that stands
    // in its way.
    EXPECT_NE(on.error().find(utf8_from_path(home.root() / "cfg" / "autostart")), std::string::npos) << on.error();
    EXPECT_NE(on.error().find("Not a directory"), std::string::npos) << on.error();
}

} // namespace
} // namespace kavri
