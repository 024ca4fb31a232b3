#include "launcher_window_linux.h"

#include "clipboard.h"
#include "event_loop.h"
#include "launcher_window.h"
#include "opener.h"
#include "log.h"
#include "page_assets.h"
#include "window_icon.h"

#include <gdk/gdkx.h>

#include <array>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

// The name of the script message handler; the script below uses it too.
constexpr const char* bridge_handler = "kavri";

// Runs before any script of the page. It keeps its own references to the
// message handler and to JSON, so the page cannot swap them out later. A
// call goes out as JSON text and its answer comes back as JSON text; the
// host's rejections (an Error carrying the text) become the text itself.
constexpr const char* bridge_script = R"js((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.kavri;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const text = (e) => (e instanceof Error ? e.message : String(e));
  const send = (kind, name, args) => {
    let message;
    try {
      message = stringify({ kind, name: String(name), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(text(e));
    }
    return post(message).then((json) => parse(json), (e) => { throw text(e); });
  };
  window.__kavri = Object.freeze({
    invoke(command, args) { return send('command', command, args); },
    shell(operation, args) { return send('shell', operation, args); },
  });
})();)js";

struct LauncherWindow {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    CommandDispatcher dispatcher;
    bool page_loaded = false;
    std::vector<std::function<void()>> on_loaded;
};

LauncherWindow launcher;

bool on_app_origin(const char* uri) { return uri != nullptr && g_str_has_prefix(uri, app_origin); }

// --- The page's files -------------------------------------------------------

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto answer = [&]() -> std::expected<std::pair<std::string, std::string_view>, std::string> {
        auto asset = resolve_page_asset(page_assets(), path != nullptr ? path : "");
        if (!asset) return std::unexpected(asset.error());
        auto bytes = decompress_page_asset(**asset);
        if (!bytes) return std::unexpected(bytes.error());
        return std::pair{std::move(*bytes), content_type_for((*asset)->key)};
    }();
    if (!answer) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, answer.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* bytes = new std::string(std::move(answer->first));
    GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer data) { delete static_cast<std::string*>(data); },
                                              bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    const std::string content_type(answer->second);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    // The content type alone does not show in the response's headers, which
    // scripts of the page (fetch) read.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

// --- The page's calls to the host ------------------------------------------

std::string failure_text(const Json& failure) {
    return failure.is_string() ? failure.get<std::string>() : failure.dump();
}

std::expected<Json, std::string> run_shell_operation(std::string_view name, const Json& args) {
    if (name == "window.hide") {
        hide_launcher_window();
        return Json(nullptr);
    }
    if (name == "clipboard.writeText") {
        auto text = arg_string(args, "text", name);
        if (!text) return std::unexpected(text.error());
        if (auto written = write_clipboard_text(*text); !written) return std::unexpected(written.error());
        return Json(nullptr);
    }
    return std::unexpected("operation not allowed: " + std::string(name));
}

std::expected<Json, std::string> answer_message(JSCValue* value) {
    // Navigation never leaves the app origin, so this only matters if some
    // other document ever got into the view: it gets no host access.
    if (!on_app_origin(webkit_web_view_get_uri(launcher.view)))
        return std::unexpected("the host bridge serves only the page of " + std::string(app_origin));
    if (!jsc_value_is_string(value)) return std::unexpected("malformed bridge message");
    gchar* text = jsc_value_to_string(value);
    const auto message = parse_strict_json(text);
    g_free(text);
    if (!message || !message->is_object() || !message->contains("kind") || !message->contains("name") ||
        !message->contains("args") || !(*message)["kind"].is_string() || !(*message)["name"].is_string())
        return std::unexpected("malformed bridge message");
    const std::string kind = (*message)["kind"].get<std::string>();
    const std::string name = (*message)["name"].get<std::string>();
    const Json& args = (*message)["args"];
    if (kind == "shell") return run_shell_operation(name, args);
    if (kind != "command") return std::unexpected("malformed bridge message");
    auto result = launcher.dispatcher(name, args);
    if (!result) return std::unexpected(failure_text(result.error()));
    return std::move(*result);
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer) {
    std::expected<Json, std::string> answer;
    try {
        answer = answer_message(value);
    } catch (const std::exception& error) {
        answer = std::unexpected(std::string(error.what()));
    }
    if (!answer) {
        webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
        return TRUE;
    }
    // The value crosses as JSON text that the page script parses: objects
    // handed over as values would lose the order of their members. File names
    // need not be valid UTF-8; such bytes reach the page as U+FFFD.
    const std::string json = answer->dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), json.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

