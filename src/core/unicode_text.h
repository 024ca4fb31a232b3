// Unicode rules that must behave the same on every platform.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

bool is_valid_utf8(std::string_view text);

/// Full Unicode lower-case mapping (so one character may become several).
std::string to_lower_full(std::string_view utf8);

/// Empty, or made only of characters with the White_Space property.
bool is_blank(std::string_view utf8);

} // namespace kavri
