// Unicode rules that must behave the same on every platform.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

bool is_valid_utf8(std::string_view text);

/// The text with each ill-formed sequence replaced by one U+FFFD: the
/// longest start of a sequence that could still have been valid counts as
/// one ("\xE6\x97" is one replacement, the overlong "\xC0\xAF" two). The
/// one repair of text from outside (X properties, clipboard data, request
/// paths) before it travels as JSON.
std::string replace_invalid_utf8(std::string_view bytes);

/// ISO 8859-1 bytes (X's STRING type, for one) as UTF-8: every byte is the
/// code point of the same number.
std::string latin1_to_utf8(std::string_view bytes);

/// Full Unicode lower-case mapping (so one character may become several).
std::string to_lower_full(std::string_view utf8);

/// The form a name is matched in: compatibility normalisation (NFKC), the
/// full lower-case mapping, then katakana as hiragana, so that width, case
/// and the two kana scripts fold together while voiced and plain kana stay
/// apart. The page folds its rows by the same three steps.
std::string fold_for_matching(std::string_view utf8);

/// Empty, or made only of characters with the White_Space property.
bool is_blank(std::string_view utf8);

} // namespace kavri
