// The hotkey, the tray and the commands as the program wires them, on the
// null desktop: what each did is read off the backend's state, and a
// refusal staged there shows whether the failure is logged.
#include "app/launcher_actions.h"

#include "app/host_commands.h"
#include "core/app_settings.h"
#include "core/data_dir.h"
#include "platform/event_loop.h"
#include "platform/hotkey.h"
#include "platform/installed_apps.h"
#include "platform/launcher_window.h"
#include "platform/null/desktop_state_null.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kavri {
namespace {

using platform::null_desktop;

// Each test starts from a reset null desktop with a home and command table of its own. Actions go
// in through `command`, a tray item or a simulated key press, and the results are read from
// `null_desktop()`, whose fields also stage refusals. Settings and snippets are real files under
// `home`, so a test can change them without the program taking part.
class null_launcher : public ::testing::Test {
protected:
    void SetUp() override {
        // The desktop state is shared by the whole process, so a refusal or hotkey left by the
        // previous test has to go before anything is wired.
        platform::reset_null_desktop();
        // The same wiring the hotkey tests rely on: the time of the key event is handed on to the
        // toggle. The window's bridge handler below ignores its messages, because commands are
        // dispatched straight to the table.
        platform::init_hotkeys([](platform::UserEventTime time) { toggle_launcher_window(time); });
        ASSERT_TRUE(platform::create_launcher_window([](std::string, platform::BridgeReply) {}));
    }

    // Skips the page bridge and runs the command in the table, so a failure comes back as the
    // result's error and not as a reply.
    CommandResult command(const char* name, const std::string& args) {
        return dispatch(table, name, Json::parse(args));
    }

    // Reads the labels of the snippet submenu. A menu must be installed already, as the pointer is
    // dereferenced unchecked.
    static std::vector<std::string> snippet_labels() {
        std::vector<std::string> labels;
        const auto& menu = *null_desktop().tray_menu;
        // Three entries mean open, submenu, quit, with the submenu in the middle. With no snippets
        // there are two, and the result is empty.
        if (menu.size() == 3)
            for (const auto& item : menu[1].children) labels.push_back(item.label);
        return labels;
    }

    // Runs `action` and returns what it wrote to stderr.
    template <typename Action>
    static std::string stderr_of(Action action) {
        ::testing::internal::CaptureStderr();
        // GoogleTest allows one stderr capture at a time, so `action` must not call `stderr_of`
        // itself.
        action();
        return ::testing::internal::GetCapturedStderr();
    }

    // Counts line ends, so a warning counts as one line only if it finishes with a newline.
    static long lines(const std::string& text) { return std::ranges::count(text, '\n'); }

    // The installed menu as labels; a submenu shows as "label[child, child]".
    static std::string menu_labels() {
        if (!null_desktop().tray_menu) return "no menu";
        // A lambda has no name to call itself by, so it receives itself as `self` to descend into
        // submenus.
        const auto shape = [](const std::vector<TrayMenuItem>& items, auto& self) -> std::string {
            std::string text = "[";
            for (const auto& item : items) {
                // The text starts as "[", so a size above 1 means an item is already there and a
                // separator is due: "[" gives "[開く", then "[開く, 終了".
                text += (text.size() > 1 ? ", " : "") + item.label;
                if (!item.children.empty()) text += self(item.children, self);
            }
            return text + "]";
        };
        return shape(*null_desktop().tray_menu, shape);
    }

    // Whether a press of the combination `text` would reach the program.
    static bool registered(const char* text) {
        // Compares parsed combinations, not spellings. `text` has to parse, since the result is
        // dereferenced unchecked.
        return std::ranges::find(null_desktop().hotkeys, *parse_shortcut(text)) != null_desktop().hotkeys.end();
    }

    // Saves through the command, so the registration follows. `text` is pasted into the JSON as it
    // is and must hold no quote or backslash. A failed assertion leaves only this helper, and the
    // test goes on.
    void save_shortcut(const std::string& text) {
        ASSERT_TRUE(command("save_settings", R"({"shortcut":")" + text + R"(","themeColor":"zinc"})"));
    }

    // Writes the file behind the program's back: nothing is registered or released until a later
    // call reads it.
    void write_settings_with_shortcut(const char* shortcut) {
        home.write(*settings_path(),
                   settings_to_text(AppSettings{shortcut, "zinc", "sans", {}, "system", false, 0}));
    }

