// The page's side of the bridge in the contract tests: each backend has
// the page in its launcher window post a call to the host as the page's
// script does, and reads the answer the page gets back.
#pragma once

#include <expected>
#include <string>

namespace kavri::platform::contract {

/// The page calls command `name` with `args_json` through the bridge and
/// the loop runs until the answer is back in the page (20 s at most). The
/// answer as JSON text; else the text its promise was rejected with, or why
/// no answer came.
std::expected<std::string, std::string> call_from_page(const std::string& name, const std::string& args_json);

} // namespace kavri::platform::contract
