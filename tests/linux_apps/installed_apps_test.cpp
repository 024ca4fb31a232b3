// The installed applications of a fixture desktop: a system folder and a
// user folder of desktop entries, in a Japanese session of a desktop named
// KavriTest. GIO reads XDG_DATA_DIRS and the language once, so this program
// sets them up before anything else runs.
#include "desktop_test_support.h"
#include "platform/event_loop.h"
#include "platform/installed_apps.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace kavri::platform {
namespace {

// Tests how installed applications are listed and launched, against a small desktop built on disk.
// The program entry makes a temporary folder, points the environment at it and writes the desktop
// entries before the desktop is initialised. Each test then starts the listing and runs the main
// loop until a list with a high enough version arrives. The tests share this folder and the
// process-wide list, and some add or delete files in it, so their order matters.
fs::path scratch;

fs::path system_apps() { return scratch / "system/applications"; }
fs::path user_apps() { return scratch / "home/.local/share/applications"; }

void write_entry(const fs::path& folder, const std::string& id, const std::string& body) {
    fs::create_directories(folder);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename gives it its final name.
    std::ofstream(folder / (id + ".part")) << body;
    // Whole files only: the folder is watched while the test writes.
    fs::rename(folder / (id + ".part"), folder / id);
}

// `more` is appended as it stands, so each key in it needs its own newline. The program is `true`,
// which exists, so an entry made here is not left out for want of its program.
std::string app_entry(const std::string& name, const std::string& more = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + more;
}

void write_fixture() {
    // Each text exists with and without a [ja] form, so the test can tell the shown name from the
    // other forms. The command starts with `env` and an assignment, with the real program name
    // behind them.
    write_entry(system_apps(), "kavri-editor.desktop",
                "[Desktop Entry]\nType=Application\nName=Text Editor\nName[ja]=テキストエディター\n"
                "GenericName=Editor\nGenericName[ja]=エディター\nKeywords=notepad;plain;\nKeywords[ja]=メモ帳;\n"
                "Exec=env LANG=C kavri-fixture-edit %F\n");
    write_entry(system_apps(), "kavri-nodisplay.desktop", app_entry("NoDisplay app", "NoDisplay=true\n"));
    write_entry(system_apps(), "kavri-elsewhere.desktop", app_entry("Elsewhere app", "OnlyShowIn=OtherDesk;\n"));
    write_entry(system_apps(), "kavri-notshown.desktop", app_entry("NotShown app", "NotShowIn=KavriTest;\n"));
    // Exec names a program that exists, so only the missing TryExec program can keep this entry
    // out.
    write_entry(system_apps(), "kavri-tryexec.desktop",
                app_entry("TryExec app", "TryExec=/nonexistent/kavri-program\n"));
    // The same id in both folders: the user's file takes precedence, and its Hidden=true counts as
    // deleted, so the system entry must not show through.
    write_entry(system_apps(), "kavri-hidden-by-user.desktop", app_entry("Hidden by user"));
    write_entry(user_apps(), "kavri-hidden-by-user.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
    write_entry(system_apps(), "kavri-no-name.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    write_entry(system_apps(), "kavri-no-exec.desktop", "[Desktop Entry]\nType=Application\nName=No exec\n");
    write_entry(system_apps(), "kavri-garbage.desktop", "\x01\x02 not an ini file [[[\n=\n");
    write_entry(system_apps(), "kavri-missing-program.desktop",
                "[Desktop Entry]\nType=Application\nName=Missing program\nExec=/nonexistent/kavri-gone %U\n");
    // A program that goes away after the entry was listed.
    const fs::path broken = scratch / "broken-program";
    std::ofstream(broken) << "#!/bin/sh\n";
    // A newly written file has no execute bit. Without one the program would not count as present
    // and the entry would not be listed in the first place.
    fs::permissions(broken, fs::perms::owner_all);
    write_entry(system_apps(), "kavri-broken.desktop",
                "[Desktop Entry]\nType=Application\nName=Broken program\nExec=" + broken.string() + " %U\n");
    // The counterpart of the broken program: here the desktop file itself is deleted later, while
    // its program stays.
    write_entry(system_apps(), "kavri-removed.desktop", app_entry("Removed while listed"));
}

// The result points into the list's own applications, so the caller must keep that list alive
// while using it. Null means the id is not listed.
const InstalledApp* find_app(const InstalledAppList& list, const std::string& id) {
    const auto found = std::ranges::find(*list.apps, id, &InstalledApp::id);
    return found == list.apps->end() ? nullptr : &*found;
}

// The first listing runs once per program; every test waits for it.
InstalledAppList listed_after(std::uint32_t version) {
    // The comparison is strict: 0 waits for the first list, and the version of a list in hand
    // waits for a newer one. On a timeout the failure is recorded, but the current list is still
    // returned.
    EXPECT_TRUE(testing::pump_until([&] { return installed_apps().version > version; }, 30s))
        << "no list after version " << version;
    return installed_apps();
}

InstalledAppList first_list() {
    start_installed_apps_listing();
    return listed_after(0);
}

// As the program asks: from a worker thread, while the main loop runs.
std::expected<void, std::string> launch_from_worker(const std::string& id) {
    auto launched = std::async(std::launch::async, [id] { return launch_installed_app(id); });
    // A wait of 0s only polls, so the main loop keeps its turns while the worker runs; get() alone
    // would block this thread.
    EXPECT_TRUE(testing::pump_until([&] { return launched.wait_for(0s) == std::future_status::ready; }, 30s));
    return launched.get();
}

// Matches whole elements, not parts: "Editor" is not found merely because "Text Editor" is there.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::ranges::find(texts, text) != texts.end();
}

TEST(installed_apps, the_entries_a_desktop_shows_and_no_others) {
    const InstalledAppList list = first_list();
    const struct {
        const char* id;
        bool listed;
    } cases[] = {
        {"kavri-editor.desktop", true},           {"kavri-broken.desktop", true},
        {"kavri-missing-program.desktop", false}, {"kavri-nodisplay.desktop", false},
        {"kavri-elsewhere.desktop", false},       {"kavri-notshown.desktop", false},
        {"kavri-tryexec.desktop", false},         {"kavri-hidden-by-user.desktop", false},
        {"kavri-no-name.desktop", false},         {"kavri-no-exec.desktop", false},
        {"kavri-garbage.desktop", false},
    };
    for (const auto& c : cases) EXPECT_EQ(find_app(list, c.id) != nullptr, c.listed) << c.id;
    // find_app stops at the first match, so a duplicate would only show in a count.
    EXPECT_EQ(std::ranges::count(*list.apps, std::string("kavri-editor.desktop"), &InstalledApp::id), 1);
}

TEST(installed_apps, the_japanese_name_is_shown_and_every_other_form_is_matched) {
    const InstalledAppList list = first_list();
    const InstalledApp* editor = find_app(list, "kavri-editor.desktop");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name, "テキストエディター");
    for (const char* text :
         {"Text Editor", "エディター", "Editor", "メモ帳", "notepad", "plain", "kavri-fixture-edit"})
        EXPECT_TRUE(contains(editor->texts, text)) << text;
    EXPECT_FALSE(contains(editor->texts, "env")) << "a wrapper is no program name";
}

TEST(installed_apps, an_entry_added_while_running_is_listed_without_a_restart) {
    const InstalledAppList before = first_list();
    // Without this check, finding the entry later would not prove that the write below caused it.
    ASSERT_EQ(find_app(before, "kavri-added.desktop"), nullptr);
    write_entry(user_apps(), "kavri-added.desktop", app_entry("Added later"));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    InstalledAppList now = before;
    // A newer list may still lack the entry, so each version is checked in turn. The deadline is
    // only looked at between waits, and one wait can itself take 30s.
    while (find_app(now, "kavri-added.desktop") == nullptr && std::chrono::steady_clock::now() < deadline)
        now = listed_after(now.version);
    ASSERT_NE(find_app(now, "kavri-added.desktop"), nullptr);
    EXPECT_NE(find_app(now, "kavri-editor.desktop"), nullptr);
}

TEST(installed_apps, a_launch_gets_a_startup_id_the_users_environment_and_no_file_arguments) {
    const fs::path record = scratch / "launched.txt";
    const fs::path script = scratch / "record-launch";
    // Prints the argument count, then each argument after a bar. The startup id differs between
    // launches, so only "set" is printed when it is not empty.
    testing::write_recording_script(script, record,
                                    "printf 'args=%s' \"$#\"; printf '|%s' \"$@\"; printf '\\n';"
                                    " printf 'startup_id=%s\\n' \"${DESKTOP_STARTUP_ID:+set}\";");
    InstalledAppList list = first_list();
    // Field codes with no file to give expand to nothing.
    write_entry(user_apps(), "kavri-recorder.desktop",
                "[Desktop Entry]\nType=Application\nName=Recorder\nStartupNotify=true\nExec=" + script.string() +
                    " %f --flag %U\n");
    while (find_app(list, "kavri-recorder.desktop") == nullptr) list = listed_after(list.version);

    const auto launched = launch_from_worker("kavri-recorder.desktop");
    ASSERT_TRUE(launched) << launched.error();
    // A successful launch does not mean the script has finished. The record gets its name by a
    // move at the end, so once it exists it is complete.
    ASSERT_TRUE(testing::pump_until([&] { return fs::exists(record); }, 30s)) << "the program did not run";

    std::ostringstream seen;
    seen << std::ifstream(record).rdbuf();
    // %f and %U vanish and leave one argument, hence "args=1|--flag". The last part is computed
    // from the environment this process started with, so later changes to those variables must not
    // reach the script.
    EXPECT_EQ(seen.str(), "args=1|--flag\nstartup_id=set\n" + testing::launcher_only_variables_as_started());
}

TEST(installed_apps, a_program_that_cannot_start_answers_with_its_error) {
    // The list must exist before the files go, so that both entries were listed when their files
    // disappeared. This test stays last, as the first one expects kavri-broken.desktop to be
    // listed.
    first_list();
    fs::remove(system_apps() / "kavri-removed.desktop");
    fs::remove(scratch / "broken-program");
    const struct {
        const char* id;
        const char* words;
    } cases[] = {
        {"kavri-broken.desktop", "kavri-broken.desktop"},
        {"kavri-removed.desktop", "kavri-removed.desktop"},
        {"kavri-nodisplay.desktop", "no such application"}, // not listed, so not started
        {"nothing-like-it.desktop", "no such application"},
    };
    for (const auto& c : cases) {
        const auto launched = launch_from_worker(c.id);
        // Must stop the test here, since error() may only be read when there is no value.
        ASSERT_FALSE(launched) << c.id;
        EXPECT_NE(launched.error().find(c.words), std::string::npos) << c.id << ": " << launched.error();
    }
}

} // namespace
} // namespace kavri::platform

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kavri-installed-apps-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    kavri::platform::scratch = pattern;
    const fs::path home = kavri::platform::scratch / "home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    // Must agree with user_apps(), as applications are looked up in an "applications" folder below
    // this one; XDG_DATA_DIRS and system_apps() pair up the same way.
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (kavri::platform::scratch / "system").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "KavriTest", 1);
    setenv("LANG", "ja_JP.UTF-8", 1);
    // These three override LANG for the language of messages, so a value inherited from the caller
    // could select names other than the Japanese ones.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    kavri::platform::write_fixture();
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    // Kept in a variable so that the folder can be removed before the result is returned.
    const int result = RUN_ALL_TESTS();
    fs::remove_all(kavri::platform::scratch);
    return result;
}
