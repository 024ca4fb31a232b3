#include "platform/linux/web_view_linux.h"

#include "core/link_policy.h"
#include "core/log.h"
#include "core/page_bridge.h"
#include "core/page_recovery.h"
#include "platform/desktop_notification.h"
#include "platform/launcher_window.h"
#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/page_scheme_linux.h"
#include "platform/opener.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kavri::platform {
namespace {

// The name of the script message handler; the post function below uses it too.
constexpr const char* bridge_handler = "kavri";
constexpr const char* post_function =
    "window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kavri &&"
    " ((handler) => handler.postMessage.bind(handler))(window.webkit.messageHandlers.kavri)";

struct WebViewState {
    BridgeHandler handler;
    PageRecovery recovery;
    // A reload put off after many deaths in a row, and its view.
    guint reload_timer = 0;
    WebKitWebView* waiting_view = nullptr;
};

WebViewState& state() {
    static WebViewState s;
    return s;
}

bool view_on_app_origin(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && on_app_origin(uri);
}

// --- The page's calls to the host ------------------------------------------

using ScriptReplyOwned = std::unique_ptr<WebKitScriptMessageReply, Releaser<webkit_script_message_reply_unref>>;
using MemoryPressureOwned =
    std::unique_ptr<WebKitMemoryPressureSettings, Releaser<webkit_memory_pressure_settings_free>>;

// Megabytes, and seconds between two looks at the web process's memory.
constexpr guint page_memory_limit_mb = 100;
constexpr double page_memory_poll_s = 10.0;
using UserScriptOwned = std::unique_ptr<WebKitUserScript, Releaser<webkit_user_script_unref>>;

// The reply and the script context it answers in, kept until the answer is
// given; the answer may come from a later turn of the loop.
// Members are released in reverse order: the reply before its context.
struct PendingReply {
    GObjectOwned<JSCContext> context;
    ScriptReplyOwned reply;
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : context(JSC_CONTEXT(g_object_ref(c))), reply(webkit_script_message_reply_ref(r)) {}
};

// The value crosses as JSON text that the page script parses: objects
// handed over as values would lose the order of their members. The text is
// handed over with its length: made from a C string, JavaScriptCore first
// widens every character to UTF-16 even when the text is ASCII, which for
// an answer of many snippets takes milliseconds of the main thread.
void give_answer(const PendingReply& pending, const std::expected<std::string, std::string>& answer) {
    if (!answer) {
        webkit_script_message_reply_return_error_message(pending.reply.get(), answer.error().c_str());
        return;
    }
    const GBytesOwned text(g_bytes_new_static(answer->data(), answer->size()));
    const GObjectOwned<JSCValue> result(jsc_value_new_string_from_bytes(pending.context.get(), text.get()));
    webkit_script_message_reply_return_value(pending.reply.get(), result.get());
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer view) {
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    // Navigation never leaves the app origin, so this only matters if some
    // other document ever got into the view: it gets no host access.
    if (!view_on_app_origin(WEBKIT_WEB_VIEW(view))) {
        give_answer(*pending,
                    std::unexpected("the host bridge serves only the page of " + std::string(app_origin)));
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        give_answer(*pending, std::unexpected(std::string("malformed bridge message")));
        return TRUE;
    }
    std::string message(GCharOwned(jsc_value_to_string(value)).get());
    state().handler(std::move(message),
                    [pending](std::expected<std::string, std::string> answer) { give_answer(*pending, answer); });
    return TRUE;
}

// --- Navigation --------------------------------------------------------------

LinkActivation link_activation(WebKitPolicyDecisionType type, WebKitNavigationAction* action, const char* uri) {
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const char* frame = webkit_navigation_action_get_frame_name(action);
    return {
        .address = uri,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
        .link_clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
        .mouse_button = webkit_navigation_action_get_mouse_button(action),
        .ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0,
        .alt_or_meta = (modifiers & (GDK_MOD1_MASK | GDK_META_MASK)) != 0,
        .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
        .target_blank = g_strcmp0(frame, "_blank") == 0,
    };
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) uri = "";
    if (wants_default_handler(link_activation(type, action, uri))) {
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

// --- Recovery ------------------------------------------------------------------

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
    }
    return "ended";
}

