// The walker's folders read with the POSIX calls directly: the entry types
// that readdir already reports let it skip a stat per entry, and a folder
// below the start is opened relative to its parent's descriptor.
#include "platform/files/folder_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kavri::folder_reading {
namespace {

struct ListedEntry {
    std::string name;
    bool maybe_folder = false;
};

// Links report DT_LNK and are never entered. File systems that leave the
// type unknown get a try at opening the entry as a folder instead of a stat.
bool maybe_folder(const dirent& entry) { return entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN; }

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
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

struct Folder {
    DIR* handle = nullptr;
    const char* last_name = nullptr; // of the entry read last
    std::vector<ListedEntry> rest;
    std::size_t next_rest = 0;

    explicit Folder(DIR* opened) : handle(opened) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (handle != nullptr) closedir(handle);
    }
};

void FolderCloser::operator()(Folder* folder) const { std::default_delete<Folder>()(folder); }

char separator_for(std::string_view /*start*/) { return '/'; }

bool ends_with_separator(std::string_view start) { return start.ends_with('/'); }

FolderHandle open_start(std::string_view start) {
    // A starting folder that is a link is entered: opendir follows it.
    DIR* handle = opendir(std::string(start).c_str());
    if (handle == nullptr) return nullptr;
    return FolderHandle(std::make_unique<Folder>(handle).release());
}

FolderHandle open_entry(Folder& parent, const std::string& path) {
    // Below a folder set aside there is no handle to open from, so the
    // entry is opened by its path, which starts at the working folder when
    // the search folder is relative.
    DIR* handle = parent.handle != nullptr ? open_subfolder(dirfd(parent.handle), parent.last_name)
                                           : open_subfolder(AT_FDCWD, path.c_str());
    if (handle == nullptr) return nullptr;
    return FolderHandle(std::make_unique<Folder>(handle).release());
}

bool read_next(Folder& folder, std::string_view& name, bool& may_enter) {
    if (folder.handle == nullptr) {
        if (folder.next_rest == folder.rest.size()) return false;
        const ListedEntry& entry = folder.rest[folder.next_rest++];
        folder.last_name = entry.name.c_str();
        name = entry.name;
        may_enter = entry.maybe_folder;
        return true;
    }
    while (const dirent* entry = readdir(folder.handle)) {
        if (is_dot_or_dot_dot(entry->d_name)) continue;
        folder.last_name = entry->d_name;
        name = entry->d_name;
        may_enter = maybe_folder(*entry);
        return true;
    }
    return false;
}

void set_aside(Folder& folder) {
    while (const dirent* entry = readdir(folder.handle)) {
        if (!is_dot_or_dot_dot(entry->d_name)) folder.rest.push_back({entry->d_name, maybe_folder(*entry)});
    }
    closedir(folder.handle);
    folder.handle = nullptr;
}

} // namespace kavri::folder_reading
