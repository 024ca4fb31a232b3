/*
 * Checks the conversion between a typed shortcut and a key combination, in both directions.
 * Parsing splits the text at each plus sign, gathers the modifiers into a bit set and brings the
 * one key to a canonical name. Writing starts from that combination, so different spellings of one
 * shortcut end in the same text.
 */
#include "core/shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kavri {
namespace {

TEST(shortcut, parses_combinations) {
    struct example {
        std::string text;
        KeyCombination combination;
    };
    // Modifiers are bits joined by OR, which is why their order is lost and `Ctrl+Ctrl` equals a
    // single `Ctrl`. Key names come out in one spelling whatever was typed: `Return` becomes
    // `Enter`, and `ArrowLeft` becomes `Left`.
    const example examples[] = {
        // The three texts the settings dialog offers.
        {"Ctrl+Space", {modifier_control, "Space"}},
        {"Alt+Space", {modifier_alt, "Space"}},
        {"Super+Space", {modifier_super, "Space"}},
        // Without regard to case.
        {"ctrl+space", {modifier_control, "Space"}},
        {"CTRL+SPACE", {modifier_control, "Space"}},
        {"sUpEr+sPaCe", {modifier_super, "Space"}},
        // Other spellings of the modifiers.
        {"Control+Space", {modifier_control, "Space"}},
        {"Option+Space", {modifier_alt, "Space"}},
        {"Win+Space", {modifier_super, "Space"}},
        {"Meta+Space", {modifier_super, "Space"}},
        {"Cmd+Space", {modifier_super, "Space"}},
        {"Command+Space", {modifier_super, "Space"}},
        // Several modifiers, in any order, the key anywhere.
        {"Ctrl+Shift+K", {modifier_control | modifier_shift, "K"}},
        {"Shift+Ctrl+K", {modifier_control | modifier_shift, "K"}},
        {"K+Ctrl", {modifier_control, "K"}},
        {"Ctrl+Alt+Shift+Super+F12", {modifier_control | modifier_alt | modifier_shift | modifier_super, "F12"}},
        {"Ctrl+Ctrl+Space", {modifier_control, "Space"}},
        // A key alone.
        {"F5", {0, "F5"}},
        // Canonical key names.
        {"alt+a", {modifier_alt, "A"}},
        {"Alt+z", {modifier_alt, "Z"}},
        {"Alt+0", {modifier_alt, "0"}},
        {"Alt+9", {modifier_alt, "9"}},
        {"Alt+f1", {modifier_alt, "F1"}},
        {"Alt+F24", {modifier_alt, "F24"}},
        {"Alt+Return", {modifier_alt, "Enter"}},
        {"Alt+enter", {modifier_alt, "Enter"}},
        {"Alt+Esc", {modifier_alt, "Escape"}},
        {"Alt+Del", {modifier_alt, "Delete"}},
        {"Alt+pageup", {modifier_alt, "PageUp"}},
        {"Alt+ArrowLeft", {modifier_alt, "Left"}},
        {"Alt+Down", {modifier_alt, "Down"}},
        {"Alt+tab", {modifier_alt, "Tab"}},
        {"Alt+backquote", {modifier_alt, "Backquote"}},
    };
    for (const auto& [text, combination] : examples) {
        const std::optional<KeyCombination> parsed = parse_shortcut(text);
        // Stops here on a failed parse, since the lines below read the value.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(parsed->modifiers, combination.modifiers) << text;
        EXPECT_EQ(parsed->key, combination.key) << text;
    }
}

TEST(shortcut, rejects_texts_that_do_not_name_one_combination) {
    // A valid text has exactly one key, no empty part and no spaces. Function keys run from F1 to
    // F24 without leading zeros, so F0, F25 and F01 all fail. A letter key is a single ASCII
    // letter, which rules out both `AB` and the two-byte é.
    const char* const texts[] = {
        "",             // empty
        "+",            // two empty parts
        "Ctrl+",        // empty key part
        "+Space",       // empty first part
        "Ctrl++Space",  // empty part in the middle
        "Ctrl++",       // "+" is not a key name
        "Ctrl",         // no key
        "Ctrl+Shift",   // no key
        "Space+Tab",    // two keys
        "Ctrl+A+B",     // two keys
        "Ctrl+Spacebar",
        "Hyper+Space",  // unknown modifier
        "Ctrl+F0",
        "Ctrl+F25",
        "Ctrl+F01",
        "Ctrl+AB",
        "Ctrl+\xC3\xA9", // é
        "Ctrl+ Space",  // no spaces around parts
        "Ctrl +Space",
        " Ctrl+Space",
        "Ctrl-Space",
    };
    for (const char* text : texts) {
        // The quotes make a leading space or an empty text visible in the failure message.
        EXPECT_FALSE(parse_shortcut(text).has_value()) << '"' << text << '"';
    }
}

// The fallback is a ready-made combination kept apart from the parser, so this ties it to the text
// it stands for.
TEST(shortcut, fallback_is_the_default_text) { EXPECT_EQ(parse_shortcut("Ctrl+Space"), fallback_shortcut); }

TEST(shortcut, text_names_the_combination_and_parses_back) {
    // Modifiers are written as Ctrl, Alt, Shift, Super, whatever order they were typed in. So
    // `shift+CMD+alt+control+k` becomes `Ctrl+Alt+Shift+Super+K`, with `CMD` shown as `Super`.
    const std::pair<std::string_view, std::string_view> examples[] = {
        {"ctrl+space", "Ctrl+Space"},
        {"Super+Space", "Super+Space"},
        {"shift+CMD+alt+control+k", "Ctrl+Alt+Shift+Super+K"},
        {"Control+Return", "Ctrl+Enter"},
        {"F12", "F12"},
        {"alt+arrowleft", "Alt+Left"},
    };
    for (const auto& [typed, shown] : examples) {
        const auto combination = parse_shortcut(typed);
        ASSERT_TRUE(combination) << typed;
        EXPECT_EQ(shortcut_text(*combination), shown);
        // The written text must parse to the same combination. A key name that is written but not
        // understood by the parser would break a shortcut once its text is read again.
        EXPECT_EQ(parse_shortcut(shortcut_text(*combination)), combination) << typed;
    }
}

} // namespace
} // namespace kavri