    testing::scratch_home home;
    // Declared before `table`, because members are initialised in this order and `host_commands`
    // takes the history.
    ClipboardHistory history;
    std::vector<Command> table = host_commands(history);
};

TEST_F(null_launcher, the_menu_follows_snippet_changes_and_a_refused_rebuild_is_logged) {
    rebuild_tray_reporting();
    ASSERT_TRUE(null_desktop().tray_menu);
    EXPECT_EQ(null_desktop().tray_menu->size(), 2u) << "開く and 終了 only";

    ASSERT_TRUE(command("save_snippet", R"({"title":"first","content":"1","tags":null})"));
    ASSERT_TRUE(command("save_snippet", R"({"title":"second","content":"2","tags":null})"));
    EXPECT_EQ(snippet_labels(), (std::vector<std::string>{"first", "second"}));

    // From here the backend turns down every new menu, while the snippet file can still be
    // written.
    null_desktop().refuse_tray = true;
    std::string logged;
    // The delete itself must succeed: a menu that could not be rebuilt is a warning, not a failure
    // of the command.
    logged = stderr_of([&] { EXPECT_TRUE(command("delete_snippet", R"({"title":"first"})")); });
    EXPECT_EQ(lines(logged), 1) << logged;
    EXPECT_NE(logged.find("kavri: warning: the tray menu was not rebuilt: the tray refused the menu"),
              std::string::npos)
        << logged;
    EXPECT_EQ(snippet_labels(), (std::vector<std::string>{"first", "second"})) << "the old menu stays";

    null_desktop().refuse_tray = false;
    // The file held only "second" by now, although the menu still showed both, so this delete
    // empties the list.
    ASSERT_TRUE(command("delete_snippet", R"({"title":"second"})"));
    EXPECT_EQ(null_desktop().tray_menu->size(), 2u) << "the last snippet gone, the submenu goes too";
}

TEST_F(null_launcher, a_snippet_item_copies_what_is_at_its_position_now_and_a_refused_copy_is_logged) {
    ASSERT_TRUE(command("save_snippet", R"({"title":"a","content":"alpha","tags":null})"));
    ASSERT_TRUE(command("save_snippet", R"({"title":"b","content":"beta","tags":null})"));
    // Positions count from zero, so snippet_1 is the second one saved. No explicit rebuild is
    // needed first, as the saves above installed the menu.
    ASSERT_TRUE(platform::choose_null_tray_item("snippet_1"));
    EXPECT_EQ(null_desktop().clipboard_text, "beta");

    // "b" moves from position 1 to position 0, and position 1 is now past the end.
    ASSERT_TRUE(command("delete_snippet", R"({"title":"a"})"));
    // A marker text: if the stale item copied anything, it would be overwritten.
    null_desktop().clipboard_text = "untouched";
    platform::choose_null_tray_item("snippet_1"); // built when there were two
    EXPECT_EQ(null_desktop().clipboard_text, "untouched");
    // The position is read as a number with an optional plus sign, so "+0" means 0 and finds "b".
    platform::choose_null_tray_item("snippet_+0");
    EXPECT_EQ(null_desktop().clipboard_text, "beta");

    null_desktop().refuse_clipboard_writes = true;
    // The warning has to name "b", the snippet now at position 0, and not "a", which was there
    // when it was first saved.
    const std::string logged = stderr_of([] { platform::choose_null_tray_item("snippet_0"); });
    EXPECT_EQ(lines(logged), 1) << logged;
    EXPECT_NE(logged.find("the snippet \"b\" was not copied: the clipboard refused the text"), std::string::npos)
        << logged;
    EXPECT_FALSE(null_desktop().window_visible) << "the launcher is not touched";
}

TEST_F(null_launcher, the_hotkey_and_the_toggle_item_show_focus_and_hide_the_window) {
    register_startup_hotkey();
    // No settings file exists yet, so the fallback is the one combination registered.
    ASSERT_EQ(null_desktop().hotkeys, std::vector<KeyCombination>{fallback_shortcut});

    // 42 is an arbitrary event time, followed through the callback set in `SetUp` to the focus
    // request. The second press finds the window visible and hides it.
    platform::press_null_hotkey(42);
    EXPECT_TRUE(null_desktop().window_visible);
    EXPECT_TRUE(null_desktop().window_focused);
    EXPECT_EQ(null_desktop().focus_time, 42u) << "the key event's time reaches the focus request";
    platform::press_null_hotkey(43);
    EXPECT_FALSE(null_desktop().window_visible);

    // The earlier presses needed no menu, but the tray items below do.
    rebuild_tray_reporting();
    platform::choose_null_tray_item("toggle");
    EXPECT_TRUE(null_desktop().window_visible);
    platform::choose_null_tray_item("toggle");
    EXPECT_FALSE(null_desktop().window_visible) << "開く hides a shown launcher";
}

TEST_F(null_launcher, a_hotkey_held_elsewhere_is_told_once_and_the_save_still_succeeds) {
    // Both the start-up combination and the first one saved are taken, so each attempt to register
    // is refused.
    null_desktop().held_elsewhere = {fallback_shortcut, *parse_shortcut("Alt+Space")};
    std::string logged = stderr_of([] { register_startup_hotkey(); });
    EXPECT_EQ(lines(logged), 1) << logged;
    EXPECT_NE(
        logged.find("the hotkey Ctrl+Space cannot be registered: the key combination is held by another program"),
        std::string::npos)
        << logged;
    EXPECT_TRUE(null_desktop().hotkeys.empty());

    // The refusal is logged while the command succeeds, and the next check finds the new text
    // stored all the same.
    logged = stderr_of(
        [&] { EXPECT_TRUE(command("save_settings", R"({"shortcut":"Alt+Space","themeColor":"zinc"})")); });
    EXPECT_NE(logged.find("the hotkey Alt+Space cannot be registered"), std::string::npos) << logged;
    EXPECT_EQ(load_settings().shortcut, "Alt+Space");

    // Super+Space is not in the held list, so it registers, and it stands alone because neither
    // earlier combination ever got in.
    ASSERT_TRUE(command("save_settings", R"({"shortcut":"Super+Space","themeColor":"zinc"})"));
    EXPECT_EQ(null_desktop().hotkeys, std::vector<KeyCombination>{*parse_shortcut("Super+Space")});
}

TEST_F(null_launcher, the_quit_item_ends_the_loop_with_exit_code_zero) {
    rebuild_tray_reporting();
    // The exit is asked for before the loop runs, so the loop has to remember it and return at
    // once.
    platform::choose_null_tray_item("quit");
    EXPECT_EQ(platform::run_event_loop(), 0);
}

TEST_F(null_launcher, the_window_commands_reach_the_desktop_without_a_shell) {
    // Four windows, of which two may be listed: 12 is a dock or desktop window and 13 is the
    // program's own. The title of 14 holds shell syntax that must come through unchanged.
    null_desktop().windows = {
        {{11, "notes - Editor", "Editor", {}}, {}},
        {{12, "panel", "Panel", {}}, {.dock_or_desktop = true}},
        {{13, "kavri", "kavri", {}}, {.own = true}},
        {{14, "$(touch pwned) - Term", "Term", {}}, {}},
    };
    const auto listed = command("app_get_open_windows", "{}");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->dump(), R"([{"id":11,"title":"notes - Editor","app_name":"Editor","icon":null},)"
                              R"({"id":14,"title":"$(touch pwned) - Term","app_name":"Term","icon":null}])");

