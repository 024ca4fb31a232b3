// `kavri --autostart on|off` on Windows: the value in the user's Run key that
// makes Windows start the program at login.
#include "platform/login_autostart.h"

#include "core/product.h"
#include "platform/files/utf8_path.h"
#include "platform/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace kavri::platform {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> run_value() {
    const std::wstring name = wide_from_utf8(product_name);
    wchar_t value[2048];
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_ANY, &type, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return std::wstring(value);
}

// One test: the Run key is one per user, and ctest runs tests side by side.
TEST(login_autostart, on_writes_the_quoted_program_and_off_removes_it) {
    (void)set_login_autostart(false, {});
    const auto never_on = set_login_autostart(false, path_from_utf8("C:\\kavri.exe"));
    ASSERT_TRUE(never_on) << never_on.error();
    EXPECT_NE(never_on->find("already off"), std::string::npos) << *never_on;

    const auto program = path_from_utf8("C:\\Program Files\\かぶり tools\\kavri.exe");
    const auto on = set_login_autostart(true, program);
    ASSERT_TRUE(on) << on.error();
    EXPECT_NE(on->find("Run"), std::string::npos) << *on;
    EXPECT_EQ(run_value(), L"\"C:\\Program Files\\\u304b\u3076\u308a tools\\kavri.exe\"");

    // Again: the one value is replaced, not added to.
    const auto other = path_from_utf8("D:\\kavri.exe");
    ASSERT_TRUE(set_login_autostart(true, other));
    EXPECT_EQ(run_value(), L"\"D:\\kavri.exe\"");

    const auto off = set_login_autostart(false, other);
    ASSERT_TRUE(off) << off.error();
    EXPECT_NE(off->find("removed"), std::string::npos) << *off;
    EXPECT_EQ(run_value(), std::nullopt);
}

} // namespace
} // namespace kavri::platform
