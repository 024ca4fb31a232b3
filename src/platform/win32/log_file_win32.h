// The Windows program's log file. A window program started from Explorer, a
// shortcut or the Run key has no stderr that anybody reads, so every log
// line is also appended to %LOCALAPPDATA%\kavri\kavri.log.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Files of at most `limit` bytes: a line that would take the file past it
/// first moves the file to `path` + ".1" (replacing the older one there), so
/// the two together hold the latest lines and never more than twice that.
struct LogFile {
    std::wstring path;
    std::uintmax_t limit = 0;
};

/// Appends `line` (with its newline). The error names the file and why.
/// Any number of processes may append at once.
std::expected<void, std::string> append_log_line(const LogFile& file, std::string_view line);

/// %LOCALAPPDATA%\kavri\kavri.log, its folder made when missing; empty when
/// the local application data folder is unknown.
std::wstring this_programs_log_path();

/// From now on each log line goes to the program's log file too (1 MB at
/// most). The first line that cannot be written says so on stderr once;
/// the program runs on.
void start_log_file();

} // namespace kavri::platform
