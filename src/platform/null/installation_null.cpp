// Without a desktop there is no installed tree to find, and no portable way
// to name the running program's own file.
#include "platform/installation.h"

namespace kavri::platform {

std::optional<std::filesystem::path> executable_path() { return std::nullopt; }

std::optional<std::filesystem::path> install_prefix() { return std::nullopt; }

} // namespace kavri::platform
