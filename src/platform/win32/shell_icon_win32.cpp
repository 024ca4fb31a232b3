/*
 * Turns shell and file-type icons into pixel images at the side a row needs. That side follows one
 * atomic DPI value, which set_row_icon_dpi stores and shell_row_icon_side reads; when the side
 * changes, a shared event is set. A shell item is first asked for a bitmap through its image
 * factory, and its file's icon handle is the fallback. Icon handles go through icon_pixels_at, and
 * the icons and bitmaps obtained along the way are released before each function returns.
 */
#include "platform/win32/shell_icon_win32.h"

#include "core/log.h"
#include "platform/win32/icon_pixels_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace kavri::platform {
namespace {

std::atomic<UINT> window_dpi{0}; // 0: the window has not said

// The pixels of a bitmap the shell made: premultiplied by their alpha,
// which the row icons do not take.
std::optional<ArgbImage> shell_bitmap_pixels(HBITMAP bitmap) {
    std::optional<ArgbImage> image = bitmap_pixels(bitmap);
    if (!image) return std::nullopt;
    for (std::uint32_t& p : image->pixels) {
        const std::uint32_t alpha = p >> 24;
        // Alpha 0 would divide by zero, and at 255 the colours need no change.
        if (alpha == 0 || alpha == 255) continue;
        const auto part = [&](int shift) {
            // A part of 64 at alpha 128 becomes 64 * 255 / 128 = 127. The cap keeps a part larger
            // than its alpha from spilling into the neighbouring channel.
            return std::min<std::uint32_t>(255, ((p >> shift) & 0xff) * 255 / alpha);
        };
        p = (alpha << 24) | (part(16) << 16) | (part(8) << 8) | part(0);
    }
    return image;
}

} // namespace

int shell_row_icon_side() {
    UINT dpi = window_dpi.load();
    if (dpi == 0) dpi = GetDpiForSystem();
    return MulDiv(row_icon_size, static_cast<int>(dpi == 0 ? 96 : dpi), 96);
}

void set_row_icon_dpi(UINT dpi) {
    const int before = shell_row_icon_side();
    window_dpi.store(dpi);
    // Sides are compared, not DPIs, so a first report equal to the system's DPI sets no event.
    if (shell_row_icon_side() == before) return;
    if (HANDLE changed = row_icon_side_changed(); changed != nullptr && SetEvent(changed) == FALSE)
        log_warning("icons made before the scale changed stay: " + windows_error_text(GetLastError()));
}

std::optional<ArgbImage> icon_pixels_at(HICON icon, int side) {
    auto* sized = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, side, side, 0));
    std::optional<ArgbImage> pixels = icon_pixels(sized != nullptr ? sized : icon);
    if (sized != nullptr) DestroyIcon(sized);
    return pixels;
}

HANDLE row_icon_side_changed() {
    // Made once, on the first call from whichever thread; a failed creation is not tried again.
    static HANDLE const event = [] {
        HANDLE made = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (made == nullptr)
            log_warning("icons will not follow a change of scale: " + windows_error_text(GetLastError()));
        return made;
    }();
    return event;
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
    if (SUCCEEDED(made) && bitmap != nullptr) pixels = shell_bitmap_pixels(bitmap);
    if (bitmap != nullptr) DeleteObject(bitmap);
    // An image far smaller than asked for is not the item's icon (wine's
    // factory answers with a single pixel).
    if (pixels && std::max(pixels->width, pixels->height) * 2 >= side) return pixels;
    // Older shells (and wine) may have no image factory for an item: the
    // icon its file has.
    SHFILEINFOW info{};
    // An image under half the side also ends here: for 48, a longer edge of 24 is kept and 23 is
    // not.
    const UINT size_flag = side <= 16 ? SHGFI_SMALLICON : SHGFI_LARGEICON;
    if (SHGetFileInfoW(parsing_name.c_str(), 0, &info, sizeof info, SHGFI_ICON | size_flag) == 0 ||
        info.hIcon == nullptr)
        return std::nullopt;
    pixels = icon_pixels_at(info.hIcon, side);
    DestroyIcon(info.hIcon);
    return pixels;
}

std::optional<ArgbImage> file_type_icon_pixels(const std::wstring& file_name, int side) {
    SHFILEINFOW info{};
    const UINT size_flag = side <= 16 ? SHGFI_SMALLICON : SHGFI_LARGEICON;
    // The shell takes the attributes given here instead of looking at the disk, so the file need
    // not exist.
    if (SHGetFileInfoW(file_name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | size_flag) == 0 ||
        info.hIcon == nullptr)
        return std::nullopt;
    auto pixels = icon_pixels_at(info.hIcon, side);
    DestroyIcon(info.hIcon);
    return pixels;
}

} // namespace kavri::platform
