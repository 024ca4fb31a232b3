/*
 * Scores applications by how often and how recently they were started from queries with a similar
 * beginning. Starting one goes through record_launch, which reads the stored history, adds the
 * start, trims the result and writes it back as JSON. Scoring works on a history passed in, such
 * as the shared copy from held_launch_history, which is read again when the file's stamp changes.
 * Queries are cut by the same launch_prefix when stored and when scored, so the two sides stay
 * comparable.
 */
#include "core/launch_history.h"

#include "core/data_dir.h"
#include "core/data_file.h"
#include "core/json_text.h"
#include "core/unicode_text.h"
#include "platform/files/file_io.h"

#include <algorithm>
#include <mutex>
#include <numeric>

namespace kavri {
namespace {

// The bounds of the history: when the ranks add up to more than this, every
// rank is scaled down and the faded ones dropped (old starts fade that way
// even without a clock), and no more entries than this are kept.
constexpr double rank_total_limit = 1000;
constexpr double rank_floor = 1;
// Reading checks this limit and rank_total_limit too: lowering either makes a file saved under the
// old value, and above the new one, count as unusable.
constexpr std::size_t entry_limit = 500;

constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 24 * hour;
constexpr std::int64_t week = 7 * day;

// Weight for a use `age` seconds old. Each bound belongs to the older step, so exactly 3600 gives
// 2; a negative age, from a clock set back, counts as under an hour.
double recency(std::int64_t age) {
    if (age < hour) return 4;
    if (age < day) return 2;
    if (age < week) return 0.5;
    return 0.25;
}

// Run after each added start, so a saved history keeps within both limits that
// parse_launch_history checks.
void age(LaunchHistory& history) {
    const double total = std::accumulate(history.uses.begin(), history.uses.end(), 0.0,
                                         [](double sum, const LaunchUse& use) { return sum + use.rank; });
    if (total > rank_total_limit) {
        // Brings the total to 900 rather than 1000, so that scaling is not due again at the very
        // next start. With a total of 1001 the factor is about 0.899: rank 2 becomes 1.8 and
        // stays, rank 1 falls below the floor and is dropped.
        const double scale = 0.9 * rank_total_limit / total;
        for (LaunchUse& use : history.uses) use.rank *= scale;
        std::erase_if(history.uses, [](const LaunchUse& use) { return use.rank < rank_floor; });
    }
    if (history.uses.size() > entry_limit) {
        // Highest rank first, the later start winning a tie, so the resize cuts off the weakest
        // entries. This also changes the order in which they are saved.
        std::ranges::stable_sort(history.uses, [](const LaunchUse& a, const LaunchUse& b) {
            return a.rank != b.rank ? a.rank > b.rank : a.last > b.last;
        });
        history.uses.resize(entry_limit);
    }
}

// The letters of one prefix are the start of the other's: "f" and "fir".
bool related(std::string_view a, std::string_view b) { return a.starts_with(b) || b.starts_with(a); }

} // namespace

// The key a query is stored and looked up under: folded, without blanks at either end, at most
// three characters. It is empty for a blank query, which callers take as nothing to record or
// score.
std::string launch_prefix(std::string_view query) {
    std::string folded = fold_for_matching(query);
    const auto first = folded.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    folded.erase(0, first);
    // Three characters: UTF-8 lead bytes start each one.
    std::size_t end = 0;
    // Each pass takes one lead byte and the continuation bytes (10xxxxxx) after it, so a character
    // is never split: three characters of three bytes each end at 9.
    for (int characters = 0; end < folded.size() && characters < 3; ++characters) {
        ++end;
        while (end < folded.size() && (static_cast<unsigned char>(folded[end]) & 0xC0) == 0x80) ++end;
    }
    // Trailing blanks go only after the cut, because the cut can expose one: "go t" becomes "go "
    // and then "go".
    folded.resize(end);
    while (!folded.empty() && (folded.back() == ' ' || folded.back() == '\t')) folded.pop_back();
    return folded;
}

void add_launch(LaunchHistory& history, std::string_view query, std::string_view app, std::int64_t now) {
    const std::string prefix = launch_prefix(query);
    if (prefix.empty()) return;
    // Needs the exact prefix, unlike scoring: starts of one application from "f" and from "fir"
    // are two entries, which scoring adds together.
    const auto found = std::ranges::find_if(
        history.uses, [&](const LaunchUse& use) { return use.prefix == prefix && use.app == app; });
    if (found != history.uses.end()) {
        found->rank += 1;
        // Keeps the later time, so a clock set back does not make the entry look older.
        found->last = std::max(found->last, now);
    } else {
        history.uses.push_back({prefix, std::string(app), 1, now});
    }
    age(history);
}

// Sums rank times recency over the related uses. Rank 3 last used two hours ago and rank 1 used
// ten minutes ago give 3 * 2 + 1 * 4 = 10.
double launch_score(const LaunchHistory& history, std::string_view query, std::string_view app, std::int64_t now) {
    const std::string prefix = launch_prefix(query);
    if (prefix.empty()) return 0;
    double score = 0;
    for (const LaunchUse& use : history.uses) {
        if (use.app == app && related(use.prefix, prefix)) score += use.rank * recency(now - use.last);
    }
    return score;
}

// The sums launch_score would give, for all applications in one pass. They come in order of first
// appearance, not by score, and an application without a related use is absent instead of 0.
std::vector<std::pair<std::string, double>> launch_scores(const LaunchHistory& history, std::string_view query,
                                                          std::int64_t now) {
    const std::string prefix = launch_prefix(query);
    std::vector<std::pair<std::string, double>> scores;
    if (prefix.empty()) return scores;
    for (const LaunchUse& use : history.uses) {
        if (!related(use.prefix, prefix)) continue;
        const double score = use.rank * recency(now - use.last);
        const auto found = std::ranges::find(scores, use.app, &std::pair<std::string, double>::first);
        if (found != scores.end())
            found->second += score;
        else
            scores.emplace_back(use.app, score);
    }
    return scores;
}

// All or nothing: a single bad entry refuses the whole text, so a damaged history is never taken
// up in part.
std::optional<LaunchHistory> parse_launch_history(std::string_view text) {
    const auto document = parse_strict_json(text);
    if (!document || !document->is_object() || !document->contains("uses") || !document->at("uses").is_array())
        return std::nullopt;
    LaunchHistory history;
    for (const Json& entry : document->at("uses")) {
        if (!entry.is_object()) return std::nullopt;
        const auto prefix = entry.find("prefix");
        const auto app = entry.find("app");
        const auto rank = entry.find("rank");
        const auto last = entry.find("last");
        if (prefix == entry.end() || !prefix->is_string() || app == entry.end() || !app->is_string() ||
            rank == entry.end() || !rank->is_number() || last == entry.end() || !last->is_number_integer())
            return std::nullopt;
        const double r = rank->get<double>();
        // The negated test refuses NaN along with zero and negative ranks. A rank above the limit
        // cannot come from age(), which would have scaled it down.
        if (!(r > 0) || r > rank_total_limit) return std::nullopt;
        history.uses.push_back({prefix->get<std::string>(), app->get<std::string>(), r, last->get<std::int64_t>()});
    }
    if (history.uses.size() > entry_limit) return std::nullopt;
    return history;
}

// The member names must match those parse_launch_history looks for.
std::string launch_history_to_text(const LaunchHistory& history) {
    Json uses = Json::array();
    for (const LaunchUse& use : history.uses) {
        Json entry = Json::object();
        entry["prefix"] = use.prefix;
        entry["app"] = use.app;
        entry["rank"] = use.rank;
        entry["last"] = use.last;
        uses.push_back(std::move(entry));
    }
    Json document = Json::object();
    document["uses"] = std::move(uses);
    return to_compact_text(document);
}

std::optional<std::filesystem::path> launch_history_path() {
    auto folder = data_folder();
    if (!folder) return std::nullopt;
    return *folder / "launches.json";
}

// Any failure gives an empty history, so scoring goes on without one; record_launch tells the
// cases apart itself.
LaunchHistory load_launch_history(const std::filesystem::path& path) {
    const FileRead read = read_data_file(path);
    if (read.state != ReadState::read) return {};
    return parse_launch_history(read.bytes).value_or(LaunchHistory{});
}

namespace {

// The history as last read, with the stamp of the file it came from. Every
// writer replaces the file by a rename (a new file, so a new stamp), which
// is how a start recorded by this or another copy of the program is seen.
struct HeldHistory {
    std::mutex mutex;
    std::filesystem::path path;
    std::optional<FileStamp> stamp;
    // Replaced as a whole, never changed in place, so a caller can go on using its copy without
    // the lock.
    std::shared_ptr<const LaunchHistory> history;
};

HeldHistory& held_history() {
    static HeldHistory held;
    return held;
}

} // namespace

std::shared_ptr<const LaunchHistory> held_launch_history(const std::filesystem::path& path) {
    HeldHistory& held = held_history();
    const std::scoped_lock lock(held.mutex);
    // Taken before the read: if the file is replaced in between, newer content is held under an
    // older stamp and the next call reads again. The other order could keep old content under the
    // new stamp.
    const auto stamp = file_stamp(path);
    if (held.history && held.path == path && held.stamp == stamp) return held.history;
    held.path = path;
    held.stamp = stamp;
    held.history = std::make_shared<const LaunchHistory>(load_launch_history(path));
    return held.history;
}

std::expected<void, std::string> record_launch(const std::filesystem::path& path, std::string_view query,
                                               std::string_view app, std::int64_t now) {
    if (auto made = create_private_folders(path.parent_path()); !made) return made;
    auto update = begin_data_file_update(path);
    if (!update) return std::unexpected(update.error());
    std::optional<LaunchHistory> stored;
    // Starts from the bytes this update read, not from the held copy, which may lack starts
    // recorded since.
    if (update->stored.state == ReadState::read) stored = parse_launch_history(update->stored.bytes);
    // Bytes that were read but do not parse count as unusable too. Either way the new history
    // starts empty, and the flag tells finish_data_file_update that the stored content was not
    // carried over.
    const bool unusable =
        update->stored.state == ReadState::unusable || (update->stored.state == ReadState::read && !stored);
    LaunchHistory history = stored.value_or(LaunchHistory{});
    add_launch(history, query, app, now);
    return finish_data_file_update(*update, launch_history_to_text(history), unusable);
}

} // namespace kavri
