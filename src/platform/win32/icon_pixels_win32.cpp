#include "platform/win32/icon_pixels_win32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kavri::platform {

namespace {
constexpr int largest_side = 256;
}

std::optional<ArgbImage> bitmap_pixels(HBITMAP bitmap) {
    BITMAP described{};
    if (GetObjectW(bitmap, sizeof described, &described) == 0 || described.bmWidth <= 0 ||
        described.bmHeight <= 0 || described.bmWidth > largest_side || described.bmHeight > largest_side)
        return std::nullopt;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = described.bmWidth;
    header.bmiHeader.biHeight = -described.bmHeight; // from the top down
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    ArgbImage image{described.bmWidth, described.bmHeight, {}};
    image.pixels.resize(static_cast<std::size_t>(described.bmWidth) * static_cast<std::size_t>(described.bmHeight));
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(described.bmHeight), image.pixels.data(),
                                &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != described.bmHeight) return std::nullopt;
    if (std::ranges::all_of(image.pixels, [](std::uint32_t p) { return (p >> 24) == 0; }))
        for (std::uint32_t& p : image.pixels) p |= 0xff000000U;
    return image;
}

std::optional<ArgbImage> icon_pixels(HICON icon) {
    ICONINFO info{};
    if (GetIconInfo(icon, &info) == FALSE) return std::nullopt;
    std::optional<ArgbImage> pixels = info.hbmColor != nullptr ? bitmap_pixels(info.hbmColor) : std::nullopt;
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return pixels;
}

} // namespace kavri::platform
