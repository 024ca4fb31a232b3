// The whole program under wine, as a user and the page use it: the real
// start-up, command table and Win32 services, with a scripted view in the
// launcher window in place of WebView2, which wine cannot run. The test
// plays the page's part by posting calls on the chrome.webview channel and
// reading the answers the window posts back, and the user's part with keys
// and copies on the X server that wine draws on.
//
// Each test starts the program once in its own process (ctest runs one test
// per process): run_application keeps the main thread in its event loop,
// and a driver thread walks the journey, reaching the main thread only
// through run_on_main_thread, as the services' own threads do.
#include "app/application.h"
#include "core/json_text.h"
#include "core/page_assets.h"
#include "helper_process.h"
#include "host_side.h"
#include "platform/event_loop.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/launcher_window.h"
#include "platform/opener.h"
#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/log_file_win32.h"
#include "scripted_web_view.h"
#include "tray_clicks.h"
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
kavri::test::ScriptedViews scripted_views;
}

namespace kavri::platform {

// The program's own definition sits beside WebView2 in the backend's
// library; this one is found first, so the linker never pulls that object
// (nor WebView2) into the test program. Everything else is the program's.
std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    return create_launcher_window_from(
        std::move(handler),
        {.make_view = scripted_views.factory(), .open_link = open_with_default_handler, .assets = page_assets()});
}

} // namespace kavri::platform

namespace kavri {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::run_on_host;

std::atomic<bool> program_ended = false;

// A main thread that does not take a task in this time is hung: the test
// ends the process, since nothing else can get it out.
constexpr auto hang_limit = 20s;

[[noreturn]] void end_as_hung(const std::string& what) {
    std::fprintf(stderr, "journey: the program's main thread did not answer (%s) within %llds\n", what.c_str(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(hang_limit).count()));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    std::abort();
}

// Runs `task` on the program's main thread and waits for it. False when the
// program has already ended.
bool on_main(std::function<void()> task, const std::string& what = "a task") {
    auto done = std::make_shared<std::atomic<bool>>(false);
    platform::run_on_main_thread([done, task = std::move(task)] {
        task();
        *done = true;
    });
    const auto deadline = Clock::now() + hang_limit;
    while (!*done) {
        if (program_ended) return false;
        if (Clock::now() > deadline) end_as_hung(what);
        Sleep(5);
    }
    return true;
}

// Asks the main thread `check` until it holds or `limit` passed.
bool main_thread_sees(const std::function<bool()>& check, std::chrono::milliseconds limit = 5s) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        bool holds = false;
        if (!on_main([&] { holds = check(); })) return false;
        if (holds) return true;
        if (Clock::now() > deadline) return false;
        Sleep(20);
    }
}

