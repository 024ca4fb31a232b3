// Any bytes as settings.json: reading never crashes, and a usable file
// written back (pretty or compact) reads as the same record.
#include "core/app_settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The strict reader on its own: what it accepts is written and reads
    // back as the same document. Compact form, and only for inputs of a size
    // whose nesting the library's recursive writer and comparison can take:
    // the program writes only its two shallow records, while reading (which
    // must take any depth) is not recursive.
    const auto document = kavri::parse_strict_json(text);
    if (document && size <= 16 * 1024) {
        const auto again = kavri::parse_strict_json(document->dump());
        if (!again || *again != *document) __builtin_trap();
    }

    const auto settings = kavri::parse_settings(text);
    if (!settings) return 0;
    const auto pretty = kavri::to_pretty_text(kavri::settings_to_json(*settings));
    if (!pretty || *pretty != kavri::settings_to_text(*settings)) __builtin_trap();
    if (kavri::parse_settings(*pretty) != settings) __builtin_trap();
    if (kavri::parse_settings(kavri::settings_to_json(*settings).dump()) != settings) __builtin_trap();
    return 0;
}
