// Icons the shell draws: a shortcut's or an AppsFolder item's, and the icon
// of a file type known from its name alone, as pixels for a row.
#pragma once

#include "core/row_icons.h"

#include <optional>
#include <string>

namespace kavri::platform {

/// The side in device pixels a row's icon is made at: the row's size times
/// the system's scale. Any thread.
int shell_row_icon_side();

/// The icon of the shell item `parsing_name` names (a file's path, or
/// "shell:AppsFolder\<id>"), at most `side` pixels square; nullopt when the
/// shell has none. Any thread with COM (single-threaded) started.
std::optional<ArgbImage> shell_item_icon(const std::wstring& parsing_name, int side);

/// The icon of the type a file called `file_name` would have, from its name
/// alone (nothing is read); nullopt when the shell has none. Any thread.
std::optional<ArgbImage> file_type_icon_pixels(const std::wstring& file_name, int side);

} // namespace kavri::platform
