#include "platform/opener.h"

#include "desktop_test_support.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kavri::platform {
namespace {

TEST(opener, failures_come_back_as_the_handlers_error_text) {
    const struct {
        const char* target;
        const char* words; // part of GIO's message
    } cases[] = {
        {"/nonexistent/フォルダ/some file.txt", "No such file"},
        {"no-such-scheme-kavri:whatever", "not supported"}, // no handler for the scheme
    };
    for (const auto& c : cases) {
        const auto opened = open_with_default_handler(c.target);
        ASSERT_FALSE(opened) << c.target;
        EXPECT_NE(opened.error().find(c.words), std::string::npos) << c.target << ": " << opened.error();
    }
}

namespace fs = std::filesystem;

// The settings the program makes for its own start-up must not reach the
// programs it opens: a browser opened from the launcher would otherwise run
// without its GPU renderer. What the user set goes through unchanged.
TEST(opener, opened_programs_get_the_users_environment_not_the_launchers_own_settings) {
    const fs::path home = std::getenv("HOME");
    const fs::path record = home / "opened-env.txt";
    const fs::path script = home / "record-env";
    testing::write_recording_script(script, record, "");
    fs::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/kavri-test-env.desktop")
        << "[Desktop Entry]\nType=Application\nName=Env recorder\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/kavri-env-test;\nNoDisplay=true\n";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/mimeapps.list", std::ios::app)
        << "[Default Applications]\nx-scheme-handler/kavri-env-test=kavri-test-env.desktop\n";

    // GIO notices a new handler through a file monitor on the main loop,
    // so a test that ran before may have left it with the older list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto opened = open_with_default_handler("kavri-env-test:go");
    while (!opened && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        opened = open_with_default_handler("kavri-env-test:go");
    }
    ASSERT_TRUE(opened) << opened.error();
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(fs::exists(record)) << "the handler did not run";

    std::ostringstream seen;
    seen << std::ifstream(record).rdbuf();
    EXPECT_EQ(seen.str(), testing::launcher_only_variables_as_started());
}

} // namespace
} // namespace kavri::platform
