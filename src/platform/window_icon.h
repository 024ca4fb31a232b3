// The launcher window's default icon, which the tray icon shows as well.
#pragma once

#include <array>

namespace kavri::platform {

inline constexpr int default_window_icon_size = 32;

/// 32 x 32 pixels of 8-bit RGBA, rows from the top, no padding between rows.
extern const std::array<unsigned char, 4096> default_window_icon_rgba;

} // namespace kavri::platform