// The page's side of the channel.
class Page {
public:
    /// The answer's value, or the failure text.
    std::expected<Json, std::string> call(std::string_view kind, std::string_view name, Json args) {
        const std::uint64_t id = ++m_last_id;
        const Json inner = {{"kind", kind}, {"name", name}, {"args", std::move(args)}};
        const std::string posted = Json{{"id", id}, {"message", inner.dump()}}.dump();
        const std::string origin(platform::win32_page_origin);
        if (!on_main([&] { scripted_views.current().events.message_received(origin, posted); }, std::string(name)))
            return std::unexpected("the program ended");
        const auto deadline = Clock::now() + hang_limit;
        for (;;) {
            std::vector<std::string> answers;
            on_main([&] {
                auto& all = scripted_views.current().posted;
                answers.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_read, all.size())), all.end());
                m_read = all.size();
            });
            for (const auto& text : answers) {
                const Json answer = Json::parse(text, nullptr, false);
                if (answer.is_discarded() || !answer.contains("id") || answer["id"] != id) continue;
                if (answer.contains("answer")) return Json::parse(answer["answer"].get<std::string>());
                return std::unexpected(answer.value("failure", std::string("?")));
            }
            if (program_ended) return std::unexpected("the program ended");
            if (Clock::now() > deadline) end_as_hung(std::string("the answer to ") + std::string(name));
            Sleep(10);
        }
    }
    std::expected<Json, std::string> command(std::string_view name, Json args = Json::object()) {
        return call("command", name, std::move(args));
    }

    /// The history's entries as the page gets them.
    std::vector<std::string> clipboard_history() {
        const auto answer = command("get_clipboard_history");
        EXPECT_TRUE(answer) << answer.error();
        if (!answer) return {};
        // Asked without the version it holds, the page gets the entries.
        const Json& entries = answer->is_array() ? *answer : answer->value("entries", Json());
        EXPECT_TRUE(entries.is_array()) << answer->dump();
        if (!entries.is_array()) return {};
        return entries.get<std::vector<std::string>>();
    }

    /// True once the history's first entry is `text`.
    bool history_starts_with(const std::string& text, std::chrono::milliseconds limit = 6s) {
        const auto deadline = Clock::now() + limit;
        do {
            const auto entries = clipboard_history();
            if (!entries.empty() && entries.front() == text) return true;
            Sleep(100);
        } while (Clock::now() < deadline);
        return false;
    }

    /// A command that always answers: the loop is alive.
    void expect_answers() {
        const auto answer = command("greet", {{"name", "journey"}});
        EXPECT_TRUE(answer && answer->is_string()) << "the program stopped answering";
    }

private:
    std::uint64_t m_last_id = 0;
    std::size_t m_read = 0;
};

std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// xclip stays in the background while it owns the clipboard: it must not
// hold the test's output open, or ctest would wait for it.
const std::string quiet_owner = " >/dev/null 2>&1";

// The X clipboard's text, read on the host side.
std::optional<std::string> x_clipboard_text() {
    const auto file = testing::host_file("clipboard-out");
    const auto status = run_on_host("xclip -selection clipboard -o > " + file.unix_path);
    auto text = file.read();
    file.remove();
    if (status != 0) return std::nullopt;
    return text;
}

bool copy_on_x_side(const std::string& text) {
    const auto file = testing::host_file("clipboard-in");
    file.write(text);
    const auto status = run_on_host("xclip -selection clipboard -i < " + file.unix_path + quiet_owner);
    file.remove();
    return status == 0;
}

class program_journey : public ::testing::Test {
protected:
    test::ScratchFolder home;

    void SetUp() override {
        // The data folder is HOME's when HOME is set; wine drops HOME, so the
        // process sets its own.
        SetEnvironmentVariableW(L"HOME", home.path.c_str());
    }

    std::filesystem::path data_folder() const { return home.path / L".kavri"; }

    /// Runs the program until the journey is done; the program's exit code.
    int run(const std::function<void(Page&)>& journey) {
        std::thread driver([&] {
            const bool up = main_thread_sees(
                [] { return platform::launcher_window_handle() != nullptr && scripted_views.alive() == 1; }, 20s);
            EXPECT_TRUE(up) << "the launcher window did not come up";
            if (up) {
                Page page;
                try {
                    journey(page);
                } catch (const std::exception& error) {
                    ADD_FAILURE() << "the journey threw: " << error.what();
                }
            }
            platform::run_on_main_thread([] { platform::exit_event_loop(0); });
        });
        char name[] = "kavri";
        char* argv[] = {name, nullptr};
        const int code = run_application(1, argv);
        program_ended = true;
        driver.join();
        return code;
    }
};

// Journeys that press keys or show the window take the X focus: one at a
// time with the other tests that need it.
class program_journey_with_focus : public program_journey {};