std::int64_t now_ms() { return g_get_monotonic_time() / 1000; }

void reload_page(WebKitWebView* view) {
    auto& s = state();
    if (s.reload_timer != 0) g_source_remove(s.reload_timer);
    s.reload_timer = 0;
    s.waiting_view = nullptr;
    page_reloaded(s.recovery, now_ms());
    webkit_web_view_load_uri(view, std::string(app_origin).c_str());
}

gboolean on_reload_time(gpointer view) {
    state().reload_timer = 0;
    log_info("loading the page again after the wait");
    reload_page(WEBKIT_WEB_VIEW(view));
    return G_SOURCE_REMOVE;
}

// Without its web process the view stays blank, so the hotkey would show
// an empty window until a restart: the page is always loaded again, at
// once or, after many deaths in a row, after a wait that a showing of the
// launcher cuts short.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    auto& s = state();
    const ReloadPlan plan = plan_page_reload(s.recovery, now_ms());
    const std::string what = std::string("the page's web process ") + termination_reason(reason) + " (" +
                             std::to_string(plan.death) + " in a row)";
    if (plan.delay_ms == 0) {
        log_warning(what + "; loading the page again");
        reload_page(view);
        return;
    }
    log_warning(what + "; loading the page again in " + std::to_string(plan.delay_ms / 1000) +
                " s, or when the launcher is shown");
    if (plan.tell_delay) show_desktop_notification(page_reload_delay_title, page_reload_delay_text);
    if (s.reload_timer != 0) g_source_remove(s.reload_timer);
    s.waiting_view = view;
    s.reload_timer = g_timeout_add(static_cast<guint>(plan.delay_ms), on_reload_time, view);
}

// --- Sandbox -------------------------------------------------------------------

// WebKit starts a sandboxed web process through bubblewrap, with
// xdg-dbus-proxy between it and the session bus. Where bubblewrap cannot
// make its namespaces (some containers, a kernel that forbids unprivileged
// user namespaces), the web process dies while starting and WebKit takes
// the whole program down with it, so ask bubblewrap first. Asking takes
// about 10 ms, so it is asked as early as possible and answered later.
// The probe, or why there can be none.
using SandboxProbe = std::expected<GObjectOwned<GSubprocess>, std::string>;

std::optional<SandboxProbe>& early_probe() {
    static std::optional<SandboxProbe> probe;
    return probe;
}

SandboxProbe start_probe() {
    for (const char* program : {"bwrap", "xdg-dbus-proxy"}) {
        if (!GCharOwned(g_find_program_in_path(program)))
            return std::unexpected(std::string(program) + " is not installed");
    }
    GError* spawn_error = nullptr;
    GSubprocess* probe = g_subprocess_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
        &spawn_error, "bwrap", "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
        "--proc", "/proc", "true", nullptr);
    const GErrorOwned error(spawn_error);
    if (probe == nullptr) return std::unexpected(std::string("bwrap cannot run: ") + error->message);
    return GObjectOwned<GSubprocess>(probe);
}

std::expected<void, std::string> sandbox_can_start() {
    auto& early = early_probe();
    const SandboxProbe probe = early ? std::move(*early) : start_probe();
    early.reset();
    if (!probe) return std::unexpected(probe.error());
    gchar* error_text = nullptr;
    GError* wait_error = nullptr;
    const bool waited =
        g_subprocess_communicate_utf8(probe->get(), nullptr, nullptr, nullptr, &error_text, &wait_error);
    const GCharOwned errors(error_text);
    const GErrorOwned error(wait_error);
    if (!waited) return std::unexpected(std::string("bwrap cannot run: ") + error->message);
    const std::string text = errors ? g_strstrip(errors.get()) : "";
    if (!g_subprocess_get_successful(probe->get()))
        return std::unexpected("bwrap cannot make a sandbox here" + (text.empty() ? "" : ": " + text));
    return {};
}

