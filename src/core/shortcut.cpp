#include "core/shortcut.h"

#include <array>
#include <utility>

namespace kavri {
namespace {

std::string upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::optional<unsigned> modifier_named(std::string_view upper) {
    static constexpr std::array<std::pair<std::string_view, unsigned>, 10> names{{
        {"CTRL", modifier_control},
        {"CONTROL", modifier_control},
        {"ALT", modifier_alt},
        {"OPTION", modifier_alt},
        {"SHIFT", modifier_shift},
        {"SUPER", modifier_super},
        {"WIN", modifier_super},
        {"META", modifier_super},
        {"CMD", modifier_super},
        {"COMMAND", modifier_super},
    }};
    for (const auto& [name, modifier] : names) {
        if (name == upper) return modifier;
    }
    return std::nullopt;
}

// Key names other than letters, digits and function keys; the first
// spelling of each canonical name is the canonical name itself.
std::optional<std::string> named_key(std::string_view upper) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 35> names{{
        {"SPACE", "Space"},
        {"ENTER", "Enter"},
        {"RETURN", "Enter"},
        {"TAB", "Tab"},
        {"ESCAPE", "Escape"},
        {"ESC", "Escape"},
        {"BACKSPACE", "Backspace"},
        {"DELETE", "Delete"},
        {"DEL", "Delete"},
        {"INSERT", "Insert"},
        {"HOME", "Home"},
        {"END", "End"},
        {"PAGEUP", "PageUp"},
        {"PAGEDOWN", "PageDown"},
        {"UP", "Up"},
        {"ARROWUP", "Up"},
        {"DOWN", "Down"},
        {"ARROWDOWN", "Down"},
        {"LEFT", "Left"},
        {"ARROWLEFT", "Left"},
        {"RIGHT", "Right"},
        {"ARROWRIGHT", "Right"},
        {"MINUS", "Minus"},
        {"EQUAL", "Equal"},
        {"COMMA", "Comma"},
        {"PERIOD", "Period"},
        {"SLASH", "Slash"},
        {"BACKSLASH", "Backslash"},
        {"SEMICOLON", "Semicolon"},
        {"QUOTE", "Quote"},
        {"BACKQUOTE", "Backquote"},
        {"BRACKETLEFT", "BracketLeft"},
        {"BRACKETRIGHT", "BracketRight"},
        {"PRINTSCREEN", "PrintScreen"},
        {"PAUSE", "Pause"},
    }};
    for (const auto& [name, key] : names) {
        if (name == upper) return std::string(key);
    }
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return std::string(upper);
    }
    if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F') {
        const std::string_view digits = upper.substr(1);
        if (digits[0] == '0') return std::nullopt;
        int number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 24) return std::string(upper);
    }
    return std::nullopt;
}

} // namespace

std::optional<KeyCombination> parse_shortcut(std::string_view text) {
    KeyCombination combination;
    bool has_key = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string_view part = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        if (part.empty()) return std::nullopt;
        const std::string upper = upper_ascii(part);
        if (const auto modifier = modifier_named(upper)) {
            combination.modifiers |= *modifier;
        } else if (auto key = named_key(upper)) {
            if (has_key) return std::nullopt;
            combination.key = std::move(*key);
            has_key = true;
        } else {
            return std::nullopt;
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (!has_key) return std::nullopt;
    return combination;
}

std::string shortcut_text(const KeyCombination& combination) {
    static constexpr std::array<std::pair<unsigned, std::string_view>, 4> names{{
        {modifier_control, "Ctrl"},
        {modifier_alt, "Alt"},
        {modifier_shift, "Shift"},
        {modifier_super, "Super"},
    }};
    std::string text;
    for (const auto& [modifier, name] : names) {
        if (combination.modifiers & modifier) {
            text += name;
            text += '+';
        }
    }
    return text + combination.key;
}

} // namespace kavri
