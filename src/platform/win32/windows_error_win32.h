// The system's own words for a Win32 error code or an HRESULT.
#pragma once

#include <windows.h>

#include <string>

namespace kavri::platform {

/// The system's text for a Win32 error code or an HRESULT, with its number.
std::string windows_error_text(DWORD code);

} // namespace kavri::platform
