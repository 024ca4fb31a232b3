#include "platform/win32/window_icon_win32.h"

#include "platform/window_icon.h"

#include <cstddef>

namespace kavri::platform {

// A 32-bit DIB with its alpha is all an icon needs: the mask only has to be there.
HICON icon_from_window_icon_pixels(int size) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = default_window_icon_size;
    header.bV5Height = -default_window_icon_size; // rows from the top, as the pixels are kept
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) return nullptr;
    auto* pixels = static_cast<unsigned char*>(bits);
    for (std::size_t i = 0; i < default_window_icon_rgba.size(); i += 4) {
        pixels[i + 0] = default_window_icon_rgba[i + 2];
        pixels[i + 1] = default_window_icon_rgba[i + 1];
        pixels[i + 2] = default_window_icon_rgba[i + 0];
        pixels[i + 3] = default_window_icon_rgba[i + 3];
    }
    const HBITMAP mask = CreateBitmap(default_window_icon_size, default_window_icon_size, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    const HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(colour);
    if (mask != nullptr) DeleteObject(mask);
    if (icon == nullptr || size == default_window_icon_size) return icon;
    auto* scaled = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size, size, 0));
    DestroyIcon(icon);
    return scaled;
}

} // namespace kavri::platform
