// On Linux the page is the real one, in WebKitGTK: the call goes through
// window.__kavri as the page's own code makes it.
#include "core/json_text.h"
#include "desktop_test_support.h"
#include "page_script.h"
#include "page_side.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"

#include <glib.h>

#include <chrono>
#include <string>

namespace kavri::platform::contract {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// Returns {"answer": value} or {"failure": text} as JSON text.
constexpr const char* page_call = R"js(
try {
    return JSON.stringify({answer: await window.__kavri.invoke(name, JSON.parse(args))});
} catch (e) {
    return JSON.stringify({failure: String(e)});
})js";

} // namespace

// Waits for the page to load, runs `page_call` in it and unpacks the object it returns. A rejected
// promise and a failure to reach the page both come back as the error.
std::expected<std::string, std::string> call_from_page(const std::string& name, const std::string& args_json) {
    if (launcher_web_view() == nullptr) return std::unexpected(std::string("there is no launcher window"));
    bool loaded = false;
    when_launcher_page_loaded([&loaded] { loaded = true; });
    // Loading advances only while the main loop runs, so it is pumped here. A call made earlier
    // could find no `window.__kavri`.
    if (!pump_until([&] { return loaded; }, 20s)) return std::unexpected(std::string("the page did not load"));

    GVariantBuilder builder;
    // The dictionary's keys become the script's variables, so "name" and "args" must match those
    // used in `page_call`. The arguments travel as text and are parsed in the page.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "args", g_variant_new_string(args_json.c_str()));
    const auto text = testing::run_page_function(page_call, g_variant_builder_end(&builder));
    if (!text) return std::unexpected(text.error());
    const auto outcome = parse_strict_json(*text);
    if (!outcome || !outcome->is_object()) return std::unexpected("the page got " + *text);
    if (const auto failure = outcome->find("failure"); failure != outcome->end())
        return std::unexpected(failure->is_string() ? failure->get<std::string>() : failure->dump());
    // `JSON.stringify` drops an undefined value, so such an answer arrives as {} and is returned
    // as "null".
    return to_compact_text(outcome->value("answer", Json()));
}

} // namespace kavri::platform::contract
