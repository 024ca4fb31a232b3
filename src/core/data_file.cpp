#include "core/data_file.h"

#include "core/data_problems.h"
#include "core/log.h"
#include "platform/files/utf8_path.h"

#include <ctime>
#include <system_error>

namespace kavri {
namespace {

std::filesystem::path lock_path_for(const std::filesystem::path& path) {
    // Appended rather than `"." + name`: GCC 12 at -O2 and above warns about
    // that operator+ with -Wrestrict, wrongly (GCC bug 105329).
    std::string name = ".";
    name += utf8_from_path(path.filename());
    name += ".lock";
    return path.parent_path() / path_from_utf8(name);
}

// Local time, as the user will look for the file by when it happened.
std::string unreadable_suffix() {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    return std::string(".unreadable-") + stamp;
}

} // namespace

std::size_t remove_stale_temporaries(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::size_t removed = 0;
    std::error_code error;
    // No folder yet: the write that follows reports it.
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const auto& entry = *it;
        if (!is_temporary_file_name(target, utf8_from_path(entry.path().filename()))) continue;
        // A link or a folder of the same name is not something we wrote.
        std::error_code status_error;
        if (!entry.is_regular_file(status_error) || entry.is_symlink(status_error)) continue;
        std::error_code remove_error;
        if (std::filesystem::remove(entry.path(), remove_error)) {
            ++removed;
        } else if (remove_error) {
            log_warning("cannot remove " + utf8_from_path(entry.path()) + ": " + remove_error.message());
        }
    }
    return removed;
}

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
    if (written && kept) report_kept_data_file(update.path, unusable_reason(update.stored), *kept);
    if (!written && kept) {
        // Nothing new was stored: the old file goes back to its name.
        std::error_code error;
        std::filesystem::rename(*kept, update.path, error);
        if (error) log_error("cannot put " + utf8_from_path(*kept) + " back: " + error.message());
    }
    return written;
}

std::string unusable_reason(const FileRead& stored) {
    if (stored.state == ReadState::unusable) return stored.error;
    return unusable_text_reason(stored.bytes);
}

std::string file_version_text(const std::filesystem::path& path) {
    const auto stamp = file_stamp(path);
    if (!stamp) return "no stamp";
    return std::to_string(stamp->device) + ":" + std::to_string(stamp->inode) + ":" + std::to_string(stamp->size) +
           ":" + std::to_string(stamp->modified_ns) + ":" + std::to_string(stamp->changed_ns);
}

} // namespace kavri
