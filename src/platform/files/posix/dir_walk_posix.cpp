// The walker reads folders with the POSIX calls directly: the entry types
// that readdir already reports let it skip a stat per entry, and a folder that
// vanishes or refuses access mid-walk only ends that folder, where
// std::filesystem's recursive iterator gives up on the whole walk.
#include "dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kavri {
namespace {

// Deep trees would otherwise hold one descriptor per level. Past this many
// open folders the shallowest one still open is read to its end and closed.
constexpr std::size_t max_open_folders = 64;

struct ListedEntry {
    std::string name;
    bool maybe_folder = false;
};

// One folder of the walk: its open handle, or, once drained, the entries
// that were still to come.
struct FolderReader {
    DIR* handle = nullptr;
    std::vector<ListedEntry> rest;
    std::size_t next_rest = 0;
    std::size_t prefix_length = 0; // "<folder>/" in the path buffer
};

// Links report DT_LNK and are never entered. File systems that leave the
// type unknown get a try at opening the entry as a folder instead of a stat.
bool maybe_folder(const dirent& entry) { return entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN; }

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The next entry's name (NUL-terminated, valid until the next read of this
// folder); false at the end of the folder or on a read error.
bool read_next(FolderReader& reader, const char*& name, bool& folder) {
    if (reader.handle == nullptr) {
        if (reader.next_rest == reader.rest.size()) return false;
        const ListedEntry& entry = reader.rest[reader.next_rest++];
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

void drain(FolderReader& reader) {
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

} // namespace

void walk_below(std::string_view folder, const std::function<WalkStep(const WalkEntry&)>& visit) {
    std::string path(folder);
    // A starting folder that is a link is entered: opendir follows it.
    DIR* start = opendir(path.c_str());
    if (start == nullptr) return;
    if (!path.ends_with('/')) path += '/';
    std::vector<FolderReader> stack;
    stack.push_back({start, {}, 0, path.size()});
    // The open folders are always the last `open_count` of the stack.
    std::size_t open_count = 1;

    while (!stack.empty()) {
        FolderReader& top = stack.back();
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
        const WalkStep step = visit(WalkEntry{path, name});
        if (step == WalkStep::stop) break;
        if (step == WalkStep::skip || !folder_like) continue;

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
    for (FolderReader& reader : stack) {
        if (reader.handle != nullptr) closedir(reader.handle);
    }
}

} // namespace kavri
