// The tray menu and the hotkey as the commands and the tray clicks change
// them: the real command table, the real tray icon on the private session
// bus (read through a stand-in tray host) and real key grabs.
#include "launcher_actions.h"

#include "app_settings.h"
#include "clipboard.h"
#include "data_dir.h"
#include "host_commands.h"
#include "hotkey.h"

#include "desktop_test_support.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace kavri {
namespace {

using namespace kavri::testing;
namespace fs = std::filesystem;

const fs::path tray_host_tool = fs::path(__FILE__).parent_path().parent_path() / "e2e" / "fake_tray_host.py";

ClipboardHistory history;

CommandResult command(const char* name, const std::string& args) {
    static const auto table = host_commands(history);
    return dispatch(table, name, Json::parse(args));
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The menu as labels, read over D-Bus the way a tray host reads it; a
// submenu shows as "label[child, child]".
std::string menu_labels() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string self = g_dbus_connection_get_unique_name(bus);
    g_object_unref(bus);
    const auto layout = nlohmann::json::parse(run_pumping(
        {"/usr/bin/python3", tray_host_tool.string(), "layout", self, "/org/ayatana/NotificationItem/main_tray"}));
    std::function<std::string(const nlohmann::json&)> shape = [&](const nlohmann::json& entry) {
        std::string text = entry["label"];
        if (entry.contains("submenu")) {
            text += "[";
            bool first = true;
            for (const auto& child : entry["children"])
                if (child["visible"]) {
                    text += (first ? "" : ", ") + shape(child);
                    first = false;
                }
            text += "]";
        }
        return text;
    };
    return shape(layout);
}

// The stand-in host has to see the icon register before it reads the menu.
bool wait_for_tray_host() {
    const bool up = pump_until([&] {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* owner = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
            1000, nullptr, nullptr);
        gboolean has = FALSE;
        if (owner) {
            g_variant_get(owner, "(b)", &has);
            g_variant_unref(owner);
        }
        g_object_unref(bus);
        return has;
    });
    pump_for(300ms);
    return up;
}

void click_tray_item(const std::vector<std::string>& labels) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string self = g_dbus_connection_get_unique_name(bus);
    g_object_unref(bus);
    std::vector<std::string> args{"/usr/bin/python3", tray_host_tool.string(), "click", self,
                                  "/org/ayatana/NotificationItem/main_tray"};
    args.insert(args.end(), labels.begin(), labels.end());
    run_pumping(args);
}

std::string clipboard_text() { return run_pumping({"xclip", "-o", "-selection", "clipboard"}); }

class launcher_actions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tray_host = new Background({"/usr/bin/python3", tray_host_tool.string(), "watch"});
    }
    static void TearDownTestSuite() {
        delete tray_host;
        tray_host = nullptr;
    }
    void SetUp() override { fs::remove_all(*home_folder() / ".kavri"); }

    static fs::path snippets_file() { return *snippets_path(); }

    static inline Background* tray_host = nullptr;
};

