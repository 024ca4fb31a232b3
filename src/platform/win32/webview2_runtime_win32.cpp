#include "webview2_runtime_win32.h"

#include "wide_text.h"

#include <string_view>

namespace kavri::platform {
namespace {

constexpr const wchar_t* evergreen_client_key =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view get_the_runtime = "https://developer.microsoft.com/microsoft-edge/webview2/";

std::wstring registry_text(HKEY root, const std::wstring& key, const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return {};
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
        return {};
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

std::wstring environment_text(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring text(size, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, text.data(), size);
    text.resize(written < size ? written : 0);
    return text;
}

std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD written = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (written == 0) return {};
        if (written < path.size()) {
            path.resize(written);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring in_folder(const std::wstring& folder, const wchar_t* name) {
    if (folder.empty()) return name;
    const wchar_t last = folder.back();
    return folder + (last == L'\\' || last == L'/' ? L"" : L"\\") + name;
}

// A path in double quotes, appended piece by piece: GCC 12 at -O2 and above
// warns about `"\"" + std::string&&` with -Wrestrict, wrongly (GCC bug
// 105329), and the backend builds with warnings as errors.
std::string quoted(const std::wstring& path) {
    std::string text = "\"";
    text += utf8_from_wide(path);
    text += '"';
    return text;
}

} // namespace

std::vector<RuntimeRegistration> evergreen_registrations() {
    return {
        {HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\WOW6432Node\\") + evergreen_client_key},
        {HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\") + evergreen_client_key},
        {HKEY_CURRENT_USER, std::wstring(L"Software\\") + evergreen_client_key},
    };
}

std::wstring registered_evergreen_version(std::span<const RuntimeRegistration> places) {
    for (const RuntimeRegistration& place : places) {
        std::wstring version = registry_text(place.root, place.key, L"pv");
        // An uninstalled runtime can leave its key behind with a null version.
        if (!version.empty() && version != L"0.0.0.0") return version;
    }
    return {};
}

WebView2Search this_programs_webview2_search() {
    return {
        .registrations = evergreen_registrations(),
        .fixed_runtime_folder = environment_text(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"),
        .loader_folder = executable_folder(),
    };
}

std::expected<WebView2Setup, std::string> find_webview2(const WebView2Search& search) {
    WebView2Setup setup;
    std::string missing;
    const auto note = [&missing](const std::string& text) {
        if (!missing.empty()) missing += "; ";
        missing += text;
    };

    if (!search.fixed_runtime_folder.empty()) {
        if (is_file(in_folder(search.fixed_runtime_folder, L"msedgewebview2.exe")))
            setup.browser_folder = search.fixed_runtime_folder;
        else
            note("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is \"" + utf8_from_wide(search.fixed_runtime_folder) +
                 "\", which holds no WebView2 runtime (msedgewebview2.exe): point it at the folder of a "
                 "fixed-version runtime, or remove it to use the installed Microsoft Edge WebView2 Runtime");
    } else {
        setup.runtime_version = registered_evergreen_version(search.registrations);
        if (setup.runtime_version.empty())
            note(
                "the Microsoft Edge WebView2 Runtime is not installed (no version is registered under "
                "Software\\" +
                utf8_from_wide(evergreen_client_key) + "); install it from " + std::string(get_the_runtime));
    }

    setup.loader_path = in_folder(search.loader_folder, L"WebView2Loader.dll");
    if (!is_file(setup.loader_path))
        note("WebView2Loader.dll is missing from \"" + utf8_from_wide(search.loader_folder) +
             "\": it ships beside kavri.exe and comes from the Microsoft.Web.WebView2 package "
             "(build/native/x64/WebView2Loader.dll)");

    if (!missing.empty()) return std::unexpected("the web view cannot start: " + missing);
    return setup;
}

std::expected<WebView2Loader, std::string> load_webview2_loader(const std::wstring& path) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        return std::unexpected(quoted(path) + " cannot be loaded: " + windows_error_text(GetLastError()));
    FARPROC entry = GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions");
    if (entry == nullptr) {
        FreeLibrary(module);
        return std::unexpected(quoted(path) +
                               " is not a WebView2 loader: it has no CreateCoreWebView2EnvironmentWithOptions");
    }
    // Through void(*)(), the one function type that converts to any other without a warning.
    return WebView2Loader{
        module, reinterpret_cast<webview2::CreateEnvironmentWithOptions>(reinterpret_cast<void (*)()>(entry))};
}

} // namespace kavri::platform
