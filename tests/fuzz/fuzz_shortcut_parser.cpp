// Any text as a stored shortcut: parsing never crashes; a text that parses
// names known modifiers and a key, parses the same in any ASCII case, and
// its combination written back in canonical names parses to itself.
#include "core/shortcut.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string canonical_text(const kavri::KeyCombination& combination) {
    std::string text;
    if (combination.modifiers & kavri::modifier_control) text += "Ctrl+";
    if (combination.modifiers & kavri::modifier_alt) text += "Alt+";
    if (combination.modifiers & kavri::modifier_shift) text += "Shift+";
    if (combination.modifiers & kavri::modifier_super) text += "Super+";
    return text + combination.key;
}

std::string with_case(std::string_view text, int (*change)(int)) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = kavri::parse_shortcut(text);
    if (!parsed) return 0;
    constexpr unsigned known =
        kavri::modifier_control | kavri::modifier_alt | kavri::modifier_shift | kavri::modifier_super;
    if ((parsed->modifiers & ~known) != 0 || parsed->key.empty()) __builtin_trap();
    if (kavri::parse_shortcut(with_case(text, ::toupper)) != parsed) __builtin_trap();
    if (kavri::parse_shortcut(with_case(text, ::tolower)) != parsed) __builtin_trap();
    if (kavri::parse_shortcut(canonical_text(*parsed)) != parsed) __builtin_trap();
    return 0;
}