TEST_F(launcher_actions, the_menu_follows_snippet_saves_and_deletes_and_nothing_else) {
    ASSERT_TRUE(rebuild_tray());
    ASSERT_TRUE(wait_for_tray_host());
    EXPECT_EQ(menu_labels(), "[開く, 終了]");

    ASSERT_TRUE(command("save_snippet", R"({"title":"first","content":"1","tags":null})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first], 終了]");

    // A hand edit and a settings save leave the menu as it was built.
    write_file(snippets_file(), R"([{"title":"first","content":"1","tags":null},
                                    {"title":"by hand","content":"2","tags":null}])");
    ASSERT_TRUE(command("save_settings", R"({"shortcut":"Ctrl+Space","themeColor":"zinc"})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first], 終了]");

    ASSERT_TRUE(command("save_snippet", R"({"title":"third","content":"3","tags":["t"]})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first, by hand, third], 終了]");

    // A save that cannot be written (the data folder is a file) rebuilds
    // nothing.
    const fs::path folder = snippets_file().parent_path();
    fs::remove_all(folder);
    write_file(folder, "");
    EXPECT_FALSE(command("save_snippet", R"({"title":"lost","content":"4","tags":null})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[first, by hand, third], 終了]");
    fs::remove(folder);

    write_file(snippets_file(), R"([{"title":"only","content":"1","tags":null}])");
    ASSERT_TRUE(command("delete_snippet", R"({"title":"only"})"));
    EXPECT_EQ(menu_labels(), "[開く, 終了]") << "the last snippet gone, the submenu goes too";
}

// The open submenu is changed in place; the items after a removed one move
// up and must name their new positions.
TEST_F(launcher_actions, items_after_a_deleted_snippet_copy_their_own_snippet) {
    write_file(snippets_file(), R"([{"title":"a","content":"alpha","tags":null},
        {"title":"b","content":"bravo","tags":null},{"title":"c","content":"charlie","tags":null},
        {"title":"d","content":"delta","tags":null}])");
    ASSERT_TRUE(rebuild_tray());
    ASSERT_TRUE(wait_for_tray_host());
    ASSERT_EQ(menu_labels(), "[開く, スニペットをコピー[a, b, c, d], 終了]");
    ASSERT_TRUE(command("delete_snippet", R"({"title":"b"})"));
    ASSERT_TRUE(command("save_snippet", R"({"title":"e","content":"echo","tags":null})"));
    EXPECT_EQ(menu_labels(), "[開く, スニペットをコピー[a, c, d, e], 終了]");
    for (const auto& [label, content] : std::vector<std::pair<std::string, std::string>>{
             {"d", "delta"}, {"c", "charlie"}, {"e", "echo"}, {"a", "alpha"}}) {
        click_tray_item({"スニペットをコピー", label});
        EXPECT_EQ(clipboard_text(), content) << label;
    }
}

TEST_F(launcher_actions, a_snippet_click_copies_what_is_at_that_position_now) {
    write_file(snippets_file(), R"j([{"title":"a","content":"alpha","tags":null},
                                      {"title":"b","content":"ベータ \"quoted\" $(x)","tags":null}])j");
    on_tray_menu_click("snippet_1");
    EXPECT_EQ(clipboard_text(), "ベータ \"quoted\" $(x)");
    on_tray_menu_click("snippet_+0");
    EXPECT_EQ(clipboard_text(), "alpha");

    write_file(snippets_file(), R"([{"title":"z","content":"zulu","tags":null}])");
    for (const char* ignored :
         {"snippet_1", "snippet_", "snippet_x", "snippet_-0", "snippet_99999999999999999999", "other", ""})
        on_tray_menu_click(ignored);
    EXPECT_EQ(clipboard_text(), "alpha");
    on_tray_menu_click("snippet_0");
    EXPECT_EQ(clipboard_text(), "zulu");

    write_file(snippets_file(), "not json");
    on_tray_menu_click("snippet_0");
    EXPECT_EQ(clipboard_text(), "zulu") << "an unusable file has no snippets";
}

class launcher_hotkey : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(*home_folder() / ".kavri");
        presses = 0;
        platform::init_hotkeys([this](unsigned) { ++presses; });
    }
    void TearDown() override {
        for (const char* text : {"Ctrl+Space", "Super+Space", "Alt+K"})
            (void)platform::unregister_hotkey(*parse_shortcut(text));
    }

    bool fires(const char* keys) {
        const int before = presses;
        run({"xdotool", "key", keys});
        pump_until([&] { return presses > before; }, 1s);
        return presses > before;
    }

    static void save_shortcut(const std::string& text) {
        ASSERT_TRUE(command("save_settings", R"({"shortcut":")" + text + R"(","themeColor":"zinc"})"));
    }

    int presses = 0;
};

TEST_F(launcher_hotkey, start_up_takes_the_stored_shortcut_or_falls_back_to_control_space) {
    register_startup_hotkey();
    EXPECT_TRUE(fires("ctrl+space")) << "no settings file";
    TearDown();

    write_file(*settings_path(),
               settings_to_text(AppSettings{"super+SPACE", "zinc", "sans", {}, "system", false, 0}));
    register_startup_hotkey();
    EXPECT_TRUE(fires("super+space"));
    EXPECT_FALSE(fires("ctrl+space"));
    TearDown();

    for (const char* bad : {"Ctrl+Bogus", "", "Ctrl++Space", "Space+K", "Ctrl"}) {
        write_file(*settings_path(), settings_to_text(AppSettings{bad, "zinc", "sans", {}, "system", false, 0}));
        register_startup_hotkey();
        EXPECT_TRUE(fires("ctrl+space")) << bad;
        TearDown();
    }
}

TEST_F(launcher_hotkey, a_saved_shortcut_takes_effect_at_once) {
    register_startup_hotkey();
    save_shortcut("Super+Space");
    EXPECT_FALSE(fires("ctrl+space"));
    EXPECT_TRUE(fires("super+space"));

    save_shortcut("Super+Space");
    EXPECT_TRUE(fires("super+space")) << "saving the same shortcut again keeps it working";

    save_shortcut("Alt+K");
    EXPECT_FALSE(fires("super+space"));
    EXPECT_TRUE(fires("alt+k"));

    save_shortcut("Alt+Nonsense");
    EXPECT_FALSE(fires("alt+k")) << "an unparsable new text registers nothing";
    EXPECT_FALSE(fires("ctrl+space"));
}

TEST_F(launcher_hotkey, an_unparsable_stored_text_unregisters_nothing_when_replaced) {
    write_file(*settings_path(),
               settings_to_text(AppSettings{"Ctrl+Bogus", "zinc", "sans", {}, "system", false, 0}));
    register_startup_hotkey();
    save_shortcut("Super+Space");
    // The fallback stays until a restart, next to the new one.
    EXPECT_TRUE(fires("ctrl+space"));
    EXPECT_TRUE(fires("super+space"));
}

TEST_F(launcher_hotkey, a_failed_settings_write_leaves_the_registration_alone) {
    register_startup_hotkey();
    // A read-only file: the one write failure that no retry or rename gets past.
    write_file(*settings_path(), settings_to_text(default_settings()));
    fs::permissions(*settings_path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(command("save_settings", R"({"shortcut":"Super+Space","themeColor":"zinc"})"));
    EXPECT_TRUE(fires("ctrl+space"));
    EXPECT_FALSE(fires("super+space"));
}

} // namespace
} // namespace kavri
