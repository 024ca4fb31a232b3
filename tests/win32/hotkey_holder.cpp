// Another program that holds Ctrl+Space, for the journey of a hotkey taken
// before kavri starts.   kavri_hotkey_holder REPORT
// Writes "held" (or "refused ERROR") to REPORT, then keeps the combination
// until it is ended, two minutes at most.
#include <windows.h>

#include <string>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 2;
    const bool held = RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_NOREPEAT, VK_SPACE) != FALSE;
    const std::string text = held ? "held" : "refused " + std::to_string(GetLastError());
    // Written aside and renamed, so a reader never sees half of it.
    const std::wstring report = argv[1];
    const std::wstring partial = report + L".partial";
    HANDLE f =
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    if (MoveFileExW(partial.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING) == FALSE) return 4;
    Sleep(120000);
    return held ? 0 : 1;
}
