// The walker reads folders with FindFirstFileExW and FindNextFileW: the
// basic information level leaves out the short 8.3 names, the large fetch
// takes many entries per call, and each entry's attributes tell folders and
// links apart without another call. A folder that vanishes or refuses access
// mid-walk only ends that folder.
#include "dir_walk.h"
#include "wide_text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kavri {
namespace {

// Each open search holds a handle and its fetch buffer. Past this many open
// folders the shallowest one still open is read to its end and closed.
constexpr std::size_t max_open_folders = 64;

struct ListedEntry {
    std::wstring name;
    bool folder = false;
};

// One folder of the walk: its open search with the entry it last gave, or,
// once drained, the entries that were still to come.
struct FolderReader {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool found_pending = false; // `found` holds the first entry, not yet taken
    std::vector<ListedEntry> rest;
    std::size_t next_rest = 0;
    std::size_t prefix_length = 0;      // "<folder><separator>" in the UTF-8 path
    std::size_t wide_prefix_length = 0; // the same in the UTF-16 path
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

// The next entry's name (valid until the next read of this folder); false at
// the end of the folder or on a read error.
bool read_next(FolderReader& reader, const wchar_t*& name, bool& folder) {
    if (reader.handle == INVALID_HANDLE_VALUE) {
        if (reader.next_rest == reader.rest.size()) return false;
        const ListedEntry& entry = reader.rest[reader.next_rest++];
        name = entry.name.c_str();
        folder = entry.folder;
        return true;
    }
    for (;;) {
        if (!reader.found_pending && !::FindNextFileW(reader.handle, &reader.found)) return false;
        reader.found_pending = false;
        if (is_dot_or_dot_dot(reader.found.cFileName)) continue;
        name = reader.found.cFileName;
        folder = is_folder_to_enter(reader.found);
        return true;
    }
}

void drain(FolderReader& reader) {
    const wchar_t* name = nullptr;
    bool folder = false;
    while (read_next(reader, name, folder)) reader.rest.push_back({name, folder});
    ::FindClose(reader.handle);
    reader.handle = INVALID_HANDLE_VALUE;
}

// `wide_path` ends with the folder's separator. A folder with no entries at
// all (a drive's empty root) fails like one that cannot be read: either way
// there is nothing to visit.
bool open_folder(std::wstring& wide_path, FolderReader& reader) {
    wide_path += L'*';
    reader.handle = ::FindFirstFileExW(wide_path.c_str(), FindExInfoBasic, &reader.found, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
    wide_path.pop_back();
    reader.found_pending = reader.handle != INVALID_HANDLE_VALUE;
    return reader.found_pending;
}

// "C:" names the working folder of drive C, so nothing goes between it and
// a name either.
bool ends_with_separator(std::string_view folder) {
    return folder.ends_with('\\') || folder.ends_with('/') || folder.ends_with(':');
}

// Paths below the folder are written the way the folder is: with forward
// slashes when it uses only those, else with backslashes.
char separator_for(std::string_view folder) {
    return folder.find('/') != std::string_view::npos && folder.find('\\') == std::string_view::npos ? '/' : '\\';
}

} // namespace

void walk_below(std::string_view folder, const std::function<WalkStep(const WalkEntry&)>& visit) {
    const char separator = separator_for(folder);
    std::string path(folder);
    std::wstring wide_path = wide_from_utf8(folder);
    if (!ends_with_separator(folder)) {
        path += separator;
        wide_path += L'\\';
    }
    // A starting folder that is a link is entered: the search follows it.
    FolderReader start;
    start.prefix_length = path.size();
    start.wide_prefix_length = wide_path.size();
    if (!open_folder(wide_path, start)) return;
    std::vector<FolderReader> stack;
    stack.push_back(std::move(start));
    // The open folders are always the last `open_count` of the stack.
    std::size_t open_count = 1;
    std::string name_text;

    while (!stack.empty()) {
        FolderReader& top = stack.back();
        const wchar_t* name = nullptr;
        bool folder_like = false;
        if (!read_next(top, name, folder_like)) {
            if (top.handle != INVALID_HANDLE_VALUE) {
                ::FindClose(top.handle);
                --open_count;
            }
            stack.pop_back();
            continue;
        }
        // A name that is not valid UTF-16 stays visibly invalid, so that the
        // caller leaves it out instead of naming some other file.
        name_text = wtf8_from_wide(name);
        path.resize(top.prefix_length);
        path += name_text;
        wide_path.resize(top.wide_prefix_length);
        wide_path += name;
        const WalkStep step = visit(WalkEntry{path, name_text});
        if (step == WalkStep::stop) break;
        if (step == WalkStep::skip || !folder_like) continue;

        if (open_count == max_open_folders) {
            static_assert(max_open_folders > 1);
            drain(stack[stack.size() - open_count]);
            --open_count;
        }
        path += separator;
        wide_path += L'\\';
        FolderReader child;
        child.prefix_length = path.size();
        child.wide_prefix_length = wide_path.size();
        if (!open_folder(wide_path, child)) continue;
        stack.push_back(std::move(child));
        ++open_count;
    }
    for (FolderReader& reader : stack) {
        if (reader.handle != INVALID_HANDLE_VALUE) ::FindClose(reader.handle);
    }
}

} // namespace kavri
