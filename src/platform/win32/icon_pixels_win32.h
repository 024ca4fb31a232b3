// The pixels of Windows bitmaps and icons, as the row icons take them.
#pragma once

#include "core/row_icons.h"

#include <windows.h>

#include <optional>

namespace kavri::platform {

/// The pixels of a bitmap, as 32-bit ARGB from the top row down, unchanged;
/// a bitmap whose alpha is all zero has none and is taken as opaque. Nullopt
/// for a bitmap that cannot be read or is over 256 pixels a side.
std::optional<ArgbImage> bitmap_pixels(HBITMAP bitmap);

/// The pixels of an icon's colour bitmap, as bitmap_pixels reads them;
/// nullopt for a monochrome icon or one that cannot be read.
std::optional<ArgbImage> icon_pixels(HICON icon);

} // namespace kavri::platform
