#include "app/application.h"

#include "app/command_line_actions.h"
#include "app/host_commands.h"
#include "app/launcher_actions.h"
#include "app/page_requests.h"
#include "core/clipboard_history.h"
#include "core/command_line.h"
#include "core/data_problems.h"
#include "core/log.h"
#include "platform/clipboard.h"
#include "platform/desktop_notification.h"
#include "platform/event_loop.h"
#include "platform/hotkey.h"
#include "platform/installed_apps.h"
#include "platform/launcher_window.h"
#include "platform/remote_control.h"
#include "platform/tray.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {
namespace {

// The shutdown of every service started, run in the reverse order of the
// starts before the program returns: each one still finds the services it
// stands on (the window finds COM and the loop's window), and none is left
// to static destructors, after main, when the browser's processes may be
// left behind or the exit may hang.
class Shutdowns {
public:
    Shutdowns() = default;
    Shutdowns(const Shutdowns&) = delete;
    Shutdowns& operator=(const Shutdowns&) = delete;
    ~Shutdowns() { run(); }

    void add(std::function<void()> shutdown) { m_steps.push_back(std::move(shutdown)); }
    void run() {
        while (!m_steps.empty()) {
            const auto shutdown = std::move(m_steps.back());
            m_steps.pop_back();
            shutdown();
        }
    }

private:
    std::vector<std::function<void()>> m_steps;
};

// Runs once, after the window exists and before the loop handles any event.
// Only a watcher that cannot start stops the program; the tray and the
// hotkey are extras the program can run without.
std::expected<platform::ClipboardWatcher, std::string> run_startup_hook(ClipboardHistory& history) {
    rebuild_tray_reporting();
    auto watcher = platform::start_clipboard_watcher(history);
    if (watcher) register_startup_hotkey();
    // Listing the applications competes with the page's own start-up for
    // the disk and the processor, and the first list is wanted only once
    // the page asks for rows: it starts once the page is in.
    platform::when_launcher_page_loaded(platform::start_installed_apps_listing);
    return watcher;
}

// A data file that cannot be used is told on the desktop as well as in the
// log: the program has no console, and a file that reads as nothing makes
// every snippet vanish. The stores find it on any thread.
void tell_data_problems_on_the_desktop() {
    set_data_problem_listener([](const DataFileProblem& problem) {
        platform::run_on_main_thread([notice = data_problem_notice(problem)] {
            platform::show_desktop_notification(notice.summary, notice.body);
        });
    });
}

void on_remote_request(platform::RemoteRequest request) {
    switch (request) {
    case platform::RemoteRequest::toggle: toggle_launcher_window(0); break;
    case platform::RemoteRequest::show: show_and_focus_launcher_window(0); break;
    case platform::RemoteRequest::hide: hide_launcher_window_if_shown(); break;
    // As the tray's quit item and the session's end do.
    case platform::RemoteRequest::quit: platform::exit_event_loop(0); break;
    }
}

void add_screenshot(std::string path) {
    platform::save_launcher_screenshot(std::move(path), [](std::expected<void, std::string> saved) {
        if (!saved) write_text(stderr, "kavri: no screenshot: " + saved.error() + "\n");
        platform::exit_event_loop(saved ? 0 : 1);
    });
}

void add_exit_when_loaded(std::chrono::steady_clock::time_point started) {
    platform::when_launcher_page_loaded([started] {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        write_text(stdout,
                   "page loaded after " +
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) +
                       " ms\n");
        platform::exit_event_loop(0);
    });
}

} // namespace

int run_application(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    platform::connect_standard_streams();

    // Read before the desktop is opened: --help, --version, --autostart and
    // the remote-control options need no desktop.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const auto options = parse_command_line(args);
    if (!options) {
        write_text(stderr, "kavri: " + options.error() + "\n" + command_line_usage);
        return 2;
    }
    if (auto exit_code = run_command_line_action(*options)) return *exit_code;

    // Shared with the clipboard watcher, which is stopped before it goes:
    // the watcher is made later, so it is destroyed first.
    ClipboardHistory history;
    std::optional<platform::ClipboardWatcher> watcher;
    Shutdowns shutdowns;

    if (!platform::init_desktop(argc, argv)) return startup_failure_exit_code;
    // Undoes exit_on_stop_signals too.
    shutdowns.add(platform::shutdown_desktop);
    // A logout, `kill` or Ctrl+C in a terminal ends the program as its quit
    // item does, with exit code 0.
    platform::exit_on_stop_signals();

    // The clipboard and the opener need no setting up before use; the hotkey
    // service gets its handler now and its combination in the start-up hook.
    platform::init_hotkeys([](platform::UserEventTime event_time) { toggle_launcher_window(event_time); });
    shutdowns.add(platform::shutdown_hotkeys);

    tell_data_problems_on_the_desktop();
    PageRequests requests(host_commands(history));
    auto handler = [&requests](std::string message, platform::BridgeReply reply) {
        requests.handle(std::move(message), std::move(reply));
    };
    if (auto created = platform::create_launcher_window(std::move(handler)); !created) {
        report_startup_failure(created.error());
        shutdowns.run();
        return startup_failure_exit_code;
    }
    shutdowns.add(platform::destroy_launcher_window);
    auto first_watcher = run_startup_hook(history);
    shutdowns.add(platform::remove_tray_icon);
    if (!first_watcher) {
        report_startup_failure(first_watcher.error());
        shutdowns.run();
        return startup_failure_exit_code;
    }
    watcher.emplace(std::move(*first_watcher));
    shutdowns.add([&watcher] { watcher.reset(); });
    // Started by the start-up hook once the page is in.
    shutdowns.add(platform::stop_installed_apps_listing);
    // Taking the remote-control name is asynchronous and start-up does not
    // wait for it.
    platform::start_remote_control(on_remote_request);
    shutdowns.add(platform::stop_remote_control);

    if (const auto& path = options->screenshot_path) add_screenshot(*path);
    if (options->exit_when_loaded) add_exit_when_loaded(started);
    const int exit_code = platform::run_event_loop();
    // While the page's requests and their queues are still there.
    shutdowns.run();
    return exit_code;
}

} // namespace kavri
