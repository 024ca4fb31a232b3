// The two halves of create_webview2: finding what WebView2 needs on this
// machine, and starting a view with it. Tests start views with entry points
// of their own.
#pragma once

#include "platform/win32/web_view_engine_win32.h"
#include "platform/win32/webview2_abi_win32.h"
#include "platform/win32/webview2_runtime_win32.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kavri::platform {

/// One of the two entry points: WebView2Loader.dll's, or the runtime's own.
struct WebView2Start {
    webview2::CreateEnvironmentWithOptions loader_entry = nullptr;
    webview2::CreateEnvironmentInternal browser_entry = nullptr;
    webview2::RuntimeKind kind = webview2::RuntimeKind::installed;
    std::wstring browser_folder;   // empty: the installed Evergreen runtime
    std::wstring user_data_folder; // the view's profile (cache, storage)
};

/// The runtime, the entry point that starts it and the profile folder
/// (under the local application data folder). Error: what is missing and
/// where to get it.
std::expected<WebView2Start, std::string> prepare_webview2(const WebView2Search& search);

/// Asks the entry point for an environment; everything after that arrives
/// through the calling thread's message loop. Error: the refusal.
std::expected<std::unique_ptr<WebView>, std::string>
start_webview2(HWND parent, std::string_view served_origin, WebViewEvents events, const WebView2Start& start);

} // namespace kavri::platform
