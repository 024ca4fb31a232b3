// A PNG of the launcher window once the page has drawn into it. The page
// tells when it has: the window asks with a message, and a script of the
// page answers once it has settled.
#pragma once

#include "core/json_text.h"

#include <optional>
#include <string>

namespace kavri::platform {

/// The document script that answers {"settle": n} with {"settled": n} (and
/// "error" when waiting failed) once the page has settled.
std::string page_settle_listener_script();

/// The page's answer to the settle message `token`.
void report_page_settled(const Json& token, std::optional<std::string> error);

} // namespace kavri::platform
