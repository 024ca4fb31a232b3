// Opening through ShellExecuteExW: Windows looks up the handler the way
// Explorer does and starts it itself, with no command interpreter between.
// The program calls it off the main thread (a queue of its own).
#include "platform/opener.h"

#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace kavri::platform {

namespace {

// Some of the system's texts name the file as "%1" ("%1 is not a valid
// Win32 application."); the target goes in its place.
std::string with_target(std::string text, std::string_view target) {
    for (auto at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + target.size()))
        text.replace(at, 2, target);
    return text;
}

} // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view target) {
    const std::wstring file = wide_from_utf8(target);

    // Some handlers are shell extensions reached through COM, which has to
    // be set up on the calling thread; one already set up stays as it is.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // NOASYNC: the launch is finished when the call returns, so the answer
    // is the launch's own, and nothing is left running on this thread.
    // FLAG_NO_UI: a failure comes back here instead of as a message box.
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // No verb: the file type's default one, as a double click in Explorer
    // uses ("open" where there is no other, but "play", "edit"... where the
    // type says so).
    request.lpVerb = nullptr;
    request.lpFile = file.c_str();
    request.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&request) != FALSE;
    const DWORD error = opened ? ERROR_SUCCESS : GetLastError();

    if (SUCCEEDED(com)) CoUninitialize();
    if (opened) return {};
    if (error == ERROR_SUCCESS) return std::unexpected(std::string("the target could not be opened"));
    return std::unexpected(with_target(windows_error_text(error), target));
}

// ShellExecuteExW needs no toolkit and waits for the handler to start: a
// slow one, or a file on an offline network path, would hold the hotkey and
// the page on the main thread.
bool opener_needs_main_thread() { return false; }

} // namespace kavri::platform
