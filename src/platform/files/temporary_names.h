// The loops both systems run to find a free name beside a file: the
// temporary names write_file_atomic makes its new file under, and the names
// rename_aside keeps an old file under, each tried in turn until one can be
// taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace kavri {

/// What one try at making a new file of a given name found.
enum class NameTry { made, taken, failed };

/// Hands `make` the temporary names for `target` (in the target's folder,
/// for this process and a counter that every thread shares) until it has
/// made one, which is returned. Nullopt when it failed otherwise, or when
/// the first hundred names were all taken.
std::optional<std::filesystem::path>
make_temporary_beside(const std::filesystem::path& target, std::uint64_t process,
                      const std::function<NameTry(const std::filesystem::path& candidate)>& make);

/// Hands `move` the names that keep `path` aside, `path` + `suffix`, then
/// + `suffix` + "-2", "-3" and on to "-999", until it has moved the file to
/// one, which is returned. Nullopt when it failed otherwise, or when every
/// name was taken.
std::optional<std::filesystem::path>
move_to_free_name_aside(const std::filesystem::path& path, std::string_view suffix,
                        const std::function<NameTry(const std::filesystem::path& candidate)>& move);

} // namespace kavri
