#include "core/log.h"

#include <cstdio>
#include <string>

namespace kavri {
namespace {

std::string_view level_name(LogLevel level) {
    switch (level) {
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    }
    return "error";
}

LogCopy log_copy = nullptr;
StartupFailureNotice startup_failure_notice = nullptr;
ConsoleWriter console_writer = nullptr;

void write_line(const std::string& line) {
    write_text(stderr, line);
    if (log_copy != nullptr) log_copy(line);
}

} // namespace

void set_console_writer(ConsoleWriter writer) { console_writer = writer; }

void write_text(std::FILE* stream, std::string_view text) {
    if (console_writer != nullptr && console_writer(stream, text)) return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void set_log_copy(LogCopy copy) { log_copy = copy; }

void set_startup_failure_notice(StartupFailureNotice notice) { startup_failure_notice = notice; }

void report_startup_failure(std::string_view text) {
    std::string line = "kavri: ";
    line += text;
    line += '\n';
    write_line(line);
    if (startup_failure_notice != nullptr) startup_failure_notice(text);
}

void log_message(LogLevel level, std::string_view text) {
    std::string line = "kavri: ";
    line += level_name(level);
    line += ": ";
    line += text;
    line += '\n';
    write_line(line);
}

} // namespace kavri
