// GetEnvironmentVariableW reads the process's own environment block, which
// SetEnvironmentVariableW and the C runtime's _wputenv both change; the C
// runtime's _wgetenv would miss the first.
#include "platform/files/environment.h"
#include "platform/files/win32/wide_text_win32.h"

#include <windows.h>

namespace kavri {

std::optional<std::string> environment_variable(const char* name) {
    const std::wstring wide_name = wide_from_utf8(name);
    std::wstring value(64, L'\0');
    // The value may grow between the call that sizes it and the one that reads it.
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length =
            ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            // Zero is also the length of a value that is set but empty.
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return wtf8_from_wide(value);
        }
        value.resize(length); // the size needed, counting the terminating zero
    }
}

} // namespace kavri
