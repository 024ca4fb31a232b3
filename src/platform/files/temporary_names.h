// The loop both systems' write_file_atomic run to make their temporary file:
// the names temporary_file_name gives, tried one after another beside the
// target until one can be made as a new file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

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

} // namespace kavri
