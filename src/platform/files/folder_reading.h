// What each system's file layer gives the folder walk (dir_walk.cpp): open a
// folder, read its next entry, set the rest of it aside, close it. The walk
// itself, depth first with a bounded number of folders open, is the same for
// every system.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kavri::folder_reading {

/// One folder being read: the system's open handle on it, or, once set
/// aside, the entries that were still to come. Each system defines it.
struct Folder;
struct FolderCloser {
    void operator()(Folder* folder) const;
};
using FolderHandle = std::unique_ptr<Folder, FolderCloser>;

/// The separator written between a folder and a name in it, on a walk that
/// starts at `start` (written as the user gave it).
char separator_for(std::string_view start);

/// Whether a name may follow `start` as it is, with no separator between.
bool ends_with_separator(std::string_view start);

/// Opens the folder a walk starts at; a link is followed. Null when it
/// cannot be read.
FolderHandle open_start(std::string_view start);

/// Opens, without following a link, the entry `parent` gave last as a
/// folder; `path` is that entry's whole path. Null when it is no folder or
/// cannot be read.
FolderHandle open_entry(Folder& parent, const std::string& path);

/// The next entry: its name as UTF-8 (valid until the next read of this
/// folder) and whether it may be a folder to enter (links are not). False at
/// the end of the folder or on a read error.
bool read_next(Folder& folder, std::string_view& name, bool& may_enter);

/// Reads what is left of the folder into memory and closes the system's
/// handle on it; read_next goes on from there.
void set_aside(Folder& folder);

} // namespace kavri::folder_reading
