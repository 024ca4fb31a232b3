#include "core/file_search.h"

#include "core/unicode_text.h"
#include "platform/files/dir_walk.h"
#include "platform/files/utf8_path.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavri {
namespace {

// Folds `name` into `lowered` as queries are matched (width, case and kana
// set aside); false when the name is not valid UTF-8.
bool lower_name(std::string_view name, std::string& lowered) {
    lowered.assign(name);
    for (char& c : lowered) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            if (!is_valid_utf8(name)) return false;
            lowered = fold_for_matching(name);
            return true;
        }
        if (byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte + ('a' - 'A'));
    }
    return true;
}

// Windows takes the backslash as a separator too.
constexpr std::string_view separators =
    std::filesystem::path::preferred_separator == '/' ? std::string_view("/") : std::string_view("/\\");

bool is_separator(char c) { return separators.find(c) != std::string_view::npos; }

// The starting folder's own name: its last part, ignoring trailing
// separators and "." parts; a folder without one ("/", ".", "a/..") is named
// by its whole text.
std::string_view start_folder_name(std::string_view folder) {
    std::string_view rest = folder;
    while (true) {
        while (!rest.empty() && is_separator(rest.back())) rest.remove_suffix(1);
        if (rest.size() < 2 || rest.back() != '.' || !is_separator(rest[rest.size() - 2])) break;
        rest.remove_suffix(2);
    }
    const std::size_t slash = rest.find_last_of(separators);
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return folder;
    return name;
}

void search_folder(const std::string& folder, std::string_view needle, std::vector<std::string>& results) {
    // Every path found here starts with the folder's text, so a folder that is
    // not valid UTF-8 can yield nothing.
    if (folder.empty() || !is_valid_utf8(folder)) return;
    std::error_code error;
    if (!std::filesystem::is_directory(path_from_utf8(folder), error)) return;

    std::string lowered;
    if (lower_name(start_folder_name(folder), lowered) && lowered.find(needle) != std::string::npos) {
        results.push_back(folder);
        if (results.size() >= file_search_limit) return;
    }

    walk_below(folder, [&](const WalkEntry& entry) {
        // A name that is not valid UTF-8 cannot be shown, so it is no row;
        // the names below it may be, and are looked at.
        if (!lower_name(entry.name, lowered)) return WalkStep::enter;
        if (lowered.find(needle) != std::string::npos) {
            results.emplace_back(entry.path);
            if (results.size() >= file_search_limit) return WalkStep::stop;
        }
        return WalkStep::enter;
    });
}

} // namespace

std::vector<std::string> search_files(std::string_view query, const std::vector<std::string>& dirs) {
    if (is_blank(query)) return {};
    // Leading and trailing spaces stay part of the needle.
    const std::string needle = fold_for_matching(query);
    std::vector<std::string> results;
    for (const std::string& folder : dirs) {
        search_folder(folder, needle, results);
        if (results.size() >= file_search_limit) break;
    }
    return results;
}

} // namespace kavri
