// Shortcut texts such as "Ctrl+Space" and the key combinations they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri {

enum Modifier : unsigned {
    modifier_control = 1u << 0,
    modifier_alt = 1u << 1,
    modifier_shift = 1u << 2,
    modifier_super = 1u << 3,
};

struct KeyCombination {
    unsigned modifiers = 0;
    std::string key; // canonical key name: "Space", "A".."Z", "0".."9", "F1".."F24", ...

    bool operator==(const KeyCombination&) const = default;
};

/// Parts joined by "+", compared without regard to case (ASCII), with no
/// spaces around them. Fails on an empty part, an unknown name, no key, or
/// more than one key; a modifier named twice counts once.
///
/// Modifiers: Ctrl, Control; Alt, Option; Shift; Super, Win, Meta, Cmd, Command.
/// Keys, with the canonical `key` name after "->" where it differs:
///   Space; A-Z; 0-9; F1-F24; Enter, Return -> Enter; Tab; Escape, Esc -> Escape;
///   Backspace; Delete, Del -> Delete; Insert; Home; End; PageUp; PageDown;
///   Up, ArrowUp -> Up (likewise Down, Left, Right); PrintScreen; Pause;
///   Minus, Equal, Comma, Period, Slash, Backslash, Semicolon, Quote,
///   Backquote, BracketLeft, BracketRight.
/// Letters come back upper-case ("ctrl+a" gives key "A").
std::optional<KeyCombination> parse_shortcut(std::string_view text);

/// The combination as a user reads it, modifiers first in the order Ctrl,
/// Alt, Shift, Super: "Ctrl+Space", "Ctrl+Shift+K". It parses back to the
/// same combination.
std::string shortcut_text(const KeyCombination& combination);

inline const KeyCombination fallback_shortcut{modifier_control, "Space"};

} // namespace kavri
