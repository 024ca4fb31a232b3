// Where the running program lives: an installed tree (PREFIX/bin/kavri with
// its data under PREFIX/share) or a build folder.
#pragma once

#include <filesystem>
#include <optional>

namespace kavri::platform {

/// The running program's own file as an absolute path.
std::optional<std::filesystem::path> executable_path();

/// PREFIX when the program runs as PREFIX/bin/kavri and its icons are
/// installed under PREFIX/share/icons; nullopt in a build folder.
std::optional<std::filesystem::path> install_prefix();

} // namespace kavri::platform
