// A row's icon as a PNG file in memory, written by the system's encoder.
#pragma once

#include "core/row_icons.h"

#include <expected>
#include <string>

namespace kavri::platform {

/// The PNG bytes of `image` (32-bit ARGB, not premultiplied), or the reason.
std::expected<std::string, std::string> png_of_argb(const ArgbImage& image);

} // namespace kavri::platform
