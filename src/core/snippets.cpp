#include "snippets.h"

#include "data_dir.h"
#include "data_file.h"
#include "data_problems.h"
#include "file_io.h"
#include "log.h"
#include "utf8_path.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace kavri {
namespace {

std::optional<Snippet> read_snippet(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto title = value.find("title");
    const auto content = value.find("content");
    if (title == value.end() || !title->is_string()) return std::nullopt;
    if (content == value.end() || !content->is_string()) return std::nullopt;
    Snippet snippet{title->get<std::string>(), content->get<std::string>(), std::nullopt};
    if (const auto tags = value.find("tags"); tags != value.end() && !tags->is_null()) {
        snippet.tags = read_string_list(*tags);
        if (!snippet.tags) return std::nullopt;
    }
    return snippet;
}

// What the store found on disk. A file that is there but cannot be used is
// told apart from no file, so that a write does not silently replace it.
struct StoredList {
    std::vector<Snippet> snippets;
    bool unusable = false;
};

StoredList parse_stored(const FileRead& stored) {
    if (stored.state == ReadState::missing) return {};
    if (stored.state != ReadState::read) return {{}, true};
    auto snippets = parse_snippets(stored.bytes);
    if (!snippets) return {{}, true};
    return {std::move(*snippets), false};
}

// The list as last read or written, with the stamp of the file it came
// from: the Snippets tab asks for the whole list on every keystroke, and a
// stamp is far cheaper than reading and parsing the file again. A stamp is
// kept only when the file cannot still be changing within its timestamp's
// granularity, so an edit in place that keeps the size is not missed.
struct SnippetCache {
    std::mutex mutex;
    std::filesystem::path path;
    std::optional<FileStamp> stamp;
    std::vector<Snippet> snippets;
    std::optional<std::string> json_text; // made on first demand
};

SnippetCache& snippet_cache() {
    static SnippetCache cache;
    return cache;
}

// Coarse file-system clocks tick every few milliseconds, some every second
// or two; a file modified this recently might change again unseen.
constexpr std::int64_t settled_after_ns = 3'000'000'000;

bool has_settled(const FileStamp& stamp) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - stamp.modified_ns >=
           settled_after_ns;
}

// Brings the cache up to the file at `path`; the caller holds the mutex.
void refresh(SnippetCache& cache, const std::filesystem::path& path) {
    if (cache.stamp && cache.path == path && file_stamp(path) == cache.stamp) return;
    const FileRead stored = read_data_file(path);
    if (stored.state == ReadState::failed) log_warning("cannot read " + utf8_from_path(path) + ": " + stored.error);
    cache.path = path;
    StoredList list = parse_stored(stored);
    if (list.unusable && stored.state != ReadState::failed)
        report_unusable_data_file(path, unusable_reason(stored), file_version_text(path));
    cache.snippets = std::move(list.snippets);
    cache.json_text.reset();
    cache.stamp.reset();
    if (stored.state == ReadState::read && has_settled(stored.stamp)) cache.stamp = stored.stamp;
}

// After a write under the file's lock, the new list is what the file holds.
void remember_written(const std::filesystem::path& path, std::vector<Snippet> snippets) {
    SnippetCache& cache = snippet_cache();
    const std::scoped_lock lock(cache.mutex);
    cache.path = path;
    cache.snippets = std::move(snippets);
    cache.json_text.reset();
    cache.stamp = file_stamp(path);
}

template <typename Change>
std::expected<void, std::string> change_stored_list(Change change) {
    const auto path = snippets_path();
    if (!path) return std::unexpected(std::string(no_config_path_error));
    if (auto created = create_data_folder(); !created) return created;
    auto update = begin_data_file_update(*path);
    if (!update) return std::unexpected(update.error());
    StoredList stored = parse_stored(update->stored);
    change(stored.snippets);
    const auto text = to_pretty_text(snippets_to_json(stored.snippets));
    if (!text) return std::unexpected(text.error());
    if (auto written = finish_data_file_update(*update, *text, stored.unusable); !written) return written;
    remember_written(*path, std::move(stored.snippets));
    return {};
}

} // namespace

std::optional<std::vector<Snippet>> parse_snippets(std::string_view text) {
    const auto document = parse_strict_json(text);
    if (!document || !document->is_array()) return std::nullopt;
    std::vector<Snippet> snippets;
    snippets.reserve(document->size());
    for (const Json& element : *document) {
        auto snippet = read_snippet(element);
        if (!snippet) return std::nullopt;
        snippets.push_back(std::move(*snippet));
    }
    return snippets;
}

Json snippets_to_json(const std::vector<Snippet>& snippets) {
    Json list = Json::array();
    for (const auto& snippet : snippets) {
        Json object = Json::object();
        object["title"] = snippet.title;
        object["content"] = snippet.content;
        object["tags"] = nullptr;
        if (snippet.tags) {
            object["tags"] = Json::array();
            for (const auto& tag : *snippet.tags) object["tags"].push_back(tag);
        }
        list.push_back(std::move(object));
    }
    return list;
}

// As with the settings text: invalid UTF-8 cannot come from JSON input, and
// would be written with replacement characters.
std::string snippets_to_text(const std::vector<Snippet>& snippets) {
    return snippets_to_json(snippets).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::vector<Snippet> load_snippets() {
    const auto path = snippets_path();
    if (!path) return {};
    if (auto created = create_data_folder(); !created) log_warning(created.error());
    SnippetCache& cache = snippet_cache();
    const std::scoped_lock lock(cache.mutex);
    refresh(cache, *path);
    return cache.snippets;
}

std::optional<Snippet> load_snippet_at(std::size_t position) {
    const auto path = snippets_path();
    if (!path) return std::nullopt;
    if (auto created = create_data_folder(); !created) log_warning(created.error());
    SnippetCache& cache = snippet_cache();
    const std::scoped_lock lock(cache.mutex);
    refresh(cache, *path);
    if (position >= cache.snippets.size()) return std::nullopt;
    return cache.snippets[position];
}

std::string snippets_json_text() {
    const auto path = snippets_path();
    if (!path) return "[]";
    if (auto created = create_data_folder(); !created) log_warning(created.error());
    SnippetCache& cache = snippet_cache();
    const std::scoped_lock lock(cache.mutex);
    refresh(cache, *path);
    if (!cache.json_text) cache.json_text = to_compact_text(snippets_to_json(cache.snippets));
    return *cache.json_text;
}

std::expected<void, std::string> write_snippets(const std::filesystem::path& path,
                                                const std::vector<Snippet>& snippets) {
    const auto text = to_pretty_text(snippets_to_json(snippets));
    if (!text) return std::unexpected(text.error());
    return write_file_atomic(path, *text);
}

std::expected<void, std::string> save_snippet(Snippet snippet) {
    return change_stored_list([&](std::vector<Snippet>& snippets) { snippets.push_back(std::move(snippet)); });
}

std::expected<void, std::string> delete_snippet(std::string_view title) {
    return change_stored_list([&](std::vector<Snippet>& snippets) {
        std::erase_if(snippets, [&](const Snippet& snippet) { return snippet.title == title; });
    });
}

} // namespace kavri
