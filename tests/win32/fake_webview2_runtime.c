/* A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll in tests:
 * it exports the entry point the program calls without the loader, keeps
 * what it was called with (reading the options object the way a runtime
 * does, through its interface) for the test to read back, and refuses, as
 * it can make no environment. */
#include <stdbool.h>
#include <wchar.h>
#include <windows.h>

/* The interface the entry point asks the caller's options for. An object that does not answer to
   it is read no further and leaves "(no options)" in both option strings. */
static const GUID options_iid = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};

typedef struct Options Options;
/* COM calls go by position in this table, so order and signatures have to match the interface
   behind options_iid. The slots never called here must stay: removing one would shift those after
   it. */
typedef struct OptionsTable {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Options*, const GUID*, void**);
    ULONG(STDMETHODCALLTYPE* AddRef)(Options*);
    ULONG(STDMETHODCALLTYPE* Release)(Options*);
    HRESULT(STDMETHODCALLTYPE* get_AdditionalBrowserArguments)(Options*, wchar_t**);
    HRESULT(STDMETHODCALLTYPE* put_AdditionalBrowserArguments)(Options*, const wchar_t*);
    HRESULT(STDMETHODCALLTYPE* get_Language)(Options*, wchar_t**);
    HRESULT(STDMETHODCALLTYPE* put_Language)(Options*, const wchar_t*);
    HRESULT(STDMETHODCALLTYPE* get_TargetCompatibleBrowserVersion)(Options*, wchar_t**);
    HRESULT(STDMETHODCALLTYPE* put_TargetCompatibleBrowserVersion)(Options*, const wchar_t*);
    HRESULT(STDMETHODCALLTYPE* get_AllowSingleSignOnUsingOSPrimaryAccount)(Options*, BOOL*);
    HRESULT(STDMETHODCALLTYPE* put_AllowSingleSignOnUsingOSPrimaryAccount)(Options*, BOOL);
} OptionsTable;
struct Options {
    const OptionsTable* table;
};

/* -1 until the first call, so a test can tell "never called" from a recorded false (0) or true
   (1). */
static int checked = -1;
static int kind = -1;
static wchar_t user_data_folder[1024];
static wchar_t target_version[64];
static wchar_t arguments[256];
static LONG calls;

/* size counts characters, not bytes. wcsncpy adds no terminator when the text fills the buffer, so
   the last place is set by hand: a size of 64 keeps at most 63 characters. */
static void keep(wchar_t* into, size_t size, const wchar_t* text) {
    wcsncpy(into, text != NULL ? text : L"(null)", size - 1);
    into[size - 1] = L'\0';
}

/* Takes over a string a getter allocated and frees it once copied, also after a failure.
   CoTaskMemFree accepts NULL, so text must be NULL or the getter's own pointer. */
static void keep_taken(wchar_t* into, size_t size, HRESULT result, wchar_t* text) {
    keep(into, size, SUCCEEDED(result) ? text : L"(failed)");
    CoTaskMemFree(text);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool checked_argument, int kind_argument, const wchar_t* user_data,
                                                IUnknown* options, void* handler) {
    Options* read = NULL;
    (void)handler;
    checked = checked_argument ? 1 : 0;
    kind = kind_argument;
    keep(user_data_folder, 1024, user_data);
    /* Set before the query, so that a call without usable options does not show the strings of an
       earlier call. */
    keep(target_version, 64, L"(no options)");
    keep(arguments, 256, L"(no options)");
    if (options != NULL && SUCCEEDED(options->lpVtbl->QueryInterface(options, &options_iid, (void**)&read))) {
        wchar_t* text = NULL;
        HRESULT result = read->table->get_TargetCompatibleBrowserVersion(read, &text);
        keep_taken(target_version, 64, result, text);
        /* The first string is freed by now; were the next getter to fail without writing, the old
           pointer would be freed twice. */
        text = NULL;
        result = read->table->get_AdditionalBrowserArguments(read, &text);
        keep_taken(arguments, 256, result, text);
        /* Gives back the reference that QueryInterface added. */
        read->table->Release(read);
    }
    InterlockedIncrement(&calls);
    return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
}

__declspec(dllexport) int fake_runtime_checked(void) { return checked; }
__declspec(dllexport) int fake_runtime_kind(void) { return kind; }
__declspec(dllexport) const wchar_t* fake_runtime_user_data_folder(void) { return user_data_folder; }
__declspec(dllexport) const wchar_t* fake_runtime_target_version(void) { return target_version; }
__declspec(dllexport) const wchar_t* fake_runtime_arguments(void) { return arguments; }
__declspec(dllexport) LONG fake_runtime_calls(void) { return calls; }