// The sandboxed launch itself needs more than bubblewrap: it binds folders
// of the home folder into the sandbox, and the bus proxy writes into the
// runtime folder (the cache folder when XDG_RUNTIME_DIR is unset). Where
// either cannot be used (HOME a file or not writable, a full disk), the web
// process dies at its start and WebKit ends the program with a trap, so
// both are tried first, as the launch will use them.
std::expected<void, std::string> launch_folders_usable() {
    const std::string home = g_get_home_dir();
    if (!g_path_is_absolute(home.c_str())) return std::unexpected("HOME (" + home + ") is not an absolute path");
    if (!g_file_test(home.c_str(), G_FILE_TEST_IS_DIR))
        return std::unexpected("HOME (" + home + ") is not a folder");
    if (access(home.c_str(), W_OK) != 0)
        return std::unexpected("HOME (" + home + ") is not writable: " + g_strerror(errno));
    const std::string runtime = g_get_user_runtime_dir();
    if (g_mkdir_with_parents(runtime.c_str(), 0700) != 0)
        return std::unexpected("the runtime folder " + runtime + " cannot be made: " + g_strerror(errno));
    std::string probe = runtime + "/.kavri-sandbox-check-XXXXXX";
    const int fd = g_mkstemp_full(probe.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected("the runtime folder " + runtime + " cannot be written: " + g_strerror(errno));
    // A full disk may still take a new name, but not its first block.
    const std::string block(4096, '\0');
    const bool written = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    const int write_errno = errno;
    close(fd);
    if (g_unlink(probe.c_str()) != 0) log_warning("cannot remove " + probe + ": " + g_strerror(errno));
    if (!written)
        return std::unexpected("the runtime folder " + runtime + " cannot be written: " + g_strerror(write_errno));
    return {};
}

void enable_sandbox_if_possible(WebKitWebContext* context) {
    if (auto usable = launch_folders_usable(); !usable) {
        log_warning("the page runs without a sandbox: " + usable.error());
        return;
    }
    if (auto possible = sandbox_can_start(); !possible) {
        log_warning("the page runs without a sandbox: " + possible.error());
        return;
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
}

} // namespace

void load_waiting_page_now() {
    auto& s = state();
    if (s.waiting_view == nullptr) return;
    log_info("loading the page again now, as the launcher is shown");
    reload_page(s.waiting_view);
}

void forget_web_view() {
    auto& s = state();
    if (s.reload_timer != 0) g_source_remove(s.reload_timer);
    s.reload_timer = 0;
    s.waiting_view = nullptr;
    s.handler = nullptr;
    s.recovery = {};
}

void start_sandbox_check() {
    if (auto& early = early_probe(); !early) early = start_probe();
}

// Scrolling through a thousand rows leaves the web process holding what the
// rows it drew no longer use (script garbage, freed pages it keeps): by
// default the engine gives that back only once the machine is short of
// memory. A limit near what the page needs makes it give it back within a
// poll or two of going idle; it is never killed for it.
namespace {
WebKitMemoryPressureSettings* page_memory_pressure() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, page_memory_limit_mb);
    webkit_memory_pressure_settings_set_poll_interval(settings, page_memory_poll_s);
    webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
    return settings;
}
} // namespace

WebKitWebView* create_web_view(BridgeHandler handler) {
    state().handler = std::move(handler);
    const GObjectOwned<WebKitWebContext> context = [] {
        const GObjectOwned<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
        const MemoryPressureOwned pressure(page_memory_pressure());
        return GObjectOwned<WebKitWebContext>(
            WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                            "memory-pressure-settings", pressure.get(), nullptr)));
    }();
    enable_sandbox_if_possible(context.get());
    register_page_scheme(context.get());

    const GObjectOwned<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // Only documents of the app origin get the bridge script.
    const std::string app_documents_pattern = std::string(app_origin) + "*";
    const char* const app_documents[] = {app_documents_pattern.c_str(), nullptr};
    const std::string script_text = bridge_script(post_function);
    const UserScriptOwned script(webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_documents,
                                                        nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());

    // The page is a small list; software drawing keeps memory down and draws
    // the same on machines without a usable GPU (virtual displays included).
    const GObjectOwned<WebKitSettings> settings(webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras", FALSE, nullptr));

    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                     content.get(), "settings", settings.get(), nullptr));
    const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler;
    g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_bridge_message), view);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), bridge_handler, nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    return view;
}

} // namespace kavri::platform
