// Icons the shell draws: a shortcut's or an AppsFolder item's, and the icon
// of a file type known from its name alone, as pixels for a row.
#pragma once

#include "core/row_icons.h"

#include <windows.h>

#include <optional>
#include <string>

namespace kavri::platform {

/// The side in device pixels a row's icon is made at: the row's size times
/// the scale of the launcher window's monitor, or of the system until the
/// window has said. Any thread.
int shell_row_icon_side();

/// The launcher window's DPI, told when the window is made and whenever it
/// moves to a monitor of another scale. Any thread.
void set_row_icon_dpi(UINT dpi);

/// An auto-reset event, set each time set_row_icon_dpi changes the side:
/// the icons made at the old side are made again at the new one. Nullptr
/// when it could not be made (logged).
HANDLE row_icon_side_changed();

/// The pixels of `icon` drawn again at `side` pixels square (a 16 or 32 px
/// system icon at a row's side); as they are when it cannot be redrawn.
std::optional<ArgbImage> icon_pixels_at(HICON icon, int side);

/// The icon of the shell item `parsing_name` names (a file's path, or
/// "shell:AppsFolder\<id>"), at most `side` pixels square; nullopt when the
/// shell has none. Any thread with COM (single-threaded) started.
std::optional<ArgbImage> shell_item_icon(const std::wstring& parsing_name, int side);

/// The icon of the type a file called `file_name` would have, from its name
/// alone (nothing is read); nullopt when the shell has none. Any thread.
std::optional<ArgbImage> file_type_icon_pixels(const std::wstring& file_name, int side);

} // namespace kavri::platform
