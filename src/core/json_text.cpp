#include "core/json_text.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace kavri {
namespace {

// Builds the document from the reader's events instead of letting the
// library build it, because the library keeps the last of two members with
// the same name where a data file with such a member must be refused.
//
// clang-tidy 16 flags the implicit special members of every class that holds
// a Json as throwing; the library's own are noexcept.
// NOLINTNEXTLINE(bugprone-exception-escape)
class StrictBuilder {
public:
    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
    bool string(Json::string_t& value) { return place(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        Level& top = m_open_levels.back();
        if (!top.names.insert(name).second) return false;
        top.pending_key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Json take_root() { return std::move(m_root); }

private:
    struct Level {
        Json* container;
        std::unordered_set<std::string> names;
        std::string pending_key;
    };

    // Appends straight to the member list: the object's own insert searches
    // it for the name first, which would make reading quadratic.
    Json* insert(Json&& value) {
        if (m_open_levels.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Level& top = m_open_levels.back();
        if (top.container->is_array()) {
            auto& items = top.container->get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        auto& members = top.container->get_ref<Json::object_t&>();
        members.emplace_back(std::move(top.pending_key), std::move(value));
        return &members.back().second;
    }

    bool place(Json&& value) {
        insert(std::move(value));
        return true;
    }

    // A container's address stays valid while it is open: its parent grows
    // only after it is closed again.
    bool open(Json&& container) {
        m_open_levels.push_back(Level{insert(std::move(container)), {}, {}});
        return true;
    }

    bool close() {
        m_open_levels.pop_back();
        return true;
    }

    Json m_root;
    std::vector<Level> m_open_levels;
};

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

} // namespace

std::optional<Json> parse_strict_json(std::string_view text) {
    // The library's reader skips a leading byte-order mark on its own, and
    // takes a NUL byte for the end of the input, so "{}\0 junk" would pass.
    // A NUL cannot stand anywhere in a JSON text (not even in a string).
    if (text.starts_with(utf8_bom) || text.find('\0') != std::string_view::npos) return std::nullopt;
    StrictBuilder builder;
    const bool ok =
        Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, /*strict=*/true,
                        /*ignore_comments=*/false);
    if (!ok) return std::nullopt;
    return builder.take_root();
}

std::expected<std::string, std::string> to_pretty_text(const Json& value) {
    try {
        return value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
    } catch (const Json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::optional<std::vector<std::string>> read_string_list(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_string()) return std::nullopt;
        items.push_back(item.get<std::string>());
    }
    return items;
}

std::string to_compact_text(const Json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

} // namespace kavri