TEST_F(program_journey_with_focus, the_hotkey_shows_the_window_focused_and_the_next_press_hides_it) {
    const testing::FocusedWindow focus; // wine sees X keys only while one of its windows has the focus
    const int code = run([&](Page&) {
        auto shown_and_focused = [] {
            HWND window = platform::launcher_window_handle();
            return IsWindowVisible(window) && GetForegroundWindow() == window;
        };
        ASSERT_EQ(run_on_host("xdotool key ctrl+space"), 0);
        EXPECT_TRUE(main_thread_sees(shown_and_focused)) << "the first press did not show the window in front";
        bool view_focused = false;
        on_main([&] { view_focused = scripted_views.current().focus_calls > 0; });
        EXPECT_TRUE(view_focused) << "the keys would not reach the page";

        ASSERT_EQ(run_on_host("xdotool key ctrl+space"), 0);
        EXPECT_TRUE(main_thread_sees([] { return !IsWindowVisible(platform::launcher_window_handle()); }))
            << "the second press did not hide it";
    });
    EXPECT_EQ(code, 0);
}

TEST_F(program_journey_with_focus, a_text_copied_on_the_x_side_is_listed_and_the_page_puts_an_older_one_back) {
    const std::string first = "first copy 一 \xF0\x9F\x98\x80";
    const std::string second = "second copy";
    const int code = run([&](Page& page) {
        ASSERT_TRUE(copy_on_x_side(first));
        EXPECT_TRUE(page.history_starts_with(first)) << "the X side's copy never reached the history";
        ASSERT_TRUE(copy_on_x_side(second));
        ASSERT_TRUE(page.history_starts_with(second));
        EXPECT_EQ(page.clipboard_history(), (std::vector<std::string>{second, first}));

        // The Clipboard tab's row: the page writes it through the shell.
        const auto written = page.call("shell", "clipboard.writeText", {{"text", first}});
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(x_clipboard_text(), first) << "the X side does not see the text put back";
        EXPECT_TRUE(page.history_starts_with(first)) << "the text put back does not move to the front";
        EXPECT_EQ(page.clipboard_history(), (std::vector<std::string>{first, second}));
    });
    EXPECT_EQ(code, 0);
}

// Right-clicks the icon, opens "スニペットをコピー" and clicks the item at
// `position`; the labels of the snippets' submenu, or the text of what went
// wrong. Runs on the driver thread while the main thread is in the menu.
std::expected<std::vector<std::string>, std::string> copy_from_tray_menu(int position) {
    using namespace testing::tray;
    const auto icon = wait_for_tray_icon();
    if (!icon) return std::unexpected("the tray shows no icon of the program's");
    if (!click_at(*icon, 3)) return std::unexpected("xdotool did not click the icon");
    auto menus_at_least = [](std::size_t count) {
        std::vector<HMENU> menus;
        const auto deadline = Clock::now() + 10s;
        while ((menus = open_menus()).size() < count && Clock::now() < deadline) Sleep(50);
        return menus;
    };
    auto failed = [](std::string what) {
        EndMenu(); // the main thread is still inside the menu
        return std::unexpected(std::move(what));
    };
    auto menus = menus_at_least(1);
    if (menus.empty()) return std::unexpected("no menu opened" + window_at(*icon));
    if (labels(menus[0]) != std::vector<std::string>{"開く", "スニペットをコピー", "終了"})
        return failed("another menu opened");
    if (!click_at(item_point(menus[0], 1), 1)) return failed("xdotool did not click the submenu's item");
    menus = menus_at_least(2);
    if (menus.size() < 2) return failed("the submenu did not open");
    const auto shown = labels(menus[1]);
    if (!click_at(item_point(menus[1], position), 1)) return failed("xdotool did not click the snippet");
    return shown;
}

