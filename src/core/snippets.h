// The snippet record, its file form and the snippet store.
#pragma once

#include "core/json_text.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

struct Snippet {
    std::string title;
    std::string content;
    std::optional<std::vector<std::string>> tags; // none is written as null

    bool operator==(const Snippet&) const = default;
};

/// nullopt when the text is not a usable snippet file.
std::optional<std::vector<Snippet>> parse_snippets(std::string_view text);

Json snippets_to_json(const std::vector<Snippet>& snippets);
std::string snippets_to_text(const std::vector<Snippet>& snippets);

/// The stored list, or the empty list; never fails. The list is kept in
/// memory with the stamp of the file it was read from (FileStamp), and every
/// call first compares that stamp with the file's, so a change made by any
/// program shows at the next call. Safe to call from any thread.
std::vector<Snippet> load_snippets();

/// The snippet at `position` of load_snippets(), without copying the list;
/// nullopt past its end.
std::optional<Snippet> load_snippet_at(std::size_t position);

/// get_snippets' answer: load_snippets() as compact JSON text, members in
/// field order, tags null when none, invalid UTF-8 as U+FFFD. Kept with the
/// list, so repeated calls over an unchanged file do no JSON work at all.
std::string snippets_json_text();

/// get_snippets' answer for a page that holds the list of version `since`
/// (0 for none), as text: {"version", "snippets"}, the snippets as
/// snippets_json_text gives them, or null while they are still that
/// version's. The Snippets tab asks on every key; the list travels again
/// only once it has changed.
std::string snippets_json_text_since(std::uint32_t since);

std::expected<void, std::string> write_snippets(const std::filesystem::path& path,
                                                const std::vector<Snippet>& snippets);

/// Appends one snippet. A snippets.json that exists but cannot be used is
/// first kept under a new name beside it, so nothing stored is lost.
std::expected<void, std::string> save_snippet(Snippet snippet);

/// Removes every snippet with exactly this title (same rule for a bad file).
std::expected<void, std::string> delete_snippet(std::string_view title);

} // namespace kavri
