// A POSIX path is bytes; UTF-8 text and path names are the same bytes.
#include "platform/files/utf8_path.h"

namespace kavri {

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace kavri
