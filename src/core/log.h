// One line on standard error for a failure nobody is told about otherwise:
// side effects such as registering the hotkey or rebuilding the tray menu
// never fail the operation they belong to, but the user (or whoever reads
// the session log) still learns what went wrong.
#pragma once

#include <cstdio>
#include <string_view>

namespace kavri {

enum class LogLevel { info, warning, error };

/// Writes "kavri: <level>: <text>" and a newline to stderr in one write, so
/// lines from the watcher thread and the main thread never interleave.
void log_message(LogLevel level, std::string_view text);

inline void log_info(std::string_view text) { log_message(LogLevel::info, text); }
inline void log_warning(std::string_view text) { log_message(LogLevel::warning, text); }
inline void log_error(std::string_view text) { log_message(LogLevel::error, text); }

/// Writes `text` (UTF-8) to stdout or stderr as one piece: through the
/// console writer where one is set and takes it, else as bytes.
void write_text(std::FILE* stream, std::string_view text);

/// Returns false to leave the text to the C stream (the Windows console
/// takes UTF-16 text, while a redirected stream takes the UTF-8 bytes).
using ConsoleWriter = bool (*)(std::FILE* stream, std::string_view text);
void set_console_writer(ConsoleWriter writer);

/// Each line written to stderr, newline included, is handed to `copy` as
/// well (the Windows program keeps a log file, since its stderr usually
/// reaches nobody); nullptr stops that. Set once at start, before threads.
using LogCopy = void (*)(std::string_view line);
void set_log_copy(LogCopy copy);

/// A failure that ends start-up: "kavri: <text>" on stderr, copied as log
/// lines are, and handed to the notice when one is set (the Windows program
/// started without a console shows it in a message box).
void report_startup_failure(std::string_view text);
using StartupFailureNotice = void (*)(std::string_view text);
void set_startup_failure_notice(StartupFailureNotice notice);

} // namespace kavri
