// Text <-> path conversion. Every UTF-8 text that becomes a path, and every
// path that becomes text, goes through these two: std::filesystem::path's
// char constructor and string() use the narrow code page on Windows, which
// mangles a home folder with Japanese letters. char8_t is UTF-8 everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kavri {

/// The path named by the UTF-8 text. On POSIX systems the bytes are kept as
/// they are, valid or not; on Windows each ill-formed sequence becomes U+FFFD.
/// Never throws. (The platform file layer implements these.)
std::filesystem::path path_from_utf8(std::string_view text);

/// The path's name as UTF-8 text (on POSIX systems, its bytes as they are;
/// on Windows an unpaired surrogate becomes U+FFFD). Never throws.
std::string utf8_from_path(const std::filesystem::path& path);

} // namespace kavri
