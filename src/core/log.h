// One line on standard error for a failure nobody is told about otherwise:
// side effects such as registering the hotkey or rebuilding the tray menu
// never fail the operation they belong to, but the user (or whoever reads
// the session log) still learns what went wrong.
#pragma once

#include <string_view>

namespace kavri {

enum class LogLevel { info, warning, error };

/// Writes "kavri: <level>: <text>" and a newline to stderr in one write, so
/// lines from the watcher thread and the main thread never interleave.
void log_message(LogLevel level, std::string_view text);

inline void log_info(std::string_view text) { log_message(LogLevel::info, text); }
inline void log_warning(std::string_view text) { log_message(LogLevel::warning, text); }
inline void log_error(std::string_view text) { log_message(LogLevel::error, text); }

} // namespace kavri
