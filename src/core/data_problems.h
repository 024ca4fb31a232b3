// A data file that cannot be used reaches the user: one log line and one
// notice for each problem, however often the file is read meanwhile.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

struct DataFileProblem {
    std::filesystem::path file;
    std::string reason; // why it cannot be used, in the program's own words
    /// Where the original was kept at a save; nullopt while it is still in
    /// place (it is kept aside at the next save).
    std::optional<std::filesystem::path> kept;
};

/// Why a file read as `bytes` (whose text did not give usable data) cannot
/// be used, for a person: a byte-order mark, which some editors add, is named.
std::string unusable_text_reason(std::string_view bytes);

/// Summary and body of the notice for a problem, in Japanese like the
/// program's other texts.
struct DataProblemNotice {
    std::string summary;
    std::string body;
};
DataProblemNotice data_problem_notice(const DataFileProblem& problem);

/// Who shows notices (the program: desktop notifications). Called on the
/// thread that found the problem; without one, problems are only logged.
void set_data_problem_listener(std::function<void(const DataFileProblem&)> listener);

/// A file found unusable on reading. Logged and passed on once for as long
/// as the file stays the same version (`version` tells versions apart, e.g.
/// its FileStamp as text); an unusable file read again is not told again.
void report_unusable_data_file(const std::filesystem::path& file, const std::string& reason,
                               const std::string& version);

/// An unusable file kept aside at a save: always logged and passed on.
void report_kept_data_file(const std::filesystem::path& file, const std::string& reason,
                           const std::filesystem::path& kept);

} // namespace kavri
