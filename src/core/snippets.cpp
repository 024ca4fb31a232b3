#include "core/snippets.h"

#include "core/data_dir.h"
#include "core/data_file.h"
#include "core/data_problems.h"
#include "core/log.h"
#include "platform/files/file_io.h"
#include "platform/files/utf8_path.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace kavri {
namespace {

// Reads a snippet file's events into the list: an array of objects, each
// with a string title and content and tags that are null or a list of
// strings; other members may hold anything. No object anywhere may name a
// member twice.
class SnippetReader {
public:
    bool null() { return value(Kind::null); }
    bool boolean(bool) { return value(Kind::other); }
    bool number_integer(Json::number_integer_t) { return value(Kind::other); }
    bool number_unsigned(Json::number_unsigned_t) { return value(Kind::other); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return value(Kind::other); }
    bool binary(Json::binary_t&) { return false; }
    bool string(Json::string_t& text) {
        if (m_levels.size() == 2 && (m_member == Member::title || m_member == Member::content)) {
            (m_member == Member::title ? m_title : m_content) = std::move(text);
            return true;
        }
        if (m_levels.size() == 3 && m_in_tags && m_tags) {
            m_tags->push_back(std::move(text));
            return true;
        }
        return value(Kind::other);
    }

    bool start_object(std::size_t) {
        if (m_levels.size() == 1) {
            m_title.reset();
            m_content.reset();
            m_tags.reset();
        } else if (!value(Kind::container)) {
            return false;
        }
        m_levels.push_back({true, {}});
        return true;
    }
    bool end_object() {
        m_levels.pop_back();
        if (m_levels.size() != 1) return true;
        if (!m_title || !m_content) return false;
        m_snippets.push_back({std::move(*m_title), std::move(*m_content), std::move(m_tags)});
        m_tags.reset();
        return true;
    }
    bool start_array(std::size_t) {
        if (m_levels.empty()) {
            m_levels.push_back({false, {}});
            return true;
        }
        if (m_levels.size() == 2 && m_member == Member::tags) {
            m_tags.emplace();
            m_in_tags = true;
        } else if (!value(Kind::container)) {
            return false;
        }
        m_levels.push_back({false, {}});
        return true;
    }
    bool end_array() {
        m_levels.pop_back();
        if (m_levels.size() == 2) m_in_tags = false;
        if (m_levels.empty()) m_done = true;
        return true;
    }

    bool key(Json::string_t& name) {
        if (!m_levels.back().names.insert(name).second) return false;
        if (m_levels.size() == 2)
            m_member = name == "title"     ? Member::title
                       : name == "content" ? Member::content
                       : name == "tags"    ? Member::tags
                                           : Member::other;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool done() const { return m_done; }
    std::vector<Snippet> take() { return std::move(m_snippets); }

private:
    enum class Kind { null, container, other };
    enum class Member { title, content, tags, other };
    struct Level {
        bool is_object;
        std::unordered_set<std::string> names;
    };

    // A value that is not one the reader keeps: where it stands decides
    // whether the file may hold it.
    bool value(Kind kind) {
        if (m_levels.size() <= 1) return false; // the document or a list item that is no object
        if (m_levels.size() == 2) {
            if (m_member == Member::title || m_member == Member::content) return false;
            if (m_member == Member::tags) return kind == Kind::null;
            return true;
        }
        return !(m_levels.size() == 3 && m_in_tags);
    }

    std::vector<Level> m_levels;
    Member m_member = Member::other;
    std::optional<std::string> m_title;
    std::optional<std::string> m_content;
    std::optional<std::vector<std::string>> m_tags;
    bool m_in_tags = false;
    bool m_done = false;
    std::vector<Snippet> m_snippets;
};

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
    // Changes with the list, so that a page holding the list of a version
    // is not sent it again; 0 is no version, what a page holding none asks with.
    std::uint32_t version = 1;
};

void set_list(SnippetCache& cache, std::vector<Snippet> snippets) {
    if (snippets == cache.snippets) return;
    cache.snippets = std::move(snippets);
    cache.json_text.reset();
    if (++cache.version == 0) cache.version = 1;
}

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
    set_list(cache, std::move(list.snippets));
    cache.stamp.reset();
    if (stored.state == ReadState::read && has_settled(stored.stamp)) cache.stamp = stored.stamp;
}

// After a write under the file's lock, the new list is what the file holds.
void remember_written(const std::filesystem::path& path, std::vector<Snippet> snippets) {
    SnippetCache& cache = snippet_cache();
    const std::scoped_lock lock(cache.mutex);
    cache.path = path;
    set_list(cache, std::move(snippets));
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
    // The same rules as parse_strict_json, read straight into the list: a
    // document of a million tiny snippets would take ten times its size as
    // a JSON tree first.
    if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return std::nullopt;
    SnippetReader reader;
    const bool ok = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok || !reader.done()) return std::nullopt;
    return reader.take();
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

std::string snippets_json_text_since(std::uint32_t since) {
    const auto path = snippets_path();
    if (!path) return R"({"version":1,"snippets":[]})";
    if (auto created = create_data_folder(); !created) log_warning(created.error());
    SnippetCache& cache = snippet_cache();
    const std::scoped_lock lock(cache.mutex);
    refresh(cache, *path);
    const std::string head = R"({"version":)" + std::to_string(cache.version) + R"(,"snippets":)";
    if (since == cache.version) return head + "null}";
    if (!cache.json_text) cache.json_text = to_compact_text(snippets_to_json(cache.snippets));
    return head + *cache.json_text + "}";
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
