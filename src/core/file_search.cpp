#include "file_search.h"

#include "unicode_text.h"

// The walker reads folders with the POSIX calls directly: the entry types
// that readdir already reports let it skip a stat per entry, and a folder that
// vanishes or refuses access mid-walk only ends that folder, where
// std::filesystem's recursive iterator gives up on the whole walk. This is
// the one place in the portable core that uses POSIX headers.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavri {
namespace {

// Deep trees would otherwise hold one descriptor per level. Past this many
// open folders the shallowest one still open is read to its end and closed.
constexpr std::size_t max_open_folders = 64;

struct listed_entry {
    std::string name;
    bool maybe_folder = false;
};

// One folder of the walk: its open handle, or, once drained, the entries
// that were still to come.
struct folder_reader {
    DIR* handle = nullptr;
    std::vector<listed_entry> rest;
    std::size_t next_rest = 0;
    std::size_t prefix_length = 0; // "<folder>/" in the path buffer
};

// Links report DT_LNK and are never entered. File systems that leave the
// type unknown get a try at opening the entry as a folder instead of a stat.
bool maybe_folder(const dirent& entry) { return entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN; }

bool is_dot_or_dot_dot(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// The next entry's name (NUL-terminated, valid until the next read of this
// folder); false at the end of the folder or on a read error.
bool read_next(folder_reader& reader, const char*& name, bool& folder) {
    if (reader.handle == nullptr) {
        if (reader.next_rest == reader.rest.size()) return false;
        const listed_entry& entry = reader.rest[reader.next_rest++];
        name = entry.name.c_str();
        folder = entry.maybe_folder;
        return true;
    }
    while (const dirent* entry = readdir(reader.handle)) {
        if (is_dot_or_dot_dot(entry->d_name)) continue;
        name = entry->d_name;
        folder = maybe_folder(*entry);
        return true;
    }
    return false;
}

void drain(folder_reader& reader) {
    while (const dirent* entry = readdir(reader.handle)) {
        if (!is_dot_or_dot_dot(entry->d_name)) reader.rest.push_back({entry->d_name, maybe_folder(*entry)});
    }
    closedir(reader.handle);
    reader.handle = nullptr;
}

// Opens a folder below the starting one without following a link, so an
// entry swapped for a link after it was listed is not entered either.
DIR* open_subfolder(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* handle = fdopendir(fd);
    if (handle == nullptr) close(fd);
    return handle;
}

// Lower-cases `name` into `lowered`; false when the name is not valid UTF-8.
bool lower_name(std::string_view name, std::string& lowered) {
    lowered.assign(name);
    for (char& c : lowered) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            if (!is_valid_utf8(name)) return false;
            lowered = to_lower_full(name);
            return true;
        }
        if (byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte + ('a' - 'A'));
    }
    return true;
}

// The starting folder's own name: its last part, ignoring trailing
// separators and "." parts; a folder without one ("/", ".", "a/..") is named
// by its whole text.
std::string_view start_folder_name(std::string_view folder) {
    std::string_view rest = folder;
    while (true) {
        while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        if (!rest.ends_with("/.")) break;
        rest.remove_suffix(2);
    }
    const std::size_t slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return folder;
    return name;
}

void search_folder(const std::string& folder, std::string_view needle, std::vector<std::string>& results) {
    // Every path found here starts with the folder's text, so a folder that is
    // not valid UTF-8 can yield nothing.
    if (folder.empty() || !is_valid_utf8(folder)) return;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;

    std::string lowered;
    if (lower_name(start_folder_name(folder), lowered) && lowered.find(needle) != std::string::npos) {
        results.push_back(folder);
        if (results.size() >= file_search_limit) return;
    }

    // A starting folder that is a link is entered: opendir follows it.
    DIR* start = opendir(folder.c_str());
    if (start == nullptr) return;
    std::string path = folder;
    if (!path.ends_with('/')) path += '/';
    std::vector<folder_reader> stack;
    stack.push_back({start, {}, 0, path.size()});
    // The open folders are always the last `open_count` of the stack.
    std::size_t open_count = 1;

    while (!stack.empty()) {
        folder_reader& top = stack.back();
        const char* name = nullptr;
        bool folder_like = false;
        if (!read_next(top, name, folder_like)) {
            if (top.handle != nullptr) {
                closedir(top.handle);
                --open_count;
            }
            stack.pop_back();
            continue;
        }
        path.resize(top.prefix_length);
        path.append(name);
        // Nothing at or below a name that is not valid UTF-8 can be returned.
        if (!lower_name(name, lowered)) continue;
        if (lowered.find(needle) != std::string::npos) {
            results.push_back(path);
            if (results.size() >= file_search_limit) break;
        }
        if (!folder_like) continue;

        if (open_count == max_open_folders) {
            // Never the top folder, whose entry `name` may point into.
            static_assert(max_open_folders > 1);
            drain(stack[stack.size() - open_count]);
            --open_count;
        }
        // Below a drained folder there is no handle to open from, so the
        // subfolder is opened by its path, which starts at the working folder
        // when the search folder is relative.
        DIR* child = top.handle != nullptr ? open_subfolder(dirfd(top.handle), name)
                                           : open_subfolder(AT_FDCWD, path.c_str());
        if (child == nullptr) continue;
        path += '/';
        stack.push_back({child, {}, 0, path.size()});
        ++open_count;
    }
    for (folder_reader& reader : stack) {
        if (reader.handle != nullptr) closedir(reader.handle);
    }
}

} // namespace

std::vector<std::string> search_files(std::string_view query, const std::vector<std::string>& dirs) {
    if (is_blank(query)) return {};
    // Leading and trailing spaces stay part of the needle.
    const std::string needle = to_lower_full(query);
    std::vector<std::string> results;
    for (const std::string& folder : dirs) {
        search_folder(folder, needle, results);
        if (results.size() >= file_search_limit) break;
    }
    return results;
}

} // namespace kavri
