// Any bytes as snippets.json: reading never crashes, and a usable list
// written back (pretty or compact) reads as the same list.
#include "core/snippets.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto snippets = kavri::parse_snippets(text);
    if (!snippets) return 0;
    const auto pretty = kavri::to_pretty_text(kavri::snippets_to_json(*snippets));
    if (!pretty || *pretty != kavri::snippets_to_text(*snippets)) __builtin_trap();
    if (kavri::parse_snippets(*pretty) != snippets) __builtin_trap();
    if (kavri::parse_snippets(kavri::snippets_to_json(*snippets).dump()) != snippets) __builtin_trap();
    return 0;
}
