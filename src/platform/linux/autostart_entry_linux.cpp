#include "platform/linux/autostart_entry_linux.h"

#include "core/data_dir.h"
#include "core/product.h"
#include "platform/files/environment.h"
#include "platform/files/file_io.h"
#include "platform/files/utf8_path.h"

#include <system_error>

namespace kavri {

namespace fs = std::filesystem;

std::optional<fs::path> autostart_folder() {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const auto config = environment_variable("XDG_CONFIG_HOME");
        config && path_from_utf8(*config).is_absolute())
        return path_from_utf8(*config) / "autostart";
    if (auto home = home_folder()) return *home / ".config" / "autostart";
    return std::nullopt;
}

namespace {

// A desktop entry's string value escapes the backslash and the control
// characters a line cannot hold.
std::string desktop_string(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string desktop_exec_argument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    const bool needs_quotes = argument.find_first_of(reserved) != std::string_view::npos;
    if (needs_quotes) quoted += '"';
    for (char c : argument) {
        if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        if (c == '%') quoted += '%'; // a lone % would start a field code
        quoted += c;
    }
    if (needs_quotes) quoted += '"';
    // Exec is also a string value, whose own escape is the backslash.
    return desktop_string(quoted);
}

std::string autostart_entry(std::string_view program) {
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=kavri\n"
        "Comment=Keyboard launcher: windows, files, snippets, web search, clipboard\n";
    entry += "Exec=" + desktop_exec_argument(program) + "\n";
    // The session skips the entry once the program is gone, rather than
    // failing to start it at every login.
    entry += "TryExec=" + desktop_string(program) + "\n";
    entry += std::string("Icon=") + application_id + "\n";
    entry +=
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return entry;
}

std::expected<std::string, std::string> set_autostart(bool on, std::string_view program) {
    const auto folder = autostart_folder();
    if (!folder)
        return std::unexpected(
            std::string("cannot find the autostart folder: neither XDG_CONFIG_HOME nor HOME is set"));
    const fs::path entry = *folder / (std::string(application_id) + ".desktop");

    if (!on) {
        std::error_code error;
        if (!fs::remove(entry, error)) {
            if (error) return std::unexpected("cannot remove " + utf8_from_path(entry) + ": " + error.message());
            return "autostart was already off (no " + utf8_from_path(entry) + ")";
        }
        return "autostart off: removed " + utf8_from_path(entry);
    }

    std::error_code error;
    fs::create_directories(*folder, error);
    if (error)
        return std::unexpected("cannot create the autostart folder " + utf8_from_path(*folder) + ": " +
                               error.message());
    if (auto written = write_file_atomic(entry, autostart_entry(program)); !written)
        return std::unexpected("cannot write " + utf8_from_path(entry) + ": " + written.error());
    return "autostart on: wrote " + utf8_from_path(entry);
}

} // namespace kavri