TEST_F(program_journey_with_focus, the_tray_menus_snippet_item_copies_the_snippet_at_its_position) {
    std::filesystem::create_directories(data_folder());
    const Json snippets = Json::array({{{"title", "挨拶"}, {"content", "こんにちは"}, {"tags", nullptr}},
                                       {{"title", "Tom & Jerry"}, {"content", "cat & mouse\n2 lines"}},
                                       {{"title", "挨拶"}, {"content", "the second of that title"}}});
    std::ofstream(data_folder() / L"snippets.json", std::ios::binary) << snippets.dump();

    const int code = run([&](Page& page) {
        for (const int position : {2, 1}) {
            const auto shown = copy_from_tray_menu(position);
            ASSERT_TRUE(shown) << shown.error();
            EXPECT_EQ(*shown, (std::vector<std::string>{"挨拶", "Tom & Jerry", "挨拶"}));
            std::optional<std::string> text;
            const std::string wanted = snippets[position]["content"];
            const auto deadline = Clock::now() + 5s;
            while ((text = x_clipboard_text()) != wanted && Clock::now() < deadline) Sleep(100);
            EXPECT_EQ(text, wanted) << "position " << position;
        }
        page.expect_answers();
        bool hidden = false;
        on_main([&] { hidden = !IsWindowVisible(platform::launcher_window_handle()); });
        EXPECT_TRUE(hidden) << "copying from the menu does not show the window";
    });
    EXPECT_EQ(code, 0);
}

// The helper's windows, by the names it gives them in its report.
std::optional<std::uint32_t> helper_window(const std::string& report, const std::string& name) {
    std::istringstream lines(report);
    std::string line_name;
    std::uint64_t handle = 0;
    while (lines >> line_name >> handle)
        if (line_name == name) return static_cast<std::uint32_t>(handle);
    return std::nullopt;
}

TEST_F(program_journey_with_focus, focus_window_activates_the_chosen_window_of_another_program) {
    const auto report = home.path / L"windows.txt";
    test::ChildProcess helper(test::beside_this_program(L"kavri_window_helper.exe"),
                              L"\"" + report.wstring() + L"\" journey");
    ASSERT_TRUE(helper.started);
    const auto windows = test::wait_for_file(report);
    ASSERT_TRUE(windows) << "the helper did not report its windows";
    const auto second = helper_window(*windows, "second");
    ASSERT_TRUE(second);

    const int code = run([&](Page& page) {
        const auto listed = page.command("app_get_open_windows");
        ASSERT_TRUE(listed) << listed.error();
        const auto row = std::find_if(listed->begin(), listed->end(),
                                      [&](const Json& w) { return w["title"] == "journey 二 窓"; });
        ASSERT_NE(row, listed->end()) << "the Apps tab does not list the helper's window: " << listed->dump();
        EXPECT_EQ((*row)["id"], *second);
        EXPECT_EQ((*row)["app_name"], "kavri_window_helper");

        const auto focused = page.command("focus_window", {{"id", (*row)["id"]}, {"appName", (*row)["app_name"]}});
        ASSERT_TRUE(focused) << focused.error();
        EXPECT_EQ(*focused, nullptr);
        const auto events = report.wstring() + L".events";
        bool activated = false;
        const auto deadline = Clock::now() + 5s;
        while (!activated && Clock::now() < deadline) {
            activated = read_whole(events).find("activated second 1") != std::string::npos;
            Sleep(50);
        }
        EXPECT_TRUE(activated) << "the helper's window was not activated; it saw: " << read_whole(events);
    });
    EXPECT_EQ(code, 0);
}