// --- Navigation --------------------------------------------------------------

bool opens_outside(const char* uri) {
    for (const char* scheme : {"http:", "https:", "mailto:", "tel:"})
        if (g_ascii_strncasecmp(uri, scheme, std::char_traits<char>::length(scheme)) == 0) return true;
    return false;
}

// A link to the web, an e-mail address or a telephone number opens with the
// desktop's handler when the user clicks it with the primary button (or
// activates it from the keyboard) and either it targets "_blank" or Ctrl or
// Shift is held. Meta or Alt held means the user wants something else.
bool wants_default_handler(WebKitPolicyDecisionType type, WebKitNavigationAction* action, const char* uri) {
    if (!webkit_navigation_action_is_user_gesture(action) ||
        webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
        return false;
    const guint button = webkit_navigation_action_get_mouse_button(action);
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    if (button > 1 || (modifiers & (GDK_MOD1_MASK | GDK_META_MASK)) != 0 || !opens_outside(uri)) return false;
    const char* frame = webkit_navigation_action_get_frame_name(action);
    const bool target_blank = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && frame != nullptr &&
                              g_strcmp0(frame, "_blank") == 0;
    return target_blank || (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) uri = "";
    if (wants_default_handler(type, action, uri)) {
        webkit_policy_decision_ignore(decision);
        if (auto opened = open_with_default_handler(uri); !opened)
            log_warning(std::string("the link ") + uri + " was not opened: " + opened.error());
        return TRUE;
    }
    // No second window ever, and nothing (a dropped file included) takes the
    // view off the app origin.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && on_app_origin(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    launcher.page_loaded = true;
    auto callbacks = std::exchange(launcher.on_loaded, {});
    for (auto& callback : callbacks) callback();
}

// The launcher window is the program's only window: closing it ends the program.
void on_destroy(GtkWidget*, gpointer) {
    launcher.window = nullptr;
    launcher.view = nullptr;
    exit_event_loop(0);
}

GdkPixbuf* window_icon() {
    return gdk_pixbuf_new_from_data(default_window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                    default_window_icon_size, default_window_icon_size,
                                    default_window_icon_size * 4, nullptr, nullptr);
}

WebKitWebView* create_web_view() {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context, "kavri", serve_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "kavri");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kavri");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Only documents of the app origin get the bridge script.
    const char* const app_documents[] = {"kavri://app/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_documents, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_bridge_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler, nullptr);

    // The page is a small list; software drawing keeps memory down and draws
    // the same on machines without a usable GPU (virtual displays included).
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras", FALSE, nullptr);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);
    return view;
}

// --- Screenshots -------------------------------------------------------------

// The load event comes before the page's modules have started the app, and
// the app then fetches its data. Settled means: fonts loaded, the document
// unchanged for 300 ms, then two animation frames (which a hidden page does
// not get) so that it has painted at the shown size.
constexpr const char* page_settled_script = R"js(
  await document.fonts.ready;
  await new Promise((resolve) => {
    let timer;
    const observer = new MutationObserver(() => quiet());
    const quiet = () => {
      clearTimeout(timer);
      timer = setTimeout(() => { observer.disconnect(); resolve(); }, 300);
    };
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    quiet();
  });
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));)js";

struct Screenshot {
    std::string path;
    std::function<void(std::expected<void, std::string>)> done;
    int frames_left = 2;
    guint timeout = 0;
};

void finish_screenshot(Screenshot* shot, std::expected<void, std::string> outcome) {
    if (shot->timeout != 0) g_source_remove(shot->timeout);
    auto done = std::move(shot->done);
    delete shot;
    done(std::move(outcome));
}

std::expected<void, std::string> write_window_png(const std::string& path) {
    if (launcher.window == nullptr) return std::unexpected("the launcher window is gone");
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(launcher.window));
    gdk_display_sync(gdk_window_get_display(window));
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (pixels == nullptr) return std::unexpected("the launcher window cannot be read");
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixels, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixels);
    if (saved) return {};
    std::string text = error->message;
    g_error_free(error);
    return std::unexpected(text);
}

