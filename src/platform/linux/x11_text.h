// Texts as X clients hand them over, made into UTF-8 that can travel as
// JSON. UTF8_STRING data that is not valid goes through the core's one
// repair, replace_invalid_utf8.
#pragma once

#include <string>
#include <string_view>

namespace kavri::platform {

/// STRING data: ISO 8859-1, one byte per character.
std::string latin1_to_utf8(std::string_view bytes);

} // namespace kavri::platform
