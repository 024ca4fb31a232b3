/*
 * Checks how commands, texts and store items become entries of the application list. Program
 * names, distinct texts and store apps are checked as functions of their arguments alone. The
 * published list is state shared by the whole process, so its test measures versions against the
 * one it finds at the start.
 */
#include "core/installed_app.h"

#include <gtest/gtest.h>

#include <thread>

namespace kavri {
namespace {

TEST(installed_app, the_program_name_is_the_first_exec_word_past_any_wrapper) {
    const struct {
        const char* exec;
        const char* program;
    } cases[] = {
        {"gnome-text-editor %U", "gnome-text-editor"},
        {"/usr/bin/firefox-esr %u", "firefox-esr"},
        {"\"/opt/My App/bin/my app\" --new-window %F", "my app"},
        {"env GDK_BACKEND=x11 LANG=C /usr/bin/gimp-2.10 %U", "gimp-2.10"},
        {"sh -c \"exec xterm -e top\"", "xterm"},
        {"flatpak run --branch=stable --command=maps org.gnome.Maps @@u %U @@", "Maps"},
        {"python3 /usr/share/meld/meld %F", "meld"},
        {"pkexec /usr/sbin/synaptic", "synaptic"},
        {"wine \"C:\\\\Program Files\\\\notepad++.exe\"", "notepad++.exe"},
        {"%U", ""},
        {"env", ""},
        {"", ""},
    };
    // The "env" case skips the wrapper and two assignments, then drops the directory, leaving
    // "gimp-2.10". The flatpak case takes "Maps" from the application id, not "maps" from
    // --command.
    for (const auto& c : cases) EXPECT_EQ(program_name_from_exec(c.exec), c.program) << c.exec;
}

TEST(installed_app, other_texts_leave_out_the_name_blanks_and_repeats) {
    // "files" stays because the comparison with the name "Files" minds letter case; the rest keep
    // the order of their first appearance.
    EXPECT_EQ(distinct_texts("Files", {"Files", "", "nautilus", "File Manager", "nautilus", "files"}),
              (std::vector<std::string>{"nautilus", "File Manager", "files"}));
}

TEST(installed_app, every_published_list_has_a_new_version_seen_from_any_thread) {
    const auto before = installed_apps();
    publish_installed_apps({InstalledApp{.id = "a.desktop", .name = "A", .texts = {}, .icon = {}}});
    InstalledAppList seen;
    // join() finishes the write to seen before the checks below read it.
    std::thread([&] { seen = installed_apps(); }).join();
    EXPECT_EQ(seen.version, before.version + 1);
    ASSERT_EQ(seen.apps->size(), 1u);
    EXPECT_EQ(seen.apps->front().id, "a.desktop");
    // A list taken before stays as it was.
    publish_installed_apps({});
    EXPECT_EQ(seen.apps->size(), 1u);
    EXPECT_TRUE(installed_apps().apps->empty());
}

TEST(installed_app, store_apps_join_the_shortcuts_once_and_only_when_packaged) {
    const std::vector<std::string> shortcuts{"", "Contoso.Mail_8wekyb3d8bbwe!App", "Fabrikam.Editor"};
    const std::vector<AppsFolderItem> items{
        {"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", "電卓"},  // a Store app: kept
        {"contoso.mail_8wekyb3d8bbwe!app", "Mail"},                // its shortcut lists it (any case)
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe", "Notepad"}, // a desktop program
        {"Fabrikam.Editor", "Editor"},                               // no "!": not packaged
        {"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", "電卓"},  // listed twice by the shell
        {"!App", "No family"},
        {"Family!", "No application"},
        {"Microsoft.Paint_8wekyb3d8bbwe!App", ""}, // nothing to show
    };
    // "Fabrikam.Editor" would fail on two counts, being among the shortcuts and lacking "!". The
    // calculator comes twice and must be added once.
    const auto kept = store_apps_to_add(items, shortcuts);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].app_id, "Microsoft.WindowsCalculator_8wekyb3d8bbwe!App");
    EXPECT_EQ(kept[0].name, "電卓");
}

} // namespace
} // namespace kavri
