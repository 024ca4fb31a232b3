// Finding the WebView2 runtime and the entry point that starts it. Where
// WebView2Loader.dll stands beside the program it is used, as documented;
// without it the program finds the runtime the way that loader does and
// calls the runtime's own EmbeddedBrowserWebView.dll, so kavri.exe is one
// file.
#pragma once

#include "platform/win32/webview2_abi_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kavri::platform {

/// A registry key where the Evergreen runtime's installer records, in the
/// value "EBWebView", the folder of the installed version (its last part is
/// the version, e.g. ...\EdgeWebView\Application\120.0.2210.91).
struct RuntimeRegistration {
    HKEY root;
    std::wstring key;
};

/// Where the runtime's own loader looks: the runtime's client-state key,
/// machine-wide first, then per-user, each read in the 32-bit registry view.
std::vector<RuntimeRegistration> evergreen_registrations();

/// Where to look.
struct WebView2Search {
    std::vector<RuntimeRegistration> registrations;
    /// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: a fixed-version runtime's folder,
    /// which wins over the Evergreen runtime, as it does for the loader.
    std::wstring fixed_runtime_folder;
    /// The program's folder, where WebView2Loader.dll may stand.
    std::wstring loader_folder;
};

/// The program's own search: the runtime's registrations, the variable
/// from its environment and the folder of its executable.
WebView2Search this_programs_webview2_search();

/// The installed runtime at the first registration that has a usable one:
/// a folder whose last part is a version other than 0.0.0.0 and that holds
/// the browser DLL. The error names the registrations passed over and why.
struct EvergreenRuntime {
    std::wstring folder;
    std::wstring version;
    std::wstring browser_dll;
};
std::expected<EvergreenRuntime, std::string> find_evergreen_runtime(std::span<const RuntimeRegistration> places);

/// `folder`\EBWebView\x64\EmbeddedBrowserWebView.dll, the same in an
/// installed version's folder and in a fixed-version runtime's folder.
std::wstring browser_dll_in(const std::wstring& folder);

struct WebView2Setup {
    /// WebView2Loader.dll beside the program, or empty to start the
    /// runtime's browser DLL directly.
    std::wstring loader_path;
    std::wstring browser_folder;  // the fixed-version folder, or empty for the Evergreen runtime
    std::wstring browser_dll;     // without the loader: the DLL to call
    std::wstring runtime_version; // without the loader, of the Evergreen runtime
    webview2::RuntimeKind kind = webview2::RuntimeKind::installed;
};

/// Error: a text that names what is missing and where to get it.
std::expected<WebView2Setup, std::string> find_webview2(const WebView2Search& search);

struct WebView2Loader {
    HMODULE module = nullptr; // stays loaded for the life of the process
    webview2::CreateEnvironmentWithOptions create_environment = nullptr;
};

/// Loads the DLL at `path` and finds CreateCoreWebView2EnvironmentWithOptions.
std::expected<WebView2Loader, std::string> load_webview2_loader(const std::wstring& path);

struct WebView2BrowserDll {
    HMODULE module = nullptr; // stays loaded for the life of the process
    webview2::CreateEnvironmentInternal create_environment = nullptr;
};

/// Loads the runtime's DLL at `path` and finds
/// CreateWebViewEnvironmentWithOptionsInternal.
std::expected<WebView2BrowserDll, std::string> load_webview2_browser_dll(const std::wstring& path);

} // namespace kavri::platform
