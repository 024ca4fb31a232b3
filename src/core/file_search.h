// Finding files and folders by name under the configured folders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

inline constexpr std::size_t file_search_limit = 500;

/// Depth-first walk of each folder in order, links not entered; returns the
/// full paths whose own name contains the query, both folded as
/// fold_for_matching folds them, at most 500.
/// A blank query returns nothing without touching the disk.
std::vector<std::string> search_files(std::string_view query, const std::vector<std::string>& dirs);

} // namespace kavri
