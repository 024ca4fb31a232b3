// Which installed applications the user starts, for which first letters of
// a query, how often and how lately: a learned order in the manner of the
// directory jumpers. Recent starts weigh more and old ones fade; the file is
// bounded, private, rewritten atomically under its lock, and an unusable
// one is kept beside and started afresh.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

/// Starts of one application after a query beginning with `prefix`.
struct LaunchUse {
    std::string prefix; // the query's first letters, folded
    std::string app;    // the application's id, as its backend names it
    double rank = 0;    // one per start, aged down as the whole grows
    std::int64_t last = 0; // seconds since 1970 of the latest start

    bool operator==(const LaunchUse&) const = default;
};

struct LaunchHistory {
    std::vector<LaunchUse> uses;
    bool operator==(const LaunchHistory&) const = default;
};

/// The first letters of a query that starts are learned for: folded, at
/// most three characters, white space at the ends left out.
std::string launch_prefix(std::string_view query);

/// Counts one start of `app` after `query`, at `now`, then ages the history
/// so that its size stays bounded. A start from a blank query teaches
/// nothing: there were no letters to learn it for.
void add_launch(LaunchHistory& history, std::string_view query, std::string_view app, std::int64_t now);

/// How strongly the history puts `app` forward for `query` at `now`: 0 for
/// an application never started after such letters; more for more starts,
/// and the more the more recent they are.
double launch_score(const LaunchHistory& history, std::string_view query, std::string_view app, std::int64_t now);

/// The applications the history puts forward for `query` at `now`, each
/// with its score as launch_score gives it; none for a blank query.
std::vector<std::pair<std::string, double>> launch_scores(const LaunchHistory& history, std::string_view query,
                                                          std::int64_t now);

std::optional<LaunchHistory> parse_launch_history(std::string_view text);
std::string launch_history_to_text(const LaunchHistory& history);

/// ".kavri/launches.json"; nothing is created.
std::optional<std::filesystem::path> launch_history_path();

/// The stored history, or an empty one; never fails.
LaunchHistory load_launch_history(const std::filesystem::path& path);

/// The stored history as load_launch_history gives it, read again only once
/// the file has been replaced: the Apps tab asks on every key.
std::shared_ptr<const LaunchHistory> held_launch_history(const std::filesystem::path& path);

/// Adds one start to the stored history under the file's lock. A file that
/// cannot be used (not a history, too big) is first kept beside itself.
std::expected<void, std::string> record_launch(const std::filesystem::path& path, std::string_view query,
                                               std::string_view app, std::int64_t now);

} // namespace kavri
