/* A stand-in for WebView2Loader.dll in tests: it exports the loader's entry
 * point, refuses the way the real loader does when no runtime is found, and
 * keeps the folders it was given for the test to read back. It finds a
 * runtime only when the test says so in FAKE_WEBVIEW2_VERSION. */
#include <wchar.h>
#include <windows.h>

static wchar_t browser_folder[1024];
static wchar_t user_data_folder[1024];
static LONG calls;

static void keep(wchar_t* into, const wchar_t* text) {
    wcsncpy(into, text != NULL ? text : L"(null)", 1023);
    into[1023] = L'\0';
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(const wchar_t* browser_executable_folder, const wchar_t* user_data,
                                             void* options, void* handler) {
    (void)options;
    (void)handler;
    keep(browser_folder, browser_executable_folder);
    keep(user_data_folder, user_data);
    InterlockedIncrement(&calls);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(const wchar_t* browser_executable_folder, wchar_t** version) {
    wchar_t text[64];
    DWORD length;
    (void)browser_executable_folder;
    *version = NULL;
    length = GetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", text, 64);
    if (length == 0 || length >= 64) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *version = (wchar_t*)CoTaskMemAlloc((length + 1) * sizeof(wchar_t));
    wcscpy(*version, text);
    return S_OK;
}

__declspec(dllexport) const wchar_t* fake_loader_browser_folder(void) { return browser_folder; }
__declspec(dllexport) const wchar_t* fake_loader_user_data_folder(void) { return user_data_folder; }
__declspec(dllexport) LONG fake_loader_calls(void) { return calls; }
