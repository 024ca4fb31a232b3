#include "application.h"

#include "clipboard.h"
#include "clipboard_history.h"
#include "event_loop.h"
#include "host_commands.h"
#include "hotkey.h"
#include "launcher_actions.h"
#include "launcher_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {
namespace {

constexpr const char* usage = "usage: kavri [--screenshot FILE | --exit-when-loaded]\n"
                              "  --screenshot FILE   once the page has drawn, show the launcher, save a PNG\n"
                              "                      of it to FILE and exit\n"
                              "  --exit-when-loaded  print the time from start to the loaded page and exit\n";

struct Options {
    std::optional<std::string> screenshot_path;
    bool exit_when_loaded = false;
};

std::expected<Options, std::string> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--screenshot" && i + 1 < argc && !options.screenshot_path) {
            options.screenshot_path = argv[++i];
        } else if (arg == "--exit-when-loaded" && !options.exit_when_loaded) {
            options.exit_when_loaded = true;
        } else if (arg == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else {
            return std::unexpected("unexpected argument: " + std::string(arg));
        }
    }
    if (options.screenshot_path && options.exit_when_loaded)
        return std::unexpected(std::string("--screenshot and --exit-when-loaded exclude each other"));
    return options;
}

// Runs once, after the window exists and before the loop handles any event.
// Only a watcher that cannot start stops the program; the tray and the
// hotkey are extras the program can run without.
bool run_startup_hook(ClipboardHistory& history) {
    (void)rebuild_tray();
    if (auto started = platform::start_clipboard_watcher(history); !started) {
        std::fprintf(stderr, "kavri: %s\n", started.error().c_str());
        return false;
    }
    register_startup_hotkey();
    return true;
}

void add_screenshot(std::string path) {
    platform::save_launcher_screenshot(std::move(path), [](std::expected<void, std::string> saved) {
        if (!saved) std::fprintf(stderr, "kavri: no screenshot: %s\n", saved.error().c_str());
        platform::exit_event_loop(saved ? 0 : 1);
    });
}

void add_exit_when_loaded(std::chrono::steady_clock::time_point started) {
    platform::when_launcher_page_loaded([started] {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        std::printf("page loaded after %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        std::fflush(stdout);
        platform::exit_event_loop(0);
    });
}

} // namespace

int run_application(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();

    // Shared with the clipboard watcher, a detached thread that runs until
    // the process ends, so the history is never destroyed.
    auto& history = *new ClipboardHistory;

    if (!platform::init_desktop(argc, argv)) return startup_failure_exit_code;
    // GTK has taken its own options (--display and the like) off argv.
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "kavri: %s\n%s", options.error().c_str(), usage);
        return 2;
    }

    // The clipboard and the opener need no setting up before use; the hotkey
    // service gets its handler now and its combination in the start-up hook.
    platform::init_hotkeys([](unsigned event_time) { toggle_launcher_window(event_time); });

    auto dispatcher = [commands = host_commands(history)](std::string_view name, const Json& args) {
        return dispatch(commands, name, args);
    };
    if (auto created = platform::create_launcher_window(std::move(dispatcher)); !created) {
        std::fprintf(stderr, "kavri: %s\n", created.error().c_str());
        return startup_failure_exit_code;
    }
    if (!run_startup_hook(history)) return startup_failure_exit_code;

    if (options->screenshot_path) add_screenshot(*options->screenshot_path);
    if (options->exit_when_loaded) add_exit_when_loaded(started);
    return platform::run_event_loop();
}

} // namespace kavri
