// The portable half of file_io.h: how temporary files are named, and
// clearing the ones an interrupted write left behind.
#include "file_io.h"

#include "log.h"
#include "utf8_path.h"

#include <algorithm>
#include <system_error>

namespace kavri {
namespace {

std::string temporary_prefix(const std::filesystem::path& target) {
    // Appended, not "." + string: g++ 12 at -O3 reports a false overlap there (-Wrestrict).
    return std::string(".").append(utf8_from_path(target.filename())).append(".tmp-");
}

bool is_number(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string temporary_file_name(const std::filesystem::path& target, std::uint64_t process, std::uint64_t counter) {
    return temporary_prefix(target) + std::to_string(process) + "-" + std::to_string(counter);
}

bool is_temporary_file_name(const std::filesystem::path& target, std::string_view name) {
    const std::string prefix = temporary_prefix(target);
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && is_number(name.substr(0, dash)) && is_number(name.substr(dash + 1));
}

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

// Only the release of the lock is the operating system's (the file layers).
FileLock::FileLock(FileLock&& other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

FileLock::~FileLock() { release(); }

} // namespace kavri
