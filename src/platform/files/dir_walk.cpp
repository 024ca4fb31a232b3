// The walk of walk_below, the same for every system: depth first, with at
// most a bounded number of folders open at once. Each system's file layer
// reads the folders (folder_reading.h). A folder that vanishes or refuses
// access mid-walk only ends that folder, where std::filesystem's recursive
// iterator gives up on the whole walk.
#include "platform/files/dir_walk.h"

#include "platform/files/folder_reading.h"

#include <string>
#include <vector>

namespace kavri {
namespace {

// Deep trees would otherwise hold a handle (and a read buffer) per level.
// Past this many open folders the shallowest one still open is set aside:
// read to its end and closed.
constexpr std::size_t max_open_folders = 64;

struct Level {
    folder_reading::FolderHandle folder;
    bool open = true;
    std::size_t prefix_length = 0; // "<folder><separator>" in the path
};

} // namespace

void walk_below(std::string_view folder, const std::function<WalkStep(const WalkEntry&)>& visit) {
    folder_reading::FolderHandle start = folder_reading::open_start(folder);
    if (!start) return;
    const char separator = folder_reading::separator_for(folder);
    std::string path(folder);
    if (!folder_reading::ends_with_separator(folder)) path += separator;
    std::vector<Level> stack;
    stack.push_back({std::move(start), true, path.size()});
    // The open folders are always the last `open_count` of the stack.
    std::size_t open_count = 1;

    while (!stack.empty()) {
        Level& top = stack.back();
        std::string_view name;
        bool may_enter = false;
        if (!folder_reading::read_next(*top.folder, name, may_enter)) {
            if (top.open) --open_count;
            stack.pop_back();
            continue;
        }
        path.resize(top.prefix_length);
        path += name;
        const WalkStep step = visit(WalkEntry{path, name});
        if (step == WalkStep::stop) break;
        if (step == WalkStep::skip || !may_enter) continue;

        if (open_count == max_open_folders) {
            // Never the top folder, whose entry `name` may point into.
            static_assert(max_open_folders > 1);
            Level& shallowest = stack[stack.size() - open_count];
            folder_reading::set_aside(*shallowest.folder);
            shallowest.open = false;
            --open_count;
        }
        folder_reading::FolderHandle child = folder_reading::open_entry(*top.folder, path);
        if (!child) continue;
        path += separator;
        stack.push_back({std::move(child), true, path.size()});
        ++open_count;
    }
}

} // namespace kavri
