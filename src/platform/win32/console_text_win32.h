// Text for a Windows console goes in as UTF-16 through the console's own
// call: bytes written through the C runtime are read in the console's code
// page (often 437 or 932), which turns UTF-8 Japanese into other letters.
#pragma once

#include <cstdio>
#include <string_view>

namespace kavri::platform {

/// Writes `text` (UTF-8) with WriteConsoleW when `stream` (stdout or
/// stderr) is a console; false, having written nothing, when it is not (a
/// file or a pipe takes the UTF-8 bytes instead).
bool write_console_text(std::FILE* stream, std::string_view text);

} // namespace kavri::platform
