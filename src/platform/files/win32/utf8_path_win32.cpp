// A Windows path is UTF-16. std::filesystem's own UTF-8 conversions throw on
// ill-formed input (a name with an unpaired surrogate, which NTFS allows),
// so the conversion goes through wide_text, which repairs instead.
#include "platform/files/utf8_path.h"
#include "platform/files/win32/wide_text_win32.h"

namespace kavri {

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(wide_from_utf8(text)); }

std::string utf8_from_path(const std::filesystem::path& path) { return utf8_from_wide(path.native()); }

} // namespace kavri