    ASSERT_TRUE(command("focus_window", R"({"id":14,"appName":"Term"})"));
    // No window has id 99, so the name is looked for in the titles: "notes" is found in "notes -
    // Editor", which activates 11.
    ASSERT_TRUE(command("focus_window", R"({"id":99,"appName":"notes"})")) << "gone: matched by title";
    EXPECT_EQ(null_desktop().activated, (std::vector<std::uint32_t>{14, 11}));

    // The space in the path must arrive as part of one target, not split it in two.
    ASSERT_TRUE(command("open_target", R"({"path":"/tmp/a file.txt"})"));
    EXPECT_EQ(null_desktop().opened, std::vector<std::string>{"/tmp/a file.txt"});
    // A path that is not a string is refused.
    EXPECT_FALSE(command("open_target", R"({"path":7})"));
}

// The page holds the applications it was sent and asks with their version:
// the list travels again only once it has changed.
TEST_F(null_launcher, installed_apps_travel_once_per_version_and_start_by_id) {
    null_desktop().installed_apps = {{.id = "a.desktop", .name = "エー", .texts = {"A", "aprog"}, .icon = ""},
                                     {.id = "b.desktop", .name = "B", .texts = {}, .icon = "icon/0f.png"}};
    platform::start_installed_apps_listing();
    // A page that holds no list yet asks with 0 and gets the full one.
    const auto first = command("app_get_installed_apps", R"({"since":0})");
    ASSERT_TRUE(first);
    const auto version = (*first)["version"].get<std::uint32_t>();
    // An empty icon becomes null in the answer, while a path is passed on as text.
    EXPECT_EQ((*first)["apps"], Json::parse(R"([{"id":"a.desktop","name":"エー","texts":["A","aprog"],"icon":null},
                                                {"id":"b.desktop","name":"B","texts":[],"icon":"icon/0f.png"}])"));
    // Asked again with the version just received, the answer repeats the version and has null for
    // the list, which tells the page to keep its own.
    const auto again = command("app_get_installed_apps", R"({"since":)" + std::to_string(version) + "}");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (Json{{"version", version}, {"apps", nullptr}}));

    ASSERT_TRUE(command("launch_app", R"({"id":"b.desktop"})"));
    EXPECT_EQ(null_desktop().launched, (std::vector<std::string>{"b.desktop"}));
    const auto refused = command("launch_app", R"({"id":"gone.desktop"})");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Json("no such application: gone.desktop"));
    EXPECT_FALSE(command("launch_app", "{}"));
}

