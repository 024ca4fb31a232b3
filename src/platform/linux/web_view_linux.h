// The WebKit view that shows the page: its own web context, the bridge's
// message handler and the navigation policy.
#pragma once

#include "platform/launcher_window.h"

#include <webkit2/webkit2.h>

namespace kavri::platform {

/// Starts asking whether the web process can run sandboxed here, so that the
/// answer is ready when the first view is made; optional.
void start_sandbox_check();

/// A page whose reload waits (its web process died many times in a row) is
/// loaded at once; called when the launcher is shown.
void load_waiting_page_now();

/// A new view with the page's scheme and the bridge; the page is not loaded yet.
WebKitWebView* create_web_view(BridgeHandler handler);

/// The view is gone: its handler and a reload waiting for it are dropped.
void forget_web_view();

} // namespace kavri::platform
