// The handler the opener tests register for their own file type and URL
// scheme. It writes what it was started with to the file named by
// KAVRI_OPEN_RECORD, as UTF-8 lines: "parent PID", then each argument after
// the program name. The parent shows whether anything (a command
// interpreter) stood between the opener and the handler.
#include "platform/files/win32/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

namespace {

DWORD parent_process() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != FALSE; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

} // namespace

int main() {
    wchar_t record[32768];
    const DWORD length = GetEnvironmentVariableW(L"KAVRI_OPEN_RECORD", record, 32768);
    if (length == 0 || length >= 32768) return 2;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return 3;
    std::string text = "parent " + std::to_string(parent_process()) + "\n";
    for (int i = 1; i < argc; ++i) text += kavri::utf8_from_wide(argv[i]) + "\n";

    // Written aside and renamed, so a reader never sees half of it.
    const std::wstring final_name(record, length);
    const std::wstring partial = final_name + L".partial";
    HANDLE f =
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    return MoveFileExW(partial.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE ? 0 : 5;
}
