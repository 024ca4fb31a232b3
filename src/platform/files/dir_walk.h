// The directory walker that file search runs on: every entry below a
// folder, depth first, links not entered. The folders are read with the
// system's calls (posix/ or win32/).
#pragma once

#include <functional>
#include <string_view>

namespace kavri {

/// What the walk does after an entry: go on (entering it when it is a
/// folder), go on without entering it, or end the whole walk.
enum class WalkStep { enter, skip, stop };

/// One entry below the starting folder: its path (the starting folder's text
/// as given, a separator unless it already ends with one, then the path
/// below it) and its own name, both valid only during the call.
struct WalkEntry {
    std::string_view path;
    std::string_view name;
};

/// Visits every entry below `folder` (not the folder itself), depth first:
/// each folder is directly followed by its contents. Links below the folder
/// are not entered; a starting folder that is a link is. Entries are in the
/// order the file system lists them. A folder that cannot be opened or read
/// is skipped, and the walk goes on with its next sibling.
void walk_below(std::string_view folder, const std::function<WalkStep(const WalkEntry&)>& visit);

} // namespace kavri
