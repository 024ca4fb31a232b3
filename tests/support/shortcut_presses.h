// The shortcuts that each backend's hotkey test registers and presses, with
// the keys xdotool presses for each: one list, so that both backends are
// held to the same combinations.
#pragma once

namespace kavri::testing {

struct ShortcutPress {
    const char* shortcut;
    const char* keys; // as xdotool names them
};

// Only keys on the X server's keymap: for one it lacks (F13 and above)
// xdotool binds a spare keycode for a moment, and wine then loses presses,
// in the next test's process too, until its keymap catches up.
inline constexpr ShortcutPress shortcut_presses[] = {
    {"Ctrl+Space", "ctrl+space"}, {"Alt+Space", "alt+space"},       {"Super+Space", "super+space"},
    {"Alt+K", "alt+k"},           {"Ctrl+Shift+K", "ctrl+shift+k"}, {"Alt+F5", "alt+F5"},
    {"Ctrl+Alt+7", "ctrl+alt+7"}, {"Super+PageDown", "super+Next"}, {"Ctrl+Slash", "ctrl+slash"},
    {"Shift+F12", "shift+F12"},
};

} // namespace kavri::testing
