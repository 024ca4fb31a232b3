// File rows show the shell's icon of their type, found from the name alone
// (nothing is read). One icon per extension and side is made and kept; it
// is named again on each use, so that it stays among the remembered sources.
#include "platform/file_icons.h"

#include "core/log.h"
#include "core/row_icons.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/shell_icon_win32.h"

#include <windows.h>

#include <objbase.h>

#include <cctype>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kavri::platform {
namespace {

std::string extension_of(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return {};
    std::string extension(file_name.substr(dot));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

std::string file_type_icon(std::string_view file_name) {
    // A name without an extension says nothing of its type: the generic
    // picture, as for a folder.
    const std::string extension = extension_of(file_name);
    if (extension.empty()) return {};
    static std::mutex lock;
    // By extension and side: after a move to a monitor of another scale the
    // rows get icons made for it.
    static std::unordered_map<std::string, std::optional<ArgbImage>> icons; // nullopt: the shell has none
    const int side = shell_row_icon_side();
    const std::string made_key = extension + "@" + std::to_string(side);
    {
        const std::scoped_lock held(lock);
        if (const auto found = icons.find(made_key); found != icons.end())
            return found->second ? register_row_icon({.name = {}, .pixels = *found->second}) : std::string();
    }
    // COM stays as the thread had it; a thread without it gets it for the call.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto pixels = file_type_icon_pixels(wide_from_utf8("file" + extension), side);
    if (SUCCEEDED(com)) CoUninitialize();
    if (!pixels) log_info("the shell has no icon for files of type " + extension);
    std::string path = pixels ? register_row_icon({.name = {}, .pixels = *pixels}) : std::string();
    const std::scoped_lock held(lock);
    icons.emplace(made_key, pixels);
    return path;
}

} // namespace kavri::platform
