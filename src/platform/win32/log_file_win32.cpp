#include "platform/win32/log_file_win32.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <mutex>

namespace kavri::platform {
namespace {

std::expected<HANDLE, DWORD> open_for_append(const std::wstring& path) {
    // FILE_APPEND_DATA alone: every write goes to the end, even when another
    // copy of the program wrote in between.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(GetLastError());
    return file;
}

std::string failure(const std::wstring& path, const char* what, DWORD error) {
    std::string text = "the log file \"";
    text += utf8_from_wide(path);
    text += "\" cannot be ";
    text += what;
    text += ": ";
    text += windows_error_text(error);
    return text;
}

struct ProgramLog {
    std::mutex mutex;
    LogFile file;
    bool failed = false;
};

ProgramLog& program_log() {
    static ProgramLog log;
    return log;
}

// The local time, as the user looks for a line by when it happened.
std::string local_time_stamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return stamp;
}

void copy_to_program_log(std::string_view line) {
    ProgramLog& log = program_log();
    const std::lock_guard lock(log.mutex);
    if (log.failed) return;
    if (auto appended = append_log_line(log.file, local_time_stamp() + std::string(line)); !appended) {
        // Said on stderr alone: through the log it would come back here.
        log.failed = true;
        std::fprintf(stderr, "kavri: warning: %s; messages go to stderr only\n", appended.error().c_str());
        std::fflush(stderr);
    }
}

} // namespace

std::expected<void, std::string> append_log_line(const LogFile& file, std::string_view line) {
    auto handle = open_for_append(file.path);
    if (!handle) return std::unexpected(failure(file.path, "opened", handle.error()));
    LARGE_INTEGER size{};
    if (GetFileSizeEx(*handle, &size) && size.QuadPart > 0 &&
        static_cast<std::uintmax_t>(size.QuadPart) + line.size() > file.limit) {
        CloseHandle(*handle);
        const std::wstring older = file.path + L".1";
        if (!MoveFileExW(file.path.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING))
            return std::unexpected(failure(file.path, "moved aside", GetLastError()));
        handle = open_for_append(file.path);
        if (!handle) return std::unexpected(failure(file.path, "opened", handle.error()));
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(*handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(*handle);
    if (!wrote || written != line.size())
        return std::unexpected(failure(file.path, "written", wrote ? ERROR_WRITE_FAULT : error));
    return {};
}

std::wstring this_programs_log_path() {
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) || local == nullptr) {
        CoTaskMemFree(local);
        return {};
    }
    const std::wstring folder = std::wstring(local) + L"\\" + wide_from_utf8(product_name);
    CoTaskMemFree(local);
    // An existing folder is the usual case; any other failure shows at the first line.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + wide_from_utf8(product_name) + L".log";
}

void start_log_file() {
    ProgramLog& log = program_log();
    log.file = {this_programs_log_path(), 1024 * 1024};
    if (log.file.path.empty()) {
        std::fputs(
            "kavri: warning: the local application data folder is unknown, so there is no log file; "
            "messages go to stderr only\n",
            stderr);
        return;
    }
    set_log_copy(copy_to_program_log);
}

} // namespace kavri::platform
