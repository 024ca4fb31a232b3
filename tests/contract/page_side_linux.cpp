// On Linux the page is the real one, in WebKitGTK: the call goes through
// window.__kavri as the page's own code makes it.
#include "core/json_text.h"
#include "desktop_test_support.h"
#include "page_side.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"

#include <glib.h>

#include <chrono>
#include <memory>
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

struct JsCall {
    bool finished = false;
    std::string text;
    std::string error;
};

} // namespace

std::expected<std::string, std::string> call_from_page(const std::string& name, const std::string& args_json) {
    if (launcher_web_view() == nullptr) return std::unexpected(std::string("there is no launcher window"));
    bool loaded = false;
    when_launcher_page_loaded([&loaded] { loaded = true; });
    if (!pump_until([&] { return loaded; }, 20s)) return std::unexpected(std::string("the page did not load"));

    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "args", g_variant_new_string(args_json.c_str()));
    // Shared with the callback, which may come after a call given up on.
    auto call = std::make_shared<JsCall>();
    webkit_web_view_call_async_javascript_function(
        launcher_web_view(), page_call, -1, g_variant_builder_end(&builder), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<JsCall>> owned(static_cast<std::shared_ptr<JsCall>*>(data));
            JsCall& call = **owned;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (error != nullptr) {
                call.error = error->message;
                g_error_free(error);
            } else {
                gchar* text = jsc_value_to_string(value);
                call.text = text;
                g_free(text);
                g_object_unref(value);
            }
            call.finished = true;
        },
        new std::shared_ptr<JsCall>(call));
    if (!pump_until([&] { return call->finished; }, 20s))
        return std::unexpected(std::string("the page's call did not finish"));
    if (!call->error.empty()) return std::unexpected("the page's script failed: " + call->error);
    const auto outcome = parse_strict_json(call->text);
    if (!outcome || !outcome->is_object()) return std::unexpected("the page got " + call->text);
    if (const auto failure = outcome->find("failure"); failure != outcome->end())
        return std::unexpected(failure->is_string() ? failure->get<std::string>() : failure->dump());
    return to_compact_text(outcome->value("answer", Json()));
}

} // namespace kavri::platform::contract
