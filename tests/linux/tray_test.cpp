// The real tray icon on the private session bus, read and clicked through a
// stand-in tray host, as the commands change its menu. Which commands
// change the menu and what a click copies is tested on the null backend
// (tests/app/launcher_actions_test.cpp); here, that what a tray host reads
// and clicks follows.
#include "app/launcher_actions.h"

#include "app/host_commands.h"
#include "core/data_dir.h"
#include "platform/clipboard.h"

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

class tray : public ::testing::Test {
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

// The open submenu is changed in place; the items after a removed one move
// up and must name their new positions.
TEST_F(tray, items_after_a_deleted_snippet_copy_their_own_snippet) {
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

} // namespace
} // namespace kavri
