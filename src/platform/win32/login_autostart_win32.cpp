// Windows starts at login what the user's Run key lists: one value per
// program, holding its command line.
#include "platform/login_autostart.h"

#include "core/product.h"
#include "platform/files/utf8_path.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <string>

namespace kavri::platform {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* run_key_text = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

} // namespace

std::expected<std::string, std::string> set_login_autostart(bool on, const std::filesystem::path& program) {
    const std::wstring name = wide_from_utf8(product_name);
    const std::string where = std::string(run_key_text) + " \"" + product_name + "\"";
    if (!on) {
        const LSTATUS removed = RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, name.c_str());
        if (removed == ERROR_FILE_NOT_FOUND) return "autostart was already off (no " + where + ")";
        if (removed != ERROR_SUCCESS)
            return std::unexpected("cannot remove " + where + ": " +
                                   windows_error_text(static_cast<DWORD>(removed)));
        return "autostart off: removed " + where;
    }
    // Quoted, so that a folder with spaces is not read as a program and its
    // arguments.
    const std::wstring command = L"\"" + program.wstring() + L"\"";
    const LSTATUS set = RegSetKeyValueW(HKEY_CURRENT_USER, run_key, name.c_str(), REG_SZ, command.c_str(),
                                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS)
        return std::unexpected("cannot write " + where + ": " + windows_error_text(static_cast<DWORD>(set)));
    return "autostart on: " + where + " starts " + utf8_from_path(program);
}

} // namespace kavri::platform
