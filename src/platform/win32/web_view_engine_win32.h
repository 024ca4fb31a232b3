// The engine of the web view inside the launcher window: a child of the
// window's HWND that shows the page, passes messages both ways and asks the
// launcher's view (web_view_win32.cpp) about every navigation, new window
// and request of the page's origin. WebView2 (webview2_win32.cpp) is the real one; the window's
// rules are tested with a scripted stand-in, because WebView2 runs only on
// real Windows.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavri::platform {

/// The page's origin on Windows. WebView2 hands a custom scheme to the page
/// only through newer interfaces, while requests of an https origin can be
/// answered by the program itself; the name is one of the top-level domains
/// reserved for examples, so it never reaches a real site.
inline constexpr std::string_view win32_page_origin = "https://kavri.example/";

/// One navigation of the page's frame, before it happens.
struct WebNavigation {
    std::string address;
    bool user_initiated = false;
    bool redirected = false;
};

/// The page asks for a new window: a link with target "_blank", a link
/// clicked with Ctrl or Shift (or the middle button), window.open. WebView2
/// tells neither the button nor the keys, only whether the user did it.
struct WebNewWindow {
    std::string address;
    bool user_initiated = false;
};

/// The answer to one request of the page's origin.
struct WebResource {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers; // Content-Type among them
    std::string body;
};

/// Gives the answer to one request; called once, on the view's thread.
using WebResourceAnswer = std::function<void(WebResource resource)>;

enum class WebProcessFailure {
    browser_exited,    // the view is dead: only a new view shows the page again
    page_exited,       // the page's renderer ended: loading the page again brings it back
    page_unresponsive, // the renderer hangs
    other,             // a helper process (GPU, utility) ended; the view recovers by itself
};

/// Everything the view reports, always on the thread that created it, from
/// its message loop. Unset members are not called.
struct WebViewEvents {
    /// The view came up (creation is asynchronous) or could not be made.
    std::function<void(std::expected<void, std::string> outcome)> created;
    /// A document posted `json` (the posted value as JSON text); `source` is
    /// that document's address.
    std::function<void(std::string source, std::string json)> message_received;
    /// Return true to let the navigation happen.
    std::function<bool(const WebNavigation& navigation)> navigation_starting;
    /// The view never opens a window of its own; this decides what else happens.
    std::function<void(const WebNewWindow& request)> new_window_requested;
    /// The page's document finished loading, or failed to.
    std::function<void(bool success)> navigation_completed;
    /// Every request for an address under the origin given at creation,
    /// answered through `answer` once, on the view's thread: at once, or
    /// later when the answer takes work done elsewhere.
    std::function<void(std::string_view address, WebResourceAnswer answer)> resource_requested;
    std::function<void(WebProcessFailure failure)> process_failed;
};

/// Calls made before the view has come up are kept and made once it has.
class WebView {
public:
    virtual ~WebView() = default;
    /// In the parent's client coordinates, in physical pixels.
    virtual void set_bounds(RECT bounds) = 0;
    virtual void set_visible(bool visible) = 0;
    /// The parent window moved on the screen: the view's pop-ups (a drop-down
    /// list's) open under their fields only when it knows.
    virtual void parent_moved() = 0;
    /// Gives the view the keyboard focus inside its parent.
    virtual void focus() = 0;
    virtual void navigate(std::string_view address) = 0;
    /// Runs `script` in every document the view loads, before the document's own scripts.
    virtual void add_document_script(std::string_view script) = 0;
    /// The page's window.chrome.webview gets a 'message' event whose data is
    /// the value of `json`. Dropped when the page is not loaded.
    virtual void post_json(std::string_view json) = 0;
};

/// The view inside `parent`; requests for addresses that begin with
/// `served_origin` go to events.resource_requested.
using WebViewFactory = std::function<std::expected<std::unique_ptr<WebView>, std::string>(
    HWND parent, std::string_view served_origin, WebViewEvents events)>;

/// A WebView2 view. Fails at once, with a text that says what is missing and
/// where to get it, when no WebView2 runtime or no WebView2Loader.dll is
/// found; later failures arrive through events.created.
std::expected<std::unique_ptr<WebView>, std::string> create_webview2(HWND parent, std::string_view served_origin,
                                                                     WebViewEvents events);

} // namespace kavri::platform
