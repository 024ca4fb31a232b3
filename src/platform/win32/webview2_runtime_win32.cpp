/*
 * Decides which WebView2 runtime the program starts and loads the DLL whose export creates the
 * environment. The inputs of the decision (registry places, a fixed runtime's folder, the loader's
 * folder) are gathered into a search first, and find_webview2 works from that alone, looking at
 * the registry and the disk. A fixed folder comes first, then a loader, then a registered runtime.
 * The two load functions share load_entry and hand the open module to their caller. Failures come
 * back as text naming the path concerned.
 */
#include "platform/win32/webview2_runtime_win32.h"

#include "platform/files/win32/wide_text_win32.h"

#include <string_view>
#include <utility>

namespace kavri::platform {
namespace {

// The runtime's product id, the same for every user and machine.
constexpr const wchar_t* evergreen_client_state_key =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view get_the_runtime = "https://developer.microsoft.com/microsoft-edge/webview2/";

// In the 32-bit view (WOW6432Node under HKLM), where the runtime's updater,
// a 32-bit program, writes.
std::wstring registry_text(HKEY root, const std::wstring& key, const wchar_t* name) {
    // A missing key, a missing value, one that is not a string and a failed read all give an empty
    // string, so callers have one case to handle.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS) return {};
    std::wstring text;
    DWORD size = 0;
    // The first call asks for the size alone, in bytes and with the terminator: C:\a needs 10
    // bytes, which makes 5 characters below.
    if (RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        text.assign(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
            text.clear();
        // Cuts the terminator that the size counted, so 5 characters become 4. Left in, it would
        // end up in the middle of paths built from this text.
        text.resize(wcsnlen(text.c_str(), text.size()));
    }
    RegCloseKey(opened);
    return text;
}

std::wstring environment_text(const wchar_t* name) {
    // With no buffer the result counts the terminator, and on success the second call does not:
    // D:\wv gives 6, then 5. If the variable has grown in between, the second call returns the
    // larger size needed, and the text becomes empty.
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
        // A path that does not fit is cut and the buffer's full size returned, so written equal to
        // the size means try again with twice the room: 260, then 520.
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
    // A path whose attributes cannot be read counts as no file, whatever the reason.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring in_folder(const std::wstring& folder, const wchar_t* name) {
    if (folder.empty()) return name;
    // A separator already at the end is kept, of either kind, so a folder typed with a trailing
    // slash gives no doubled one.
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

// The folder's last part when it is a version: one to four numbers joined
// by dots, not all of them zero (what an uninstall leaves behind).
std::wstring version_of_folder(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const auto slash = folder.find_last_of(L"\\/");
    const std::wstring last = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
    int parts = 1;
    bool digits = false;
    bool nonzero = false;
    for (const wchar_t c : last) {
        if (c == L'.') {
            // A dot needs a digit before it, which refuses a leading dot and 1..2.
            if (!digits) return {};
            ++parts;
            digits = false;
        } else if (c >= L'0' && c <= L'9') {
            digits = true;
            nonzero = nonzero || c != L'0';
        } else {
            return {};
        }
    }
    if (!digits || parts > 4 || !nonzero) return {};
    return last;
}

// For error texts. A root other than these two is left without a prefix.
std::string place_name(const RuntimeRegistration& place) {
    std::string name = place.root == HKEY_LOCAL_MACHINE  ? "HKLM\\"
                       : place.root == HKEY_CURRENT_USER ? "HKCU\\"
                                                         : "";
    name += utf8_from_wide(place.key);
    return name;
}

// On success the module stays loaded and belongs to the caller: the entry is valid only while it
// is. When the export is not there, the module is freed before returning.
template <typename Entry>
std::expected<std::pair<HMODULE, Entry>, std::string> load_entry(const std::wstring& path, const char* entry_name,
                                                                 const char* what) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        return std::unexpected(quoted(path) + " cannot be loaded: " + windows_error_text(GetLastError()));
    FARPROC entry = GetProcAddress(module, entry_name);
    if (entry == nullptr) {
        FreeLibrary(module);
        std::string text = quoted(path);
        text += " is not ";
        text += what;
        text += ": it has no ";
        text += entry_name;
        return std::unexpected(text);
    }
    // Through void(*)(), the one function type that converts to any other without a warning.
    return std::pair{module, reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(entry))};
}

} // namespace

// The order counts: find_evergreen_runtime returns the first usable place, so an installation for
// the machine wins over the user's own.
std::vector<RuntimeRegistration> evergreen_registrations() {
    return {
        {HKEY_LOCAL_MACHINE, evergreen_client_state_key},
        {HKEY_CURRENT_USER, evergreen_client_state_key},
    };
}

WebView2Search this_programs_webview2_search() {
    return {
        .registrations = evergreen_registrations(),
        .fixed_runtime_folder = environment_text(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"),
        .loader_folder = executable_folder(),
    };
}

// The x64 part is fixed, so the DLL found suits a 64-bit x64 process.
std::wstring browser_dll_in(const std::wstring& folder) {
    return in_folder(folder, L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

std::expected<EvergreenRuntime, std::string> find_evergreen_runtime(std::span<const RuntimeRegistration> places) {
    std::string passed_over;
    // The first reason opens a bracket and later ones follow after a semicolon; the bracket is
    // closed once, after the loop.
    const auto pass_over = [&passed_over](const RuntimeRegistration& place, const std::string& why) {
        passed_over += passed_over.empty() ? " (" : "; ";
        passed_over += place_name(place) + " names " + why;
    };
    for (const RuntimeRegistration& place : places) {
        // A place with nothing registered is skipped without a reason, since the final text
        // already says that no runtime is registered.
        const std::wstring folder = registry_text(place.root, place.key, L"EBWebView");
        if (folder.empty()) continue;
        // A registration is believed only if the folder is named as a version and the DLL is
        // there. One left behind by an uninstall is noted, and the next place is tried.
        EvergreenRuntime runtime{folder, version_of_folder(folder), browser_dll_in(folder)};
        if (runtime.version.empty())
            pass_over(place, quoted(folder) + ", which is no version's folder");
        else if (!is_file(runtime.browser_dll))
            pass_over(place, quoted(folder) + ", which holds no EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        else
            return runtime;
    }
    if (!passed_over.empty()) passed_over += ")";
    std::string text = "the Microsoft Edge WebView2 Runtime is not installed (no runtime is registered under ";
    text += utf8_from_wide(evergreen_client_state_key);
    text += passed_over.empty() ? ")" : ")" + passed_over;
    text += "; install it from ";
    text += get_the_runtime;
    return std::unexpected(text);
}

std::expected<WebView2Setup, std::string> find_webview2(const WebView2Search& search) {
    WebView2Setup setup;
    const std::wstring loader = in_folder(search.loader_folder, L"WebView2Loader.dll");
    // Having no loader is no error; the empty path leads on to the registry search below.
    if (is_file(loader)) setup.loader_path = loader;

    // A folder that was set but holds no runtime is an error and does not fall back to the
    // installed one, so a wrong setting shows itself.
    if (!search.fixed_runtime_folder.empty()) {
        setup.browser_dll = browser_dll_in(search.fixed_runtime_folder);
        if (!is_file(setup.browser_dll))
            return std::unexpected(
                "the web view cannot start: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is " +
                quoted(search.fixed_runtime_folder) +
                ", which holds no WebView2 runtime (EBWebView\\x64\\EmbeddedBrowserWebView.dll): point it at the "
                "folder of a fixed-version runtime, or remove it to use the installed Microsoft Edge WebView2 "
                "Runtime");
        // The loader's path, if one was found, stays in the setup beside the fixed folder.
        setup.browser_folder = search.fixed_runtime_folder;
        setup.kind = webview2::RuntimeKind::fixed_version;
        return setup;
    }
    // With the loader, the loader finds the runtime, wherever it was recorded.
    if (!setup.loader_path.empty()) return setup;
    // Reached with neither a fixed folder nor a loader, so this is the one path that fills in the
    // version.
    auto runtime = find_evergreen_runtime(search.registrations);
    if (!runtime) return std::unexpected("the web view cannot start: " + runtime.error());
    setup.browser_dll = runtime->browser_dll;
    setup.runtime_version = runtime->version;
    return setup;
}

// Fails both for a file that cannot be loaded and for a DLL without the export.
std::expected<WebView2Loader, std::string> load_webview2_loader(const std::wstring& path) {
    auto loaded = load_entry<webview2::CreateEnvironmentWithOptions>(
        path, "CreateCoreWebView2EnvironmentWithOptions", "a WebView2 loader");
    if (!loaded) return std::unexpected(loaded.error());
    return WebView2Loader{loaded->first, loaded->second};
}

// The same steps for the runtime's own DLL, whose export takes different arguments; the path must
// be the one to the DLL and not to its folder.
std::expected<WebView2BrowserDll, std::string> load_webview2_browser_dll(const std::wstring& path) {
    auto loaded = load_entry<webview2::CreateEnvironmentInternal>(
        path, "CreateWebViewEnvironmentWithOptionsInternal", "the WebView2 runtime's browser DLL");
    if (!loaded) return std::unexpected(loaded.error());
    return WebView2BrowserDll{loaded->first, loaded->second};
}

} // namespace kavri::platform
