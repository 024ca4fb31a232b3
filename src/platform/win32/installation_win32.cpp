// A Windows program is one self-contained file: its icon, version and
// manifest are resources inside it, and it finds no data beside itself, so
// there is no installed tree to look for.
#include "platform/installation.h"

#include <windows.h>

#include <string>

namespace kavri::platform {

namespace fs = std::filesystem;

std::optional<fs::path> executable_path() {
    // A path may be longer than MAX_PATH where long paths are enabled; a
    // buffer filled to the last character was too short.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            return fs::path(path);
        }
        if (path.size() >= 32768) return std::nullopt; // the longest path Windows has
        path.resize(path.size() * 2);
    }
}

std::optional<fs::path> install_prefix() { return std::nullopt; }

} // namespace kavri::platform
