// Scripts run in the launcher's page in WebKitGTK, for the Linux tests that
// drive the real page.
#pragma once

#include "desktop_test_support.h"
#include "platform/linux/launcher_window_linux.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace kavri::testing {

/// Runs `body` as an async function in the launcher's page and gives the
/// text of what it returns, or why it gave nothing: the script failed, or
/// did not finish within `timeout` while the main loop ran.
inline std::expected<std::string, std::string>
run_page_function(const std::string& body, GVariant* arguments = nullptr, std::chrono::milliseconds timeout = 20s) {
    struct Outcome {
        bool finished = false;
        std::string text;
        std::string error;
    };
    // Shared with the callback, which may come after a call given up on.
    auto outcome = std::make_shared<Outcome>();
    webkit_web_view_call_async_javascript_function(
        platform::launcher_web_view(), body.c_str(), -1, arguments, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<Outcome>> owned(static_cast<std::shared_ptr<Outcome>*>(data));
            Outcome& outcome = **owned;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (error != nullptr) {
                outcome.error = error->message;
                g_error_free(error);
            } else {
                gchar* text = jsc_value_to_string(value);
                outcome.text = text;
                g_free(text);
                g_object_unref(value);
            }
            outcome.finished = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    if (!pump_until([&] { return outcome->finished; }, timeout))
        return std::unexpected(std::string("the page's script did not finish"));
    if (!outcome->error.empty()) return std::unexpected("the page's script failed: " + outcome->error);
    return outcome->text;
}

} // namespace kavri::testing
