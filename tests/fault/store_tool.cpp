// The real stores driven from the command line, so a test can run them in
// another process: under the fault-injection shim, or two at once.
//   store_tool load-snippets | load-settings | read-settings
//   store_tool save-snippet <title> | delete-snippet <title> | save-settings <shortcut>
//   store_tool save-snippets <prefix> <count>   (prints how many were acknowledged)
// A save prints "ok" or "error: <text>" and exits 0 or 1.
#include "core/app_settings.h"
#include "core/snippets.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int report(const std::expected<void, std::string>& result) {
    if (result) {
        std::puts("ok");
        return 0;
    }
    std::printf("error: %s\n", result.error().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kavri;
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "load-snippets" && argc == 2) {
        std::puts(snippets_to_json(load_snippets()).dump().c_str());
        return 0;
    }
    if (command == "load-settings" && argc == 2) {
        std::puts(settings_to_json(load_settings()).dump().c_str());
        return 0;
    }
    if (command == "read-settings" && argc == 2) {
        const auto settings = read_settings();
        if (!settings) {
            std::printf("error: %s\n", settings.error().c_str());
            return 1;
        }
        std::puts(settings_to_json(*settings).dump().c_str());
        return 0;
    }
    if (command == "save-snippet" && argc == 3) return report(save_snippet(Snippet{argv[2], "text", std::nullopt}));
    if (command == "delete-snippet" && argc == 3) return report(delete_snippet(argv[2]));
    if (command == "save-settings" && argc == 3) {
        SettingsUpdate update;
        update.shortcut = argv[2];
        update.theme_color = "zinc";
        const auto saved = save_settings(update);
        return report(saved ? std::expected<void, std::string>{} : std::unexpected(saved.error()));
    }
    if (command == "save-snippets" && argc == 4) {
        const int count = std::atoi(argv[3]);
        int acknowledged = 0;
        for (int i = 0; i < count; ++i) {
            const auto saved =
                save_snippet(Snippet{std::string(argv[2]) + "-" + std::to_string(i), "text", std::nullopt});
            if (saved) {
                ++acknowledged;
            } else {
                std::fprintf(stderr, "save %d: %s\n", i, saved.error().c_str());
            }
        }
        std::printf("%d\n", acknowledged);
        return 0;
    }
    std::fputs(
        "usage: store_tool load-snippets|load-settings|read-settings|save-snippet T|delete-snippet T|save-settings "
        "S|"
        "save-snippets PREFIX COUNT\n",
        stderr);
    return 2;
}
