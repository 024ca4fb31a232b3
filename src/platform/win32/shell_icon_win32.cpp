#include "platform/win32/shell_icon_win32.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdint>

namespace kavri::platform {
namespace {

constexpr int largest_side = 256;

// The pixels of a 32-bit bitmap, from the top row down, as ARGB that is not
// premultiplied. The shell hands out premultiplied pixels; a bitmap whose
// alpha is all zero has none and is taken as opaque.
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
    if (std::ranges::all_of(image.pixels, [](std::uint32_t p) { return (p >> 24) == 0; })) {
        for (std::uint32_t& p : image.pixels) p |= 0xff000000U;
        return image;
    }
    for (std::uint32_t& p : image.pixels) {
        const std::uint32_t alpha = p >> 24;
        if (alpha == 0 || alpha == 255) continue;
        const auto part = [&](int shift) {
            return std::min<std::uint32_t>(255, ((p >> shift) & 0xff) * 255 / alpha);
        };
        p = (alpha << 24) | (part(16) << 16) | (part(8) << 8) | part(0);
    }
    return image;
}

std::optional<ArgbImage> icon_pixels(HICON icon, int side) {
    // A 16 or 32 px system icon is drawn again at the row's side.
    auto* sized = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, side, side, 0));
    ICONINFO info{};
    const BOOL got = GetIconInfo(sized != nullptr ? sized : icon, &info);
    if (sized != nullptr) DestroyIcon(sized);
    if (got == FALSE) return std::nullopt;
    std::optional<ArgbImage> pixels = info.hbmColor != nullptr ? bitmap_pixels(info.hbmColor) : std::nullopt;
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return pixels;
}

} // namespace

int shell_row_icon_side() {
    const UINT dpi = GetDpiForSystem();
    return MulDiv(row_icon_size, static_cast<int>(dpi == 0 ? 96 : dpi), 96);
}

std::optional<ArgbImage> shell_item_icon(const std::wstring& parsing_name, int side) {
    IShellItemImageFactory* factory = nullptr;
    if (FAILED(SHCreateItemFromParsingName(parsing_name.c_str(), nullptr, IID_PPV_ARGS(&factory))))
        return std::nullopt;
    HBITMAP bitmap = nullptr;
    // The icon, never a thumbnail of the file's contents.
    const HRESULT made = factory->GetImage(SIZE{side, side}, SIIGBF_ICONONLY, &bitmap);
    factory->Release();
    std::optional<ArgbImage> pixels;
    if (SUCCEEDED(made) && bitmap != nullptr) pixels = bitmap_pixels(bitmap);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (pixels) return pixels;
    // Older shells (and wine) may have no image factory for an item: the
    // icon its file has.
    SHFILEINFOW info{};
    const UINT size_flag = side <= 16 ? SHGFI_SMALLICON : SHGFI_LARGEICON;
    if (SHGetFileInfoW(parsing_name.c_str(), 0, &info, sizeof info, SHGFI_ICON | size_flag) == 0 ||
        info.hIcon == nullptr)
        return std::nullopt;
    pixels = icon_pixels(info.hIcon, side);
    DestroyIcon(info.hIcon);
    return pixels;
}

std::optional<ArgbImage> file_type_icon_pixels(const std::wstring& file_name, int side) {
    SHFILEINFOW info{};
    const UINT size_flag = side <= 16 ? SHGFI_SMALLICON : SHGFI_LARGEICON;
    if (SHGetFileInfoW(file_name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | size_flag) == 0 ||
        info.hIcon == nullptr)
        return std::nullopt;
    auto pixels = icon_pixels(info.hIcon, side);
    DestroyIcon(info.hIcon);
    return pixels;
}

} // namespace kavri::platform
