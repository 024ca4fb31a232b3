// Strict JSON reading and the pretty layout of the data files.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

using Json = nlohmann::ordered_json;

/// Parses one JSON document strictly: valid UTF-8, no byte-order mark, no
/// member named twice in one object, only JSON white space around the value
/// and nothing after it. Number kinds are kept (unsigned, signed, float), so
/// readers can reject fractions and exponents. Returns nullopt when unusable.
std::optional<Json> parse_strict_json(std::string_view text);

/// Two-space pretty form with members in stored order, non-ASCII written as
/// UTF-8, no line feed at the end. Returns the writer's error text on failure.
std::expected<std::string, std::string> to_pretty_text(const Json& value);

/// Compact form (no spaces or line breaks), non-ASCII as UTF-8, as command
/// answers cross to the page. Texts in a value need not be valid UTF-8 (file
/// names, window titles): such bytes are written as U+FFFD.
std::string to_compact_text(const Json& value);

/// The array's strings, or nullopt when the value is not an array of strings.
std::optional<std::vector<std::string>> read_string_list(const Json& value);

} // namespace kavri
