// The walker's folders read with FindFirstFileExW and FindNextFileW: the
// basic information level leaves out the short 8.3 names, the large fetch
// takes many entries per call, and each entry's attributes tell folders and
// links apart without another call. Each folder keeps its own UTF-16 path,
// so that a name that is not valid UTF-16 is still entered as it is.
#include "platform/files/folder_reading.h"
#include "platform/files/win32/wide_text_win32.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kavri::folder_reading {
namespace {

struct ListedEntry {
    std::wstring name;
    bool folder = false;
};

// Symbolic links, junctions and mounted volumes name another place and are
// not entered. Other reparse points are folders of their own: a cloud
// placeholder (OneDrive often holds the Desktop) is one. A reparse point
// without a tag is taken for a link: wine lists a host's symbolic links so.
bool is_folder_to_enter(const WIN32_FIND_DATAW& entry) {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    const DWORD tag = entry.dwReserved0;
    return tag != 0 && !IsReparseTagNameSurrogate(tag);
}

bool is_dot_or_dot_dot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

} // namespace

struct Folder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool found_pending = false; // `found` holds the first entry, not yet taken
    std::wstring path;          // ends with the separator
    const wchar_t* last_name = nullptr;
    std::string name_text; // last_name as UTF-8
    std::vector<ListedEntry> rest;
    std::size_t next_rest = 0;

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (handle != INVALID_HANDLE_VALUE) ::FindClose(handle);
    }
};

void FolderCloser::operator()(Folder* folder) const { std::default_delete<Folder>()(folder); }

namespace {

// `path` ends with the folder's separator. A folder with no entries at all
// (a drive's empty root) fails like one that cannot be read: either way
// there is nothing to visit.
FolderHandle open_folder(std::wstring path) {
    auto folder = std::make_unique<Folder>();
    folder->path = std::move(path);
    folder->path += L'*';
    folder->handle = ::FindFirstFileExW(folder->path.c_str(), FindExInfoBasic, &folder->found,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    folder->path.pop_back();
    if (folder->handle == INVALID_HANDLE_VALUE) return nullptr;
    folder->found_pending = true;
    return FolderHandle(folder.release());
}

// The next entry's UTF-16 name and whether to enter it.
bool read_next_wide(Folder& folder, const wchar_t*& name, bool& may_enter) {
    if (folder.handle == INVALID_HANDLE_VALUE) {
        if (folder.next_rest == folder.rest.size()) return false;
        const ListedEntry& entry = folder.rest[folder.next_rest++];
        name = entry.name.c_str();
        may_enter = entry.folder;
        return true;
    }
    for (;;) {
        if (!folder.found_pending && !::FindNextFileW(folder.handle, &folder.found)) return false;
        folder.found_pending = false;
        if (is_dot_or_dot_dot(folder.found.cFileName)) continue;
        name = folder.found.cFileName;
        may_enter = is_folder_to_enter(folder.found);
        return true;
    }
}

} // namespace

// Paths below the folder are written the way the folder is: with forward
// slashes when it uses only those, else with backslashes.
char separator_for(std::string_view start) {
    return start.find('/') != std::string_view::npos && start.find('\\') == std::string_view::npos ? '/' : '\\';
}

// "C:" names the working folder of drive C, so nothing goes between it and
// a name either.
bool ends_with_separator(std::string_view start) {
    return start.ends_with('\\') || start.ends_with('/') || start.ends_with(':');
}

FolderHandle open_start(std::string_view start) {
    // A starting folder that is a link is entered: the search follows it.
    std::wstring path = wide_from_utf8(start);
    if (!ends_with_separator(start)) path += L'\\';
    return open_folder(std::move(path));
}

FolderHandle open_entry(Folder& parent, const std::string& /*path*/) {
    return open_folder(parent.path + parent.last_name + L'\\');
}

bool read_next(Folder& folder, std::string_view& name, bool& may_enter) {
    if (!read_next_wide(folder, folder.last_name, may_enter)) return false;
    // A name that is not valid UTF-16 stays visibly invalid, so that the
    // caller leaves it out instead of naming some other file.
    folder.name_text = wtf8_from_wide(folder.last_name);
    name = folder.name_text;
    return true;
}

void set_aside(Folder& folder) {
    const wchar_t* name = nullptr;
    bool may_enter = false;
    while (read_next_wide(folder, name, may_enter)) folder.rest.push_back({name, may_enter});
    ::FindClose(folder.handle);
    folder.handle = INVALID_HANDLE_VALUE;
}

} // namespace kavri::folder_reading
