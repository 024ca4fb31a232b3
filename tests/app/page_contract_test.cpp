// The two contracts between the page and the host that no compiler checks:
// the commands the page calls, with the arguments it sends (listed in
// tests/contract/page_calls.json, which the page's own test holds host.ts
// to), run in the host's command table; and the settings the page assumes
// before it has loaded any are the host's defaults.
#include "app/host_commands.h"
#include "core/app_settings.h"
#include "platform/installed_apps.h"
#include "platform/null/desktop_state_null.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kavri {
namespace {

Json read_json(const char* path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return Json::parse(in);
}

TEST(page_contract, every_command_call_of_the_page_runs_in_the_host_table_with_its_arguments) {
    platform::reset_null_desktop();
    testing::scratch_home home;
    // The application the listed launch_app call starts.
    platform::null_desktop().installed_apps = {
        InstalledApp{.id = "listed.desktop", .name = "Listed", .texts = {}, .icon = {}}};
    platform::start_installed_apps_listing();
    ClipboardHistory history;
    const std::vector<Command> table = host_commands(history);
    const Json calls = read_json(KAVRI_PAGE_CALLS)["calls"];
    ASSERT_GE(calls.size(), 10u);
    for (const Json& call : calls) {
        const auto name = call["name"].get<std::string>();
        // In the listed order: the snippet is saved before it is deleted.
        const auto answer = dispatch(table, name, call["args"]);
        EXPECT_TRUE(answer) << name << ": " << (answer ? "" : answer.error().dump());
    }
}

TEST(page_contract, the_page_assumes_the_host_default_settings_but_the_folders_only_the_host_knows) {
    testing::scratch_home home;
    Json host = settings_to_json(default_settings());
    ASSERT_EQ(host["search_dirs"], Json::array({utf8_from_path(home.root() / "Desktop")}));
    host["search_dirs"] = Json::array();
    EXPECT_EQ(read_json(KAVRI_PAGE_DEFAULT_SETTINGS), host);
}

} // namespace
} // namespace kavri
