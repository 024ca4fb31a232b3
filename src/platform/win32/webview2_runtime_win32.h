// Finding the WebView2 runtime the way its documentation describes, and the
// loader that starts it. Without the SDK there is no static loader to link:
// WebView2Loader.dll (from the Microsoft.Web.WebView2 package) ships next
// to the program and is loaded at run time.
#pragma once

#include "webview2_abi.h"
#include "windows_error_win32.h"

#include <windows.h>

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kavri::platform {

/// A registry key where the Evergreen runtime's installer records the
/// installed version in the value "pv".
struct RuntimeRegistration {
    HKEY root;
    std::wstring key;
};

/// The documented places: per machine (the 32-bit view of 64-bit Windows,
/// then the native view) and per user.
std::vector<RuntimeRegistration> evergreen_registrations();

/// The version registered at the first place that has one; empty when none
/// has (no key, no value, an empty value or "0.0.0.0").
std::wstring registered_evergreen_version(std::span<const RuntimeRegistration> places);

/// Where to look.
struct WebView2Search {
    std::vector<RuntimeRegistration> registrations;
    /// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: a fixed-version runtime's folder,
    /// which wins over the Evergreen runtime, as it does for the loader.
    std::wstring fixed_runtime_folder;
    /// The folder WebView2Loader.dll must be in.
    std::wstring loader_folder;
};

/// The program's own search: the documented registrations, the variable
/// from its environment and the folder of its executable.
WebView2Search this_programs_webview2_search();

struct WebView2Setup {
    std::wstring browser_folder;   // the fixed-version folder, or empty for the Evergreen runtime
    std::wstring runtime_version;  // the registered Evergreen version (empty with a fixed folder)
    std::wstring loader_path;
};

/// Error: a text that names each missing part and where to get it.
std::expected<WebView2Setup, std::string> find_webview2(const WebView2Search& search);

struct WebView2Loader {
    HMODULE module = nullptr; // stays loaded for the life of the process
    webview2::CreateEnvironmentWithOptions create_environment = nullptr;
};

/// Loads the DLL at `path` and finds CreateCoreWebView2EnvironmentWithOptions.
std::expected<WebView2Loader, std::string> load_webview2_loader(const std::wstring& path);

} // namespace kavri::platform
