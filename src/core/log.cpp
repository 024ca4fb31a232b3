#include "log.h"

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

} // namespace

void log_message(LogLevel level, std::string_view text) {
    std::string line = "kavri: ";
    line += level_name(level);
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace kavri