void set_machine_class(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

TEST_F(program_journey, open_target_reaches_the_handler_of_the_type_with_the_path_intact_and_no_shell_between) {
    // Wine reads file types from the machine's classes only.
    set_machine_class(L".kavrijourney", L"kavri.journey.file");
    set_machine_class(L"kavri.journey.file\\shell\\open\\command",
                      L"\"" + test::beside_this_program(L"kavri_open_handler.exe").wstring() + L"\" \"%1\"");
    const auto record = home.path / L"handler-started.txt";
    SetEnvironmentVariableW(L"KAVRI_OPEN_RECORD", record.c_str());
    const auto target = home.path / L"a b & c ^ d 日本語 (1).kavrijourney";
    std::ofstream(target) << "x";

    const int code = run([&](Page& page) {
        const auto opened = page.command("open_target", {{"path", utf8_from_wide(target.wstring())}});
        ASSERT_TRUE(opened) << opened.error();
        const auto started = test::wait_for_file(record);
        ASSERT_TRUE(started) << "the handler never ran";
        EXPECT_EQ(*started, "parent " + std::to_string(GetCurrentProcessId()) + "\n" +
                                utf8_from_wide(target.wstring()) + "\n")
            << "the program itself starts the handler, with the path as one argument";
        page.expect_answers();
    });
    EXPECT_EQ(code, 0);
}

// Every character Windows allows in a file name that a test can still name:
// the printable ASCII ones but \ / : * ? " < > |, DEL, letters beyond the
// BMP, combining marks and the ideographic space.
const std::vector<std::wstring> unusual_names = {
    L"kv !#$%&'()+,-.;=@[]^_`{}~",
    L"kv \x7f del",
    L"kv 日本語 \U0001F600 emoji",
    L"kv e\x0301 combining",
    L"kv\x3000ideographic space",
    L"kv %PATH% percent",
    L".kv leading dot",
    L"kv.no extension dots.tar.gz",
};

TEST_F(program_journey, search_files_finds_names_with_every_character_windows_allows) {
    const auto folder = home.path / L"files 検索";
    std::filesystem::create_directories(folder);
    for (const auto& name : unusual_names) std::ofstream(folder / name) << "x";

    const int code = run([&](Page& page) {
        const auto settings = page.command("get_settings");
        ASSERT_TRUE(settings) << settings.error();
        const auto saved = page.command("save_settings", {{"shortcut", (*settings)["shortcut"]},
                                                          {"themeColor", (*settings)["theme_color"]},
                                                          {"searchDirs", {utf8_from_wide(folder.wstring())}}});
        ASSERT_TRUE(saved) << saved.error();

        const auto found = page.command("search_files", {{"query", "kv"}});
        ASSERT_TRUE(found) << found.error();
        std::vector<std::string> paths = found->get<std::vector<std::string>>();
        std::vector<std::string> expected;
        for (const auto& name : unusual_names) expected.push_back(utf8_from_wide((folder / name).wstring()));
        std::sort(paths.begin(), paths.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
        page.expect_answers();
    });
    EXPECT_EQ(code, 0);
}

TEST_F(program_journey, a_window_that_closes_between_listing_and_focusing_changes_nothing) {
    const auto report = home.path / L"windows.txt";
    auto helper = std::make_unique<test::ChildProcess>(test::beside_this_program(L"kavri_window_helper.exe"),
                                                       L"\"" + report.wstring() + L"\" closing");
    ASSERT_TRUE(helper->started);
    ASSERT_TRUE(test::wait_for_file(report));

    const int code = run([&](Page& page) {
        const auto listed = page.command("app_get_open_windows");
        ASSERT_TRUE(listed) << listed.error();
        const auto row = std::find_if(listed->begin(), listed->end(),
                                      [](const Json& w) { return w["title"] == "closing 消える窓"; });
        ASSERT_NE(row, listed->end());
        helper.reset(); // ended, and waited for
        const auto focused = page.command("focus_window", {{"id", (*row)["id"]}, {"appName", (*row)["app_name"]}});
        ASSERT_TRUE(focused) << focused.error();
        EXPECT_EQ(*focused, nullptr);
        page.expect_answers();
    });
    EXPECT_EQ(code, 0);
}

TEST_F(program_journey_with_focus, clipboard_faults_leave_the_history_and_the_loop_as_they_were) {
    const int code = run([&](Page& page) {
        ASSERT_TRUE(copy_on_x_side("before"));
        ASSERT_TRUE(page.history_starts_with("before"));

        // An owner that offers an image and no text.
        const auto image = testing::host_file("image.png");
        image.write("\x89PNG\r\n\x1a\n not really");
        ASSERT_EQ(run_on_host("xclip -selection clipboard -t image/png -i < " + image.unix_path + quiet_owner), 0);
        Sleep(1500);
        EXPECT_EQ(page.clipboard_history(), std::vector<std::string>{"before"});

        // 10 MB of text: more than an entry may hold, so it is left out, and
        // the watcher goes on with the next copy.
        const std::string ten_megabytes = "head -c 10485760 /dev/zero | tr '\\000' a";
        ASSERT_EQ(run_on_host(ten_megabytes + " | xclip -selection clipboard -i" + quiet_owner), 0);
        Sleep(2500);
        page.expect_answers();
        EXPECT_EQ(page.clipboard_history(), std::vector<std::string>{"before"});
        ASSERT_TRUE(copy_on_x_side("after"));
        EXPECT_TRUE(page.history_starts_with("after")) << "the watcher stopped after the large text";
        image.remove();
    });
    EXPECT_EQ(code, 0);
}

// The log lines the program wrote to stderr while `body` ran.
std::vector<std::string> stderr_lines_of(const std::function<void()>& body, const std::filesystem::path& file) {
    std::fflush(stderr);
    FILE* redirected = _wfreopen(file.c_str(), L"w", stderr);
    EXPECT_NE(redirected, nullptr);
    body();
    std::fflush(stderr);
    _wfreopen(L"CONOUT$", L"w", stderr);
    std::vector<std::string> lines;
    std::istringstream text(read_whole(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST_F(program_journey_with_focus, a_hotkey_held_by_another_program_is_logged_once_and_the_program_runs_on) {
    // Another wine process holds Ctrl+Space first.
    const auto held = home.path / L"held.txt";
    test::ChildProcess holder(test::beside_this_program(L"kavri_hotkey_holder.exe"),
                              L"\"" + held.wstring() + L"\"");
    ASSERT_TRUE(holder.started);
    const auto holding = test::wait_for_file(held);
    ASSERT_EQ(holding, "held") << "the holder could not take the combination";

    int code = -1;
    const auto lines = stderr_lines_of(
        [&] {
            code = run([&](Page& page) {
                page.expect_answers();
                bool window_exists = false;
                on_main([&] { window_exists = platform::launcher_window_handle() != nullptr; });
                EXPECT_TRUE(window_exists);
            });
        },
        home.path / L"stderr.txt");
    EXPECT_EQ(code, 0);
    const auto about_hotkey = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Ctrl+Space") != std::string::npos;
    });
    EXPECT_EQ(about_hotkey, 1) << "stderr:\n"
                               << [&] {
                                      std::string all;
                                      for (const auto& line : lines) all += line + "\n";
                                      return all;
                                  }();
}

// At the end, before run_application returns: the view is let go (WebView2's
// controller closed) and the window destroyed, not left to static destructors.
TEST_F(program_journey, the_view_and_the_window_are_gone_when_the_program_returns) {
    const int code = run([](Page& page) { page.expect_answers(); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform::launcher_window_handle(), nullptr);
    EXPECT_EQ(scripted_views.alive(), 0);
}

// `kavri.exe --quit` from another process ends the program with exit code 0,
// as the tray's quit item does. That sender waits for this process to end,
// which it does only after the test: it is ended here.
TEST_F(program_journey, kavri_quit_from_another_process_ends_the_program_with_exit_code_0) {
    PROCESS_INFORMATION sender{};
    const int code = run([&](Page&) {
        std::wstring program = KAVRI_PROGRAM_PATH;
        std::wstring line = L"\"" + program + L"\" --quit";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &sender));
        const auto deadline = Clock::now() + 20s;
        while (!program_ended && Clock::now() < deadline) Sleep(50);
        EXPECT_TRUE(program_ended) << "the program still runs after kavri --quit";
    });
    EXPECT_EQ(code, 0);
    if (sender.hProcess != nullptr) {
        TerminateProcess(sender.hProcess, 1);
        CloseHandle(sender.hThread);
        CloseHandle(sender.hProcess);
    }
}

// `kavri.exe --help` names the log file, where a user looks when the
// program says nothing.
TEST(program_help, names_the_log_file) {
    const test::ScratchFolder scratch;
    const auto out_file = scratch.path / L"stdout.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::wstring program = KAVRI_PROGRAM_PATH;
    std::wstring line = L"\"" + program + L"\" --help";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process));
    CloseHandle(out);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exit_code, 0u);
    const std::string text = read_whole(out_file);
    EXPECT_NE(text.find("--quit"), std::string::npos) << text;
    EXPECT_NE(text.find("%LOCALAPPDATA%\\kavri\\kavri.log"), std::string::npos) << text;
}

