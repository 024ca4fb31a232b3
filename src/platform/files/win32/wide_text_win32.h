// UTF-8 <-> UTF-16 for the Win32 calls, which take and give UTF-16 while the
// rest of the program speaks UTF-8. Neither direction throws or stops early:
// text from outside is repaired the way the core repairs it elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

/// The UTF-16 text of `text`; each ill-formed UTF-8 sequence becomes one
/// U+FFFD by the same rule as replace_invalid_utf8.
std::wstring wide_from_utf8(std::string_view text);

/// The UTF-8 text of `text`; each unpaired surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

/// Like utf8_from_wide, except that an unpaired surrogate is written as its
/// own three bytes (the generalized form known as WTF-8), which no UTF-8
/// check accepts. For names and values whose flaw the caller must see, so it
/// can leave them out rather than use a U+FFFD text that names something
/// else. Text without unpaired surrogates comes out as utf8_from_wide gives it.
std::string wtf8_from_wide(std::wstring_view text);

} // namespace kavri
