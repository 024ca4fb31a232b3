#include "platform/win32/console_text_win32.h"

#include "platform/files/win32/wide_text_win32.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>

namespace kavri::platform {

bool write_console_text(std::FILE* stream, std::string_view text) {
    if (stream != stdout && stream != stderr) return false;
    // The handle the C stream writes to: after AttachConsole the program's
    // streams are reopened on the console, which the standard handles may
    // not show.
    const intptr_t handle_value = _get_osfhandle(_fileno(stream));
    if (handle_value == -1) return false;
    const auto handle = reinterpret_cast<HANDLE>(handle_value);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == FALSE) return false;
    std::fflush(stream); // whatever the C stream still holds goes first
    const std::wstring wide = wide_from_utf8(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
        if (WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) == FALSE || written == 0)
            return done > 0; // what is left is lost either way; bytes would repeat the start
        done += written;
    }
    return true;
}

} // namespace kavri::platform
