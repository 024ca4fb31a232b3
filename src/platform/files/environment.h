// The process environment as UTF-8 text. On Windows the environment is
// UTF-16 and getenv would read it through the narrow code page, which turns
// a home folder with Japanese letters into question marks; the platform file
// layer reads it the system's own way.
#pragma once

#include <optional>
#include <string>

namespace kavri {

/// The variable's value, or nullopt when it is not set. On POSIX systems the
/// bytes are returned as they are, valid UTF-8 or not. On Windows the UTF-16
/// value is converted to UTF-8, and an unpaired surrogate is kept as bytes
/// that are not valid UTF-8, so one validity check serves both.
std::optional<std::string> environment_variable(const char* name);

} // namespace kavri
