// The portable half of file_io.h: how temporary files are named, and the
// lock's ownership.
#include "platform/files/file_io.h"
#include "platform/files/temporary_names.h"

#include "platform/files/utf8_path.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

namespace kavri {
namespace {

std::string temporary_prefix(const std::filesystem::path& target) {
    // Appended rather than `"." + name`: GCC 12 at -O2 and above warns about
    // that operator+ with -Wrestrict, wrongly (GCC bug 105329).
    std::string prefix = ".";
    prefix += utf8_from_path(target.filename());
    prefix += ".tmp-";
    return prefix;
}

bool is_number(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string temporary_file_name(const std::filesystem::path& target, std::uint64_t process, std::uint64_t counter) {
    return temporary_prefix(target) + std::to_string(process) + "-" + std::to_string(counter);
}

// The process id and a counter keep two writers (two copies of the program,
// two threads) from trying the same name; the creation itself, exclusive,
// makes the name ours alone.
std::optional<std::filesystem::path>
make_temporary_beside(const std::filesystem::path& target, std::uint64_t process,
                      const std::function<NameTry(const std::filesystem::path& candidate)>& make) {
    static std::atomic<std::uint64_t> counter{0};
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = folder / path_from_utf8(temporary_file_name(target, process, counter++));
        switch (make(candidate)) {
        case NameTry::made: return candidate;
        case NameTry::taken: continue;
        case NameTry::failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path>
move_to_free_name_aside(const std::filesystem::path& path, std::string_view suffix,
                        const std::function<NameTry(const std::filesystem::path& candidate)>& move) {
    for (int number = 1; number < 1000; ++number) {
        std::filesystem::path candidate = path;
        candidate += path_from_utf8(suffix);
        // Two appends, not `"-" + text`: GCC 12 at -O2 and above warns about
        // that operator+ with -Wrestrict, wrongly (GCC bug 105329).
        if (number > 1) {
            candidate += path_from_utf8("-");
            candidate += path_from_utf8(std::to_string(number));
        }
        switch (move(candidate)) {
        case NameTry::made: return candidate;
        case NameTry::taken: continue;
        case NameTry::failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

bool is_temporary_file_name(const std::filesystem::path& target, std::string_view name) {
    const std::string prefix = temporary_prefix(target);
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && is_number(name.substr(0, dash)) && is_number(name.substr(dash + 1));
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
