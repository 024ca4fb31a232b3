// Running script in the launcher's page from a benchmark, with the main loop
// turning meanwhile, so that the page's calls reach the host and come back.
#pragma once

#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace kavri::bench {

inline void pump_until(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

/// Turns the main loop for `time`; a 10 ms timer keeps it from sleeping past the end.
inline void pump_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    const guint wake = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    pump_until([&] { return std::chrono::steady_clock::now() >= until; });
    g_source_remove(wake);
}

/// Runs `body` as an async function in the page and waits for it: what it
/// returned as text, or "error: " and the script's error.
inline std::string run_page_script(const std::string& body) {
    struct Call {
        bool finished = false;
        std::string outcome;
    } call;
    webkit_web_view_call_async_javascript_function(
        platform::launcher_web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto& call = *static_cast<Call*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (error != nullptr) {
                call.outcome = std::string("error: ") + error->message;
                g_error_free(error);
            } else {
                gchar* text = jsc_value_to_string(value);
                call.outcome = text;
                g_free(text);
                g_object_unref(value);
            }
            call.finished = true;
        },
        &call);
    pump_until([&] { return call.finished; });
    return call.outcome;
}

/// A fresh temporary HOME (and XDG folders inside it) for this run, made from
/// a mkdtemp pattern; empty when it cannot be made.
inline std::filesystem::path use_scratch_home(std::string pattern) {
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    return home;
}

/// Creates the launcher window with `handler` answering the page and turns
/// the main loop until the page has loaded; false, with a line naming
/// `who`, when the window cannot be made.
inline bool open_launcher(platform::BridgeHandler handler, const char* who) {
    if (auto created = platform::create_launcher_window(std::move(handler)); !created) {
        std::fprintf(stderr, "%s: %s\n", who, created.error().c_str());
        return false;
    }
    bool loaded = false;
    platform::when_launcher_page_loaded([&] { loaded = true; });
    pump_until([&] { return loaded; });
    return true;
}

} // namespace kavri::bench