// The real program, with no WebView2 runtime on this machine, as a caller
// that takes its stderr sees it.
TEST(program_without_webview2, exits_with_101_and_tells_a_caller_that_redirects_stderr_why) {
    const test::ScratchFolder scratch;
    const auto err_file = scratch.path / L"stderr.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err = CreateFileW(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(err, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = err;
    startup.hStdError = err;
    std::wstring program = KAVRI_PROGRAM_PATH;
    std::wstring line = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process));
    CloseHandle(err);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "kavri.exe did not end";
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exit_code, 101u);
    const std::string text = read_whole(err_file);
    EXPECT_NE(text.find("kavri: the web view cannot start: the Microsoft Edge WebView2 Runtime is not installed"),
              std::string::npos)
        << text;
}

// Started as Explorer starts it (no console, no standard streams), the
// program without a runtime shows why in a message box with the stderr
// line's text, writes that line to its log file, and exits with 101 once
// the box is closed.
TEST(program_without_webview2, shows_why_in_a_message_box_when_nobody_reads_stderr) {
    const std::filesystem::path log = platform::this_programs_log_path();
    const std::string expected = "the web view cannot start: the Microsoft Edge WebView2 Runtime is not installed";
    std::error_code missing;
    const auto log_size_before = std::filesystem::file_size(log, missing);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring program = KAVRI_PROGRAM_PATH;
    std::wstring line = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                               nullptr, &startup, &process));
    struct Search {
        DWORD process_id;
        HWND box = nullptr;
    } search{process.dwProcessId};
    for (int i = 0; i < 600 && search.box == nullptr; ++i) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t class_name[16] = L"";
                GetClassNameW(window, class_name, 16);
                if (owner != s.process_id || std::wstring(class_name) != L"#32770" || !IsWindowVisible(window))
                    return TRUE;
                s.box = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    std::wstring caption(64, L'\0'), text(4096, L'\0');
    if (search.box != nullptr) {
        caption.resize(GetWindowTextW(search.box, caption.data(), static_cast<int>(caption.size())));
        // The message box's text is its static control 0xFFFF.
        text.resize(GetDlgItemTextW(search.box, 0xFFFF, text.data(), static_cast<int>(text.size())));
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    }
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_NE(search.box, nullptr) << "no message box appeared; exit code " << exit_code;
    EXPECT_TRUE(ended) << "kavri.exe did not end after its message box was closed";
    EXPECT_EQ(exit_code, 101u);
    EXPECT_EQ(utf8_from_wide(caption), "kavri");
    EXPECT_EQ(utf8_from_wide(text).rfind(expected, 0), 0u) << utf8_from_wide(text);
    EXPECT_NE(utf8_from_wide(text).find("https://developer.microsoft.com/microsoft-edge/webview2/"),
              std::string::npos)
        << utf8_from_wide(text);
    // Other tests' programs write to the same file: this run's line is after
    // what was there (or the file was moved aside meanwhile).
    const std::string all = read_whole(log);
    const std::string mine = missing || log_size_before > all.size() ? all : all.substr(log_size_before);
    EXPECT_NE(mine.find("kavri: " + utf8_from_wide(text)), std::string::npos) << mine;
}

} // namespace
} // namespace kavri