// Once the page has settled, let GTK paint two frames of the window so that
// it holds what the page drew.
gboolean on_screenshot_tick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* shot = static_cast<Screenshot*>(data);
    if (--shot->frames_left > 0) return G_SOURCE_CONTINUE;
    finish_screenshot(shot, write_window_png(shot->path));
    return G_SOURCE_REMOVE;
}

void on_page_settled(GObject* view, GAsyncResult* result, gpointer data) {
    auto* shot = static_cast<Screenshot*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) {
        std::string text = error->message;
        g_error_free(error);
        finish_screenshot(shot, std::unexpected(text));
        return;
    }
    if (launcher.window == nullptr) {
        finish_screenshot(shot, std::unexpected("the launcher window is gone"));
        return;
    }
    gtk_widget_add_tick_callback(GTK_WIDGET(launcher.window), on_screenshot_tick, shot, nullptr);
    gtk_widget_queue_draw(GTK_WIDGET(launcher.window));
}

} // namespace

GtkWindow* launcher_gtk_window() { return launcher.window; }
WebKitWebView* launcher_web_view() { return launcher.view; }

std::expected<void, std::string> create_launcher_window(CommandDispatcher dispatcher) {
    if (launcher.window != nullptr) return std::unexpected("the launcher window exists already");
    WebKitWebView* view = create_web_view();
    if (view == nullptr) return std::unexpected("the web view cannot be created");
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (window == nullptr) return std::unexpected("the launcher window cannot be created");
    launcher.window = window;
    launcher.view = view;
    launcher.dispatcher = std::move(dispatcher);
    launcher.page_loaded = false;

    gtk_window_set_title(window, "Kavri");
    gtk_window_set_role(window, "main");
    gtk_window_set_default_size(window, 1100, 700);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_skip_taskbar_hint(window, FALSE);
    GdkPixbuf* icon = window_icon();
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    // The view holds the keyboard focus inside the window, so the page sees
    // window focus and blur whenever the window gains or loses it.
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // Realized but not mapped: the X window exists (other programs and the
    // window list can tell it is ours) while nothing is on screen yet.
    gtk_widget_realize(GTK_WIDGET(window));

    webkit_web_view_load_uri(view, app_origin);
    return {};
}

bool launcher_window_exists() { return launcher.window != nullptr; }

std::optional<bool> launcher_window_visible() {
    if (launcher.window == nullptr) return std::nullopt;
    return gtk_widget_get_visible(GTK_WIDGET(launcher.window)) != FALSE;
}

bool show_launcher_window() {
    if (launcher.window == nullptr) return false;
    gtk_widget_show(GTK_WIDGET(launcher.window));
    return true;
}

bool hide_launcher_window() {
    if (launcher.window == nullptr) return false;
    gtk_widget_hide(GTK_WIDGET(launcher.window));
    return true;
}

bool focus_launcher_window(UserEventTime event_time) {
    if (launcher.window == nullptr) return false;
    // Without a user event's time, the server's current time still lets the
    // window manager see this as a fresh request rather than focus stealing.
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(launcher.window));
    if (event_time == 0 && window != nullptr && GDK_IS_X11_WINDOW(window))
        event_time = gdk_x11_get_server_time(window);
    gtk_window_present_with_time(launcher.window, event_time);
    return true;
}

void when_launcher_page_loaded(std::function<void()> callback) {
    if (launcher.page_loaded)
        callback();
    else
        launcher.on_loaded.push_back(std::move(callback));
}

void save_launcher_screenshot(std::string path, std::function<void(std::expected<void, std::string>)> done) {
    auto* shot = new Screenshot{std::move(path), std::move(done)};
    shot->timeout = g_timeout_add_seconds(
        30,
        [](gpointer data) {
            auto* shot = static_cast<Screenshot*>(data);
            shot->timeout = 0;
            // The page callbacks still hold the record; they find no one waiting.
            auto done = std::exchange(shot->done, [](std::expected<void, std::string>) {});
            done(std::unexpected("the page did not draw within 30 seconds"));
            return G_SOURCE_REMOVE;
        },
        shot);
    when_launcher_page_loaded([shot] {
        if (launcher.view == nullptr) {
            finish_screenshot(shot, std::unexpected("the launcher window is gone"));
            return;
        }
        show_launcher_window();
        focus_launcher_window(0);
        webkit_web_view_call_async_javascript_function(launcher.view, page_settled_script, -1, nullptr, nullptr,
                                                       nullptr, nullptr, on_page_settled, shot);
    });
}

} // namespace kavri::platform
