#include "data_file.h"

#include "log.h"
#include "utf8_path.h"

#include <ctime>
#include <system_error>

namespace kavri {
namespace {

std::filesystem::path lock_path_for(const std::filesystem::path& path) {
    // Appended, not "." + string: g++ 12 at -O3 reports a false overlap there (-Wrestrict).
    return path.parent_path() /
           path_from_utf8(std::string(".").append(utf8_from_path(path.filename())).append(".lock"));
}

// Local time, as the user will look for the file by when it happened.
std::string unreadable_suffix() {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    return std::string(".unreadable-") + stamp;
}

} // namespace

std::expected<DataFileUpdate, std::string> begin_data_file_update(const std::filesystem::path& path) {
    auto lock = lock_file(lock_path_for(path));
    if (!lock) return std::unexpected(lock.error());
    // Every writer holds the lock, so a temporary seen now is no live write's.
    remove_stale_temporaries(path);
    FileRead stored = read_data_file(path);
    if (stored.state == ReadState::failed) return std::unexpected(stored.error);
    return DataFileUpdate{path, std::move(*lock), std::move(stored)};
}

std::expected<void, std::string> finish_data_file_update(DataFileUpdate& update, std::string_view text,
                                                         bool stored_is_unusable) {
    std::optional<std::filesystem::path> kept;
    if (stored_is_unusable && update.stored.state != ReadState::missing) {
        if (auto writable = check_writable(update.path); !writable) return writable;
        auto renamed = rename_aside(update.path, unreadable_suffix());
        if (!renamed) return std::unexpected(renamed.error());
        kept = std::move(*renamed);
    }
    auto written = write_file_atomic(update.path, text);
    if (!written && kept) {
        // Nothing new was stored: the old file goes back to its name.
        std::error_code error;
        std::filesystem::rename(*kept, update.path, error);
        if (error) log_error("cannot put " + utf8_from_path(*kept) + " back: " + error.message());
    }
    return written;
}

} // namespace kavri
