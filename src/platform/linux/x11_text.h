// Texts as X clients hand them over, made into UTF-8 that can travel as
// JSON.
#pragma once

#include <string>
#include <string_view>

namespace kavri::platform {

/// STRING data: ISO 8859-1, one byte per character.
std::string latin1_to_utf8(std::string_view bytes);

/// UTF8_STRING data as it is when valid; a byte that starts no valid
/// sequence becomes U+FFFD.
std::string valid_utf8(std::string bytes);

} // namespace kavri::platform
