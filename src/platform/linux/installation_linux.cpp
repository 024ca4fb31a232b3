#include "platform/installation.h"

#include "core/product.h"

#include <string>
#include <system_error>

namespace kavri::platform {

namespace fs = std::filesystem;

std::optional<fs::path> executable_path() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

std::optional<fs::path> install_prefix() {
    const auto program = executable_path();
    if (!program || program->parent_path().filename() != "bin") return std::nullopt;
    const fs::path prefix = program->parent_path().parent_path();
    std::error_code error;
    const auto icon = prefix / "share/icons/hicolor/scalable/apps" / (std::string(application_id) + ".svg");
    if (!fs::exists(icon, error)) return std::nullopt;
    return prefix;
}

} // namespace kavri::platform