TEST_F(null_launcher, the_menu_follows_snippet_saves_and_deletes_and_nothing_else) {
    ASSERT_TRUE(rebuild_tray());
    EXPECT_EQ(menu_labels(), "[開く, 終了]");

    ASSERT_TRUE(command("save_snippet", R"({"title":"first","content":"1","tags":null})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first], 終了]");

    // A hand edit and a settings save leave the menu as it was built.
    home.write(*snippets_path(), R"([{"title":"first","content":"1","tags":null},
                                     {"title":"by hand","content":"2","tags":null}])");
    // Neither the hand edit nor this save rebuilds the menu, so "by hand" is in the file but not
    // yet shown.
    ASSERT_TRUE(command("save_settings", R"({"shortcut":"Ctrl+Space","themeColor":"zinc"})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first], 終了]");

    // The rebuild reads the whole file again, which is why the hand-written snippet appears
    // together with the new one.
    ASSERT_TRUE(command("save_snippet", R"({"title":"third","content":"3","tags":["t"]})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first, by hand, third], 終了]");

    // A save that cannot be written (the data folder is a file) rebuilds
    // nothing.
    const std::filesystem::path folder = snippets_path()->parent_path();
    // With a plain file where the folder should be, the snippets file cannot be created.
    std::filesystem::remove_all(folder);
    home.write(folder, "");
    EXPECT_FALSE(command("save_snippet", R"({"title":"lost","content":"4","tags":null})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first, by hand, third], 終了]");
    // The blocking file has to go, or the next write could not put a snippets file under that
    // path.
    std::filesystem::remove(folder);

    home.write(*snippets_path(), R"([{"title":"only","content":"1","tags":null}])");
    ASSERT_TRUE(command("delete_snippet", R"({"title":"only"})"));
    EXPECT_EQ(menu_labels(), "[開く, 終了]") << "the last snippet gone, the submenu goes too";
}

TEST_F(null_launcher, a_snippet_click_copies_what_is_at_that_position_now) {
    home.write(*snippets_path(), R"j([{"title":"a","content":"alpha","tags":null},
                                      {"title":"b","content":"ベータ \"quoted\" $(x)","tags":null}])j");
    // Called directly with no menu installed: the click depends only on the id's text and on the
    // file as it is now.
    on_tray_menu_click("snippet_1");
    EXPECT_EQ(null_desktop().clipboard_text, "ベータ \"quoted\" $(x)");
    on_tray_menu_click("snippet_+0");
    EXPECT_EQ(null_desktop().clipboard_text, "alpha");

    home.write(*snippets_path(), R"([{"title":"z","content":"zulu","tags":null}])");
    // One snippet is left, so 1 is past the end. The others have no digits, a letter, a minus
    // sign, a number too large to hold, or no snippet prefix. None may fall back to position 0,
    // which would copy "zulu".
    for (const char* ignored :
         {"snippet_1", "snippet_", "snippet_x", "snippet_-0", "snippet_99999999999999999999", "other", ""})
        on_tray_menu_click(ignored);
    EXPECT_EQ(null_desktop().clipboard_text, "alpha");
    on_tray_menu_click("snippet_0");
    EXPECT_EQ(null_desktop().clipboard_text, "zulu");

    home.write(*snippets_path(), "not json");
    on_tray_menu_click("snippet_0");
    EXPECT_EQ(null_desktop().clipboard_text, "zulu") << "an unusable file has no snippets";
}

TEST_F(null_launcher, start_up_takes_the_stored_shortcut_or_falls_back_to_control_space) {
    register_startup_hotkey();
    EXPECT_TRUE(registered("Ctrl+Space")) << "no settings file";
    // Cleared so that the next checks see only what the following call registers.
    null_desktop().hotkeys.clear();

    // Letter case in the stored text does not matter: this is the same combination as
    // "Super+Space".
    write_settings_with_shortcut("super+SPACE");
    register_startup_hotkey();
    EXPECT_TRUE(registered("Super+Space"));
    EXPECT_FALSE(registered("Ctrl+Space"));
    null_desktop().hotkeys.clear();

    // In turn: an unknown key, an empty text, an empty part between two plus signs, a key in a
    // modifier's place, and a modifier without a key.
    for (const char* bad : {"Ctrl+Bogus", "", "Ctrl++Space", "Space+K", "Ctrl"}) {
        write_settings_with_shortcut(bad);
        register_startup_hotkey();
        EXPECT_EQ(null_desktop().hotkeys, std::vector<KeyCombination>{fallback_shortcut}) << bad;
        null_desktop().hotkeys.clear();
    }
}

TEST_F(null_launcher, a_saved_shortcut_takes_effect_at_once) {
    register_startup_hotkey();
    // The new combination replaces the old one without a restart, so the first must be released as
    // well as the second registered.
    save_shortcut("Super+Space");
    EXPECT_FALSE(registered("Ctrl+Space"));
    EXPECT_TRUE(registered("Super+Space"));

    save_shortcut("Super+Space");
    EXPECT_TRUE(registered("Super+Space")) << "saving the same shortcut again keeps it working";

    save_shortcut("Alt+K");
    EXPECT_FALSE(registered("Super+Space"));
    EXPECT_TRUE(registered("Alt+K"));

    // The save succeeds and Alt+K is released, yet nothing replaces it: falling back to Ctrl+Space
    // happens at start-up, not on a save.
    save_shortcut("Alt+Nonsense");
    EXPECT_FALSE(registered("Alt+K")) << "an unparsable new text registers nothing";
    EXPECT_FALSE(registered("Ctrl+Space"));
    EXPECT_TRUE(null_desktop().hotkeys.empty());
}

TEST_F(null_launcher, an_unparsable_stored_text_unregisters_nothing_when_replaced) {
    write_settings_with_shortcut("Ctrl+Bogus");
    register_startup_hotkey();
    // What to release is worked out from the text stored before. "Ctrl+Bogus" names no
    // combination, so the registered fallback is not released and two are held afterwards.
    save_shortcut("Super+Space");
    // The fallback stays until a restart, next to the new one.
    EXPECT_TRUE(registered("Ctrl+Space"));
    EXPECT_TRUE(registered("Super+Space"));
}

TEST_F(null_launcher, a_failed_settings_write_leaves_the_registration_alone) {
    register_startup_hotkey();
    // A read-only file: the one write failure that no retry or rename gets past.
    home.write(*settings_path(), settings_to_text(default_settings()));
    // The file must exist before its write permission is taken away, so that the save meets a file
    // it cannot replace.
    std::filesystem::permissions(*settings_path(), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
    // The hotkey changes only after a successful write, so the registration still matches what is
    // stored.
    EXPECT_FALSE(command("save_settings", R"({"shortcut":"Super+Space","themeColor":"zinc"})"));
    EXPECT_TRUE(registered("Ctrl+Space"));
    EXPECT_FALSE(registered("Super+Space"));
}

// As with the applications: asked with the version the page holds, the
// list travels again only once a save or delete has changed it. Both forms
// of the answer, the page's text and the command's JSON, say the same.
TEST_F(null_launcher, snippets_travel_once_per_version) {
    ASSERT_TRUE(command("save_snippet", R"({"title":"a","content":"alpha","tags":null})"));
    // Asks in both forms and compares them. If both failed, each would turn into JSON null and
    // compare equal, so the check that both succeeded is what reports it.
    const auto since = [&](std::uint32_t version) {
        const Json args{{"since", version}};
        const auto text = dispatch_as_json_text(table, "get_snippets", args);
        const auto answer = dispatch(table, "get_snippets", args);
        EXPECT_TRUE(text && answer);
        EXPECT_EQ(Json::parse(text.value_or("null")), answer.value_or(Json()));
        return answer.value_or(Json());
    };
    const Json first = since(0);
    EXPECT_EQ(first["snippets"], Json::parse(R"([{"title":"a","content":"alpha","tags":null}])"));
    const auto version = first["version"].get<std::uint32_t>();
    EXPECT_EQ(since(version), (Json{{"version", version}, {"snippets", nullptr}}));
    ASSERT_TRUE(command("save_snippet", R"({"title":"b","content":"beta","tags":null})"));
    const Json changed = since(version);
    EXPECT_NE(changed["version"], version);
    EXPECT_EQ(changed["snippets"].size(), 2u);
    EXPECT_EQ(since(changed["version"].get<std::uint32_t>())["snippets"], nullptr);
    // The content is back to what it was at first, but the version has moved on, so a page holding
    // the two-snippet version still gets the list.
    ASSERT_TRUE(command("delete_snippet", R"({"title":"b"})"));
    EXPECT_EQ(since(changed["version"].get<std::uint32_t>())["snippets"], first["snippets"]);
    // Without a version, the plain list, as before.
    EXPECT_EQ(*command("get_snippets", "{}"), first["snippets"]);
}

// A start is learned for the query it came from, in the data folder's
// file, and the answer for a query of the same first letters carries it.
TEST_F(null_launcher, a_start_puts_the_application_forward_for_its_first_letters) {
    null_desktop().installed_apps = {{.id = "a.desktop", .name = "Alpha", .texts = {}, .icon = ""},
                                     {.id = "b.desktop", .name = "Alpine", .texts = {}, .icon = ""}};
    platform::start_installed_apps_listing();
    // Asks with version 0 and a query, and returns only the ranks, an object from application id
    // to number.
    const auto ranks = [&](const char* query) {
        const auto answer = dispatch(table, "app_get_installed_apps", Json{{"since", 0}, {"query", query}});
        EXPECT_TRUE(answer);
        return answer ? (*answer)["ranks"] : Json();
    };
    EXPECT_EQ(ranks("al"), Json::object());
    // "alp" and "ALP" both count for "b.desktop", so it has two starts against one for
    // "a.desktop".
    ASSERT_TRUE(command("launch_app", R"({"id":"b.desktop","query":"alp"})"));
    ASSERT_TRUE(command("launch_app", R"({"id":"b.desktop","query":"ALP"})"));
    ASSERT_TRUE(command("launch_app", R"({"id":"a.desktop","query":"alpha"})"));
    ASSERT_TRUE(std::filesystem::exists(home.data_dir() / "launches.json"));
    // "alpi" was never used for a start. It shares "alp" with all three queries above, so both
    // applications are ranked, the one started twice higher.
    const Json learned = ranks("alpi");
    ASSERT_EQ(learned.size(), 2u);
    EXPECT_GT(learned["b.desktop"].get<double>(), learned["a.desktop"].get<double>());
    // No start came from a query beginning with these letters, so nothing is ranked.
    EXPECT_EQ(ranks("be"), Json::object());
    // A start from a blank query, or without one, teaches nothing.
    ASSERT_TRUE(command("launch_app", R"({"id":"a.desktop","query":""})"));
    ASSERT_TRUE(command("launch_app", R"({"id":"a.desktop"})"));
    EXPECT_EQ(ranks("alpi"), learned);
    // A query that is not text is refused, even though the id is a known one.
    EXPECT_FALSE(command("launch_app", R"({"id":"a.desktop","query":3})"));
}

} // namespace
} // namespace kavri
