#include "platform/win32/hotkey_keys_win32.h"

#include <utility>

namespace kavri::platform {

std::optional<UINT> virtual_key_for(std::string_view key) {
    static constexpr std::pair<std::string_view, UINT> named_keys[] = {
        {"Space", VK_SPACE},
        {"Enter", VK_RETURN},
        {"Tab", VK_TAB},
        {"Escape", VK_ESCAPE},
        {"Backspace", VK_BACK},
        {"Delete", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"PageUp", VK_PRIOR},
        {"PageDown", VK_NEXT},
        {"Up", VK_UP},
        {"Down", VK_DOWN},
        {"Left", VK_LEFT},
        {"Right", VK_RIGHT},
        {"PrintScreen", VK_SNAPSHOT},
        {"Pause", VK_PAUSE},
        {"Minus", VK_OEM_MINUS},
        {"Equal", VK_OEM_PLUS}, // the key of "=" and, shifted, "+"
        {"Comma", VK_OEM_COMMA},
        {"Period", VK_OEM_PERIOD},
        {"Slash", VK_OEM_2},
        {"Backslash", VK_OEM_5},
        {"Semicolon", VK_OEM_1},
        {"Quote", VK_OEM_7},
        {"Backquote", VK_OEM_3},
        {"BracketLeft", VK_OEM_4},
        {"BracketRight", VK_OEM_6},
    };
    for (const auto& [name, virtual_key] : named_keys)
        if (key == name) return virtual_key;
    // Letters and digits are their own ASCII codes.
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
        return static_cast<UINT>(key[0]);
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        unsigned number = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        if (key[1] != '0' && number >= 1 && number <= 24) return VK_F1 + (number - 1);
    }
    return std::nullopt;
}

UINT hotkey_modifiers(unsigned modifiers) {
    UINT bits = 0;
    if (modifiers & modifier_control) bits |= MOD_CONTROL;
    if (modifiers & modifier_alt) bits |= MOD_ALT;
    if (modifiers & modifier_shift) bits |= MOD_SHIFT;
    if (modifiers & modifier_super) bits |= MOD_WIN;
    return bits;
}

} // namespace kavri::platform
