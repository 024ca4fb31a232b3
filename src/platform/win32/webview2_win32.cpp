// The launcher window's web view on Windows: WebView2, reached through its
// loader DLL or the runtime's own browser DLL, and the interfaces of
// webview2_abi_win32.h.
// Implemented: [x] creation through the loader or the runtime  [x] settings  [x] bounds, visibility, focus
//              [x] navigation after the document scripts  [x] messages both ways
//              [x] navigation and new-window hooks  [x] the page's requests  [x] process failures
#include "platform/win32/webview2_win32.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/files/win32/wide_text_win32.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

namespace wv = kavri::webview2;

// A unique_ptr calls its deleter only for a pointer that is not null, so Release needs no null
// test here. Each filled ComOwned gives back exactly one reference.
struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComOwned = std::unique_ptr<T, ComRelease>;

/// Takes over a reference the callee handed out.
template <class T>
ComOwned<T> adopt(T* object) {
    // No AddRef here: the reference came with the object. A null pointer gives an empty owner,
    // which releases nothing.
    return ComOwned<T>(object);
}

/// Keeps a reference of its own to an object only lent to a handler.
template <class T>
ComOwned<T> keep(T* object) {
    // The extra reference pays for the Release at the end of the owner's life; without it that
    // Release would take away a reference the runtime still counts on.
    if (object != nullptr) object->AddRef();
    return ComOwned<T>(object);
}

// A text the runtime allocated, as UTF-8; the runtime's copy is freed.
std::string take_text(LPWSTR text) {
    // Null is what a caller's variable still holds when the getter before it failed, and it
    // becomes an empty text. After this call the caller must not touch its pointer again.
    if (text == nullptr) return {};
    std::string utf8 = utf8_from_wide(text);
    CoTaskMemFree(text);
    return utf8;
}

// For steps the view can do without: a failure is logged and the caller goes on. FAILED looks at
// the sign alone, so success codes other than S_OK, such as S_FALSE, pass silently.
void check(HRESULT result, const char* what) {
    if (FAILED(result)) log_warning(std::string("WebView2: ") + what + " failed: " + windows_error_text(result));
}

// One COM object of the program's own, `Self`, that implements
// `Interface`: made with one reference and deleted when the last one is
// released. No virtual function is added, so the vtable is the interface's.
template <class Self, class Interface>
class ComObject : public Interface {
public:
    // Answers to two interfaces, IUnknown and the one implemented, with the same pointer. For
    // others COM asks that the out pointer be set to null along with E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::iid)) {
            *object = static_cast<Interface*>(this);
            // The pointer handed out carries a reference of its own, which the caller has to
            // release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // The decision rests on the value this decrement returned, not on a second read of the
    // counter: of two threads releasing at a count of 2, one gets 1 and the other 0, and just the
    // latter deletes. The cast to Self matters because the interface has no virtual destructor;
    // deleting through the base would skip the members of Self.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

protected:
    ComObject() = default;

private:
    // Starts at 1 for whoever wrote `new`, so the fresh object goes straight into a ComOwned
    // without an AddRef.
    std::atomic<ULONG> m_references{1};
};

// --- Handlers ---------------------------------------------------------------------------

// The runtime keeps a reference to every handler it is given and calls it
// on the thread that created the view. Nothing may leave a handler as an
// exception: that would unwind through the runtime's own frames.
template <class Interface, class... Args>
class Handler final : public ComObject<Handler<Interface, Args...>, Interface> {
public:
    explicit Handler(std::function<void(Args...)> on_invoke) : m_on_invoke(std::move(on_invoke)) {}

    // The arguments are lent for the length of the call. A callback that needs one of them later
    // must take its own reference with keep.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            m_on_invoke(args...);
            return S_OK;
        } catch (const std::exception& error) {
            log_error(std::string("WebView2: an event handler failed: ") + error.what());
        } catch (...) {
            log_error("WebView2: an event handler failed");
        }
        // Reached only after one of the catch blocks; the normal path has returned S_OK already.
        return E_UNEXPECTED;
    }

private:
    std::function<void(Args...)> m_on_invoke;
};

// Works out the Handler type from the signature of the interface's Invoke. The general template
// stays undefined, so an interface whose Invoke does not fit the pattern below fails to compile
// instead of getting a wrong handler.
template <class Interface, class Method = decltype(&Interface::Invoke)>
struct HandlerFor;
// An Invoke taking (HRESULT, LPCWSTR) gives Args = HRESULT, LPCWSTR and so Handler<Interface,
// HRESULT, LPCWSTR>. The pattern names no calling convention, which fits x64, where the compiler
// ignores __stdcall.
template <class Interface, class... Args>
struct HandlerFor<Interface, HRESULT (Interface::*)(Args...)> {
    using type = Handler<Interface, Args...>;
};

// The caller holds the handler's first reference and may drop it once the handler is registered;
// from then on the runtime's own reference keeps it alive. The function is stored in a
// std::function, so whatever it captures must be copyable.
template <class Interface, class Function>
ComOwned<Interface> make_handler(Function on_invoke) {
    return ComOwned<Interface>(new typename HandlerFor<Interface>::type(std::move(on_invoke)));
}

// --- The environment's options ------------------------------------------------------

// The options of an environment made without any: no further browser
// arguments, the system's language, no single sign-on. The oldest runtime
// the declared interfaces need is far older than any supported one.
class EnvironmentOptions final : public ComObject<EnvironmentOptions, wv::ICoreWebView2EnvironmentOptions> {
public:
    // The getters hand out a fresh copy made by give, which the caller frees with CoTaskMemFree;
    // the setters copy the caller's text through take.
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give(m_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return take(m_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(m_language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return take(m_language, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return take(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = m_single_sign_on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        m_single_sign_on = allow;
        return S_OK;
    }

private:
    static HRESULT give(const std::wstring& text, LPWSTR* value) {
        if (value == nullptr) return E_POINTER;
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*value == nullptr) return E_OUTOFMEMORY;
        std::memcpy(*value, text.c_str(), bytes);
        return S_OK;
    }
    // Null counts as empty text, since a std::wstring cannot be assigned from a null pointer.
    static HRESULT take(std::wstring& text, LPCWSTR value) {
        text = value != nullptr ? value : L"";
        return S_OK;
    }

    std::wstring m_arguments;
    std::wstring m_language;
    std::wstring m_target_version = L"89.0.0.0";
    BOOL m_single_sign_on = FALSE;
};

// --- The view's state ----------------------------------------------------------------------

struct ViewState {
    // Only borrowed: the window the controller is created in, and the source of the first bounds
    // when none were asked for.
    HWND parent = nullptr;
    std::wstring request_filter; // the served origin followed by "*"
    // Each callback may be empty, so it is tested before it is called.
    WebViewEvents events;
    // The three interfaces are filled in this order as creation proceeds. Once `view` is set,
    // `controller` and `environment` are set too, which is why the code below tests `view` alone
    // before it uses the controller.
    ComOwned<wv::ICoreWebView2Environment> environment;
    ComOwned<wv::ICoreWebView2Controller> controller;
    ComOwned<wv::ICoreWebView2> view;
    // Set when the window lets the view go or the start fails. A callback can still hold the state
    // alive at that point, so finding the state is not enough: this flag has to be looked at as
    // well.
    bool closed = false;
    // While the loader is being asked: a failure it reports to the handler
    // at once comes back from start_webview2 instead.
    bool starting = false;
    // Written by the environment handler while `starting` is true and read by start_webview2 right
    // after the call. S_OK means no failure was reported during it.
    HRESULT failed_at_start = S_OK;
    // Asked for before the view came up; made once it has.
    std::optional<RECT> bounds;
    // Without a value nobody has asked, and the controller keeps the visibility it was created
    // with.
    std::optional<bool> visible;
    bool focus = false;
    std::vector<std::wstring> scripts;
    // The page is loaded only once every document script is in place, so
    // that the first document gets them too.
    std::optional<std::wstring> address;
    // Scripts handed to the runtime whose completion has not come yet. Navigation waits until this
    // is 0 again.
    int scripts_being_added = 0;
};
using StateOwned = std::shared_ptr<ViewState>;
using StateSeen = std::weak_ptr<ViewState>;

// An error reaches the log when nobody listens for it; a success without a listener passes
// silently.
void report_created(ViewState& state, std::expected<void, std::string> outcome) {
    if (state.events.created)
        state.events.created(std::move(outcome));
    else if (!outcome)
        log_error(outcome.error());
}

// Loads the waiting address once the view exists and no script is still being added. It is called
// after each event that can fulfil the last condition (a new address, a finished script, the view
// coming up), so the order in which they happen does not matter.
void navigate_when_ready(ViewState& state) {
    if (!state.view || state.scripts_being_added > 0 || !state.address) return;
    // The address is taken out before loading, so that a script finishing later does not load the
    // same page again. The move alone would leave the optional filled with an emptied string,
    // hence the reset.
    const std::wstring address = std::move(*state.address);
    state.address.reset();
    check(state.view->Navigate(address.c_str()), "loading the page");
}

// Needs `state->view` to be set. With two scripts the count goes to 2, the completions bring it to
// 1 and then 0, and the second of them starts the waiting navigation.
void add_script(const StateOwned& state, const std::wstring& script) {
    // Counted before the call, so the completion finds its script already included however early
    // it comes.
    ++state->scripts_being_added;
    const StateSeen seen = state;
    auto added = make_handler<wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [seen](HRESULT error, LPCWSTR) {
            const StateOwned state = seen.lock();
            if (!state) return;
            // A refused script is counted down like an accepted one; otherwise one bad script
            // would keep the page from loading at all.
            --state->scripts_being_added;
            if (FAILED(error)) log_error("WebView2: a document script was refused: " + windows_error_text(error));
            if (!state->closed) navigate_when_ready(*state);
        });
    const HRESULT result = state->view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
    if (FAILED(result)) {
        // The call itself was refused, so the count is taken back here instead of in the
        // completion handler.
        --state->scripts_being_added;
        log_error("WebView2: a document script was refused: " + windows_error_text(result));
    }
}

// Each setting stands alone: one that fails is logged and the following ones are still made. Runs
// before the first navigation, since WebView2 applies changed settings from the next navigation
// on.
void apply_settings(wv::ICoreWebView2& view) {
    wv::ICoreWebView2Settings* settings = nullptr;
    // A call that succeeds but leaves null is treated as a failure too and reported as E_POINTER,
    // because its own result would read as success.
    if (const HRESULT result = view.get_Settings(&settings); FAILED(result) || settings == nullptr) {
        check(FAILED(result) ? result : E_POINTER, "reading the settings");
        return;
    }
    // Releases the settings on leaving the function; the raw pointer stays in use until then.
    const auto owned = adopt(settings);
    check(settings->put_IsWebMessageEnabled(TRUE), "enabling messages");
    // The page is the whole program's face: no developer tools, no browser
    // zoom (the page has its own sizes), no status bubble over links and no
    // objects of the host in its script.
    check(settings->put_AreDevToolsEnabled(FALSE), "turning off the developer tools");
    check(settings->put_IsZoomControlEnabled(FALSE), "turning off zoom");
    check(settings->put_IsStatusBarEnabled(FALSE), "turning off the status bar");
    check(settings->put_AreHostObjectsAllowed(FALSE), "turning off host objects");
    // Nothing browser-like in a launcher: no right-click menu of the
    // browser's, and none of its own keys (F5 and Ctrl+R reloading, Ctrl+F
    // finding, Ctrl+P printing, Ctrl+S saving); the page's own keys still
    // reach it.
    check(settings->put_AreDefaultContextMenusEnabled(FALSE), "turning off the browser's context menu");
    // A later interface of the same settings object, which older runtimes do not have.
    // QueryInterface returns it with a reference of its own, so it gets its own owner beside
    // `owned`.
    wv::ICoreWebView2Settings3* newer = nullptr;
    if (SUCCEEDED(settings->QueryInterface(wv::ICoreWebView2Settings3::iid, reinterpret_cast<void**>(&newer))) &&
        newer != nullptr) {
        const auto owned_newer = adopt(newer);
        check(newer->put_AreBrowserAcceleratorKeysEnabled(FALSE), "turning off the browser's keys");
    } else {
        log_warning("WebView2: this runtime is too old to turn off the browser's own keys (F5, Ctrl+F, Ctrl+P)");
    }
}

WebProcessFailure failure_of(wv::COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
    case wv::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return WebProcessFailure::browser_exited;
    case wv::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: return WebProcessFailure::page_exited;
    case wv::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        return WebProcessFailure::page_unresponsive;
    }
    // Kinds without a case land here, as does the -1 the failure handler starts from when the kind
    // cannot be read.
    return WebProcessFailure::other;
}

// Returns an empty owner on failure, already logged, so the caller only has to test the pointer.
// SHCreateMemStream copies the bytes, so `resource` need not outlive this call.
ComOwned<wv::ICoreWebView2WebResourceResponse> make_response(ViewState& state, const WebResource& resource) {
    const auto stream = adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(resource.body.data()),
                                                static_cast<UINT>(resource.body.size())));
    if (!stream) {
        log_error("WebView2: no memory for a response of " + std::to_string(resource.body.size()) + " bytes");
        return nullptr;
    }
    // WebView2 takes the headers as one text with CRLF between them and none at the end: two
    // headers become "A: 1\r\nB: 2".
    std::string headers;
    for (const auto& [name, value] : resource.headers) {
        if (!headers.empty()) headers += "\r\n";
        headers += name + ": " + value;
    }
    wv::ICoreWebView2WebResourceResponse* response = nullptr;
    // The wide strings are temporaries that live to the end of this statement, which covers the
    // whole call.
    const HRESULT result = state.environment->CreateWebResourceResponse(stream.get(), resource.status,
                                                                        wide_from_utf8(resource.reason).c_str(),
                                                                        wide_from_utf8(headers).c_str(), &response);
    check(result, "making a response");
    return adopt(SUCCEEDED(result) ? response : nullptr);
}

void answer_request(ViewState& state, wv::ICoreWebView2WebResourceRequestedEventArgs& args,
                    const WebResource& resource) {
    if (const auto response = make_response(state, resource))
        check(args.put_Response(response.get()), "answering a request");
}

// A request whose answer may come after its handler has returned. An answer
// that never comes (its work dropped at exit) still lets the runtime go.
struct PendingRequest {
    // Doubles as the mark that the request is still open: finish clears it, and a null here means
    // answered.
    ComOwned<wv::ICoreWebView2WebResourceRequestedEventArgs> args;
    // Stays empty when the answer came while the handler was still running, as nothing had to be
    // held back then.
    ComOwned<wv::ICoreWebView2Deferral> deferral;

    PendingRequest() = default;
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    // The callback handed to the hook shares this object. If every copy of it is dropped uncalled,
    // the destructor completes the deferral without a response.
    ~PendingRequest() { finish(); }

    // May run twice, first from the answer and then from the destructor: the second time
    // `deferral` is empty and Complete is not called again.
    void finish() {
        args.reset();
        if (deferral) check(deferral->Complete(), "completing a request's answer");
        deferral.reset();
    }
};

// Every handler finds the state through a weak reference: the runtime may
// call one after the window has let the view go.
void listen(const StateOwned& state) {
    const StateSeen seen = state;
    // Hands out a strong reference, so the state outlasts the handler that asked for it even if a
    // callback destroys the view meanwhile. A closed view counts as gone.
    const auto alive = [seen]() -> StateOwned {
        StateOwned state = seen.lock();
        return state && !state->closed ? state : nullptr;
    };
    wv::ICoreWebView2& view = *state->view;
    // Overwritten by each registration below. No handler is removed one by one, so the tokens are
    // not kept.
    EventRegistrationToken token{};

    auto on_message = make_handler<wv::ICoreWebView2WebMessageReceivedEventHandler>(
        [alive](wv::ICoreWebView2*, wv::ICoreWebView2WebMessageReceivedEventArgs* args) {
            const StateOwned state = alive();
            if (!state || !state->events.message_received) return;
            // Null at first, so that after a failed read take_text gives an empty text; the
            // callback is still called then, with that part empty.
            LPWSTR source = nullptr;
            LPWSTR json = nullptr;
            check(args->get_Source(&source), "reading a message's source");
            check(args->get_WebMessageAsJson(&json), "reading a message");
            state->events.message_received(take_text(source), take_text(json));
        });
    check(view.add_WebMessageReceived(on_message.get(), &token), "listening for messages");

    auto on_navigation = make_handler<wv::ICoreWebView2NavigationStartingEventHandler>(
        [alive](wv::ICoreWebView2*, wv::ICoreWebView2NavigationStartingEventArgs* args) {
            const StateOwned state = alive();
            if (!state || !state->events.navigation_starting) return;
            LPWSTR uri = nullptr;
            // Both flags start as FALSE, so one that cannot be read counts as not initiated by the
            // user or not redirected.
            BOOL user_initiated = FALSE;
            BOOL redirected = FALSE;
            check(args->get_Uri(&uri), "reading a navigation's address");
            check(args->get_IsUserInitiated(&user_initiated), "reading a navigation");
            check(args->get_IsRedirected(&redirected), "reading a navigation");
            const WebNavigation navigation{take_text(uri), user_initiated != FALSE, redirected != FALSE};
            // The hook answers whether the navigation may go on, and false cancels it. Without a
            // hook the handler has returned above and the navigation proceeds.
            if (!state->events.navigation_starting(navigation))
                check(args->put_Cancel(TRUE), "cancelling a navigation");
        });
    check(view.add_NavigationStarting(on_navigation.get(), &token), "listening for navigations");

    auto on_new_window = make_handler<wv::ICoreWebView2NewWindowRequestedEventHandler>(
        [alive](wv::ICoreWebView2*, wv::ICoreWebView2NewWindowRequestedEventArgs* args) {
            // Handled without a new view: WebView2 opens no window of its own.
            check(args->put_Handled(TRUE), "refusing a new window");
            // The refusal above comes before this test on purpose of order: it needs no state, so
            // a new window is refused even when the view is closed or no hook is set.
            const StateOwned state = alive();
            if (!state || !state->events.new_window_requested) return;
            LPWSTR uri = nullptr;
            BOOL user_initiated = FALSE;
            check(args->get_Uri(&uri), "reading a new window's address");
            check(args->get_IsUserInitiated(&user_initiated), "reading a new window");
            state->events.new_window_requested(WebNewWindow{take_text(uri), user_initiated != FALSE});
        });
    check(view.add_NewWindowRequested(on_new_window.get(), &token), "listening for new windows");

    auto on_completed = make_handler<wv::ICoreWebView2NavigationCompletedEventHandler>(
        [alive](wv::ICoreWebView2*, wv::ICoreWebView2NavigationCompletedEventArgs* args) {
            const StateOwned state = alive();
            if (!state || !state->events.navigation_completed) return;
            // If the result cannot be read, the load is reported as failed.
            BOOL success = FALSE;
            check(args->get_IsSuccess(&success), "reading a finished navigation");
            state->events.navigation_completed(success != FALSE);
        });
    check(view.add_NavigationCompleted(on_completed.get(), &token), "listening for loaded pages");

    // Called for the addresses that match the filter set in controller_created. The answer can
    // come in three ways: at once with a 404, from the hook before it returns, or later through
    // the deferral.
    auto on_request = make_handler<wv::ICoreWebView2WebResourceRequestedEventHandler>(
        [alive](wv::ICoreWebView2*, wv::ICoreWebView2WebResourceRequestedEventArgs* args) {
            const StateOwned state = alive();
            if (!state) return;
            wv::ICoreWebView2WebResourceRequest* request = nullptr;
            LPWSTR uri = nullptr;
            if (SUCCEEDED(args->get_Request(&request)) && request != nullptr) {
                check(request->get_Uri(&uri), "reading a request's address");
                // get_Request handed out a reference, given back here. The address is a separate
                // allocation and stays valid until take_text frees it.
                request->Release();
            }
            const std::string address = take_text(uri);
            // With no hook to ask, the request is answered on the spot and needs no deferral.
            if (!state->events.resource_requested) {
                answer_request(*state, *args, {.status = 404, .reason = "Not Found", .headers = {}, .body = {}});
                return;
            }
            // Shared between this handler and the callback given to the hook, because either may
            // be the last to need it.
            auto pending = std::make_shared<PendingRequest>();
            pending->args = keep(args);
            state->events.resource_requested(address, [pending, alive](WebResource resource) {
                if (!pending->args) return; // answered already
                // The state is looked up anew, since the view may have been let go between request
                // and answer. In that case no response is made, but finish still completes the
                // deferral.
                if (const StateOwned now = alive()) answer_request(*now, *pending->args, resource);
                pending->finish();
            });
            // Not answered yet: the runtime waits for the answer until the
            // deferral is completed.
            if (!pending->args) return;
            // Must be taken before this handler returns, as the runtime otherwise goes on without
            // waiting. If the hook dropped its callback uncalled, `pending` here is the last
            // reference and its destructor completes the deferral as the handler ends.
            wv::ICoreWebView2Deferral* deferral = nullptr;
            const HRESULT deferred = args->GetDeferral(&deferral);
            check(deferred, "deferring a request's answer");
            if (SUCCEEDED(deferred)) pending->deferral = adopt(deferral);
        });
    check(view.add_WebResourceRequested(on_request.get(), &token), "listening for requests");

    auto on_failure = make_handler<wv::ICoreWebView2ProcessFailedEventHandler>(
        [alive](wv::ICoreWebView2*, wv::ICoreWebView2ProcessFailedEventArgs* args) {
            const StateOwned state = alive();
            if (!state || !state->events.process_failed) return;
            // Matches no declared kind, so failure_of turns an unreadable kind into `other`.
            auto kind = static_cast<wv::COREWEBVIEW2_PROCESS_FAILED_KIND>(-1);
            check(args->get_ProcessFailedKind(&kind), "reading a process failure");
            state->events.process_failed(failure_of(kind));
        });
    check(view.add_ProcessFailed(on_failure.get(), &token), "listening for process failures");
}

// Settings, listeners and the request filter are in place before anything is loaded, so the first
// page already runs under them. `lent` belongs to the runtime for the length of the callback,
// hence the reference of its own.
void controller_created(const StateOwned& state, wv::ICoreWebView2Controller* lent) {
    state->controller = keep(lent);
    wv::ICoreWebView2* view = nullptr;
    if (const HRESULT result = lent->get_CoreWebView2(&view); FAILED(result) || view == nullptr) {
        report_created(*state, std::unexpected("the WebView2 view cannot be reached: " +
                                               windows_error_text(FAILED(result) ? result : E_POINTER)));
        return;
    }
    // From here on the methods of WebView2View act on the runtime directly instead of storing what
    // was asked for.
    state->view = adopt(view);
    apply_settings(*view);
    listen(state);
    if (const HRESULT result = view->AddWebResourceRequestedFilter(state->request_filter.c_str(),
                                                                   wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        FAILED(result)) {
        report_created(*state,
                       std::unexpected("the page's requests cannot be served: " + windows_error_text(result)));
        return;
    }

    // Bounds are relative to the parent's client area. Without a request the view fills it: a
    // client area of 800 by 600 gives 0, 0, 800, 600.
    RECT bounds{};
    if (state->bounds)
        bounds = *state->bounds;
    else
        GetClientRect(state->parent, &bounds);
    check(lent->put_Bounds(bounds), "placing the view");
    if (state->visible) check(lent->put_IsVisible(*state->visible ? TRUE : FALSE), "showing the view");
    if (state->focus) check(lent->MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "focusing the view");
    // The list is emptied as it is taken, so the loop runs over a vector of its own and no script
    // is added twice.
    for (const std::wstring& script : std::exchange(state->scripts, {})) add_script(state, script);

    // Reported before the page is loaded, so the callback can still add scripts or set an address;
    // both take effect through the code that counts scripts and waits for them.
    report_created(*state, {});
    // The callback just called may have destroyed the view, so the flag is read again.
    if (!state->closed) navigate_when_ready(*state);
}

// The environment is kept beyond this step because make_response creates its responses through it.
void environment_created(const StateOwned& state, wv::ICoreWebView2Environment* lent) {
    state->environment = keep(lent);
    const StateSeen seen = state;
    auto on_controller = make_handler<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [seen](HRESULT error, wv::ICoreWebView2Controller* controller) {
            const StateOwned state = seen.lock();
            // Creating a controller takes a while, and the window may have let the view go in the
            // meantime.
            if (!state || state->closed) {
                // Nobody wants it any more; its browser processes end with it.
                if (SUCCEEDED(error) && controller != nullptr) controller->Close();
                return;
            }
            if (FAILED(error) || controller == nullptr) {
                report_created(*state, std::unexpected("the WebView2 view cannot be created: " +
                                                       windows_error_text(FAILED(error) ? error : E_POINTER)));
                return;
            }
            controller_created(state, controller);
        });
    // A refusal at once is reported in the same way as one that comes through the handler.
    if (const HRESULT result = lent->CreateCoreWebView2Controller(state->parent, on_controller.get());
        FAILED(result))
        report_created(*state,
                       std::unexpected("the WebView2 view cannot be created: " + windows_error_text(result)));
}

class WebView2View final : public WebView {
public:
    // Takes over the strong reference that keeps the state alive; the handlers hold weak ones, so
    // they do not prolong the view's life.
    explicit WebView2View(StateOwned state) : m_state(std::move(state)) {}
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;
    // `closed` is set first, so that a callback arriving during Close finds the view gone. The
    // interfaces are released by hand because a handler still running can keep the state, and with
    // it their owners, alive after this destructor.
    ~WebView2View() override {
        m_state->closed = true;
        if (m_state->controller) check(m_state->controller->Close(), "closing the view");
        m_state->view.reset();
        m_state->controller.reset();
        m_state->environment.reset();
    }

    // Remembered in any case: before the view is up, controller_created reads the latest value and
    // applies it.
    void set_bounds(RECT bounds) override {
        m_state->bounds = bounds;
        if (m_state->view) check(m_state->controller->put_Bounds(bounds), "placing the view");
    }
    void set_visible(bool visible) override {
        m_state->visible = visible;
        if (m_state->view) check(m_state->controller->put_IsVisible(visible ? TRUE : FALSE), "showing the view");
    }
    // Nothing to remember when the view is not up yet, as it is placed when it is created.
    void parent_moved() override {
        if (m_state->view)
            check(m_state->controller->NotifyParentWindowPositionChanged(), "telling the view its window moved");
    }
    // Focus is a single act, not a lasting state, so it is noted only while there is no view to
    // give it to.
    void focus() override {
        if (m_state->view)
            check(m_state->controller->MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC),
                  "focusing the view");
        else
            m_state->focus = true;
    }
    // An address still waiting is replaced: navigate to one page and then another before the view
    // is up, and just the second is loaded.
    void navigate(std::string_view address) override {
        m_state->address = wide_from_utf8(address);
        navigate_when_ready(*m_state);
    }
    // Once the view is up the script goes to the runtime directly and holds back a waiting
    // navigation until it is in place. Earlier ones keep their order in the list.
    void add_document_script(std::string_view script) override {
        if (m_state->view)
            add_script(m_state, wide_from_utf8(script));
        else
            m_state->scripts.push_back(wide_from_utf8(script));
    }
    // Messages are not stored like scripts and addresses: before the view is up they are lost, so
    // a sender has to wait for the `created` event.
    void post_json(std::string_view json) override {
        if (!m_state->view) {
            log_warning("WebView2: a message to the page was dropped, the view is not up yet");
            return;
        }
        check(m_state->view->PostWebMessageAsJson(wide_from_utf8(json).c_str()), "posting to the page");
    }

private:
    StateOwned m_state;
};

// The view's profile (cache, storage) stays out of the data folder of the
// settings and snippets, in the place Windows keeps such data.
std::wstring profile_folder() {
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) || local == nullptr) {
        // SHGetKnownFolderPath asks for its buffer to be freed on failure too; CoTaskMemFree
        // accepts null.
        CoTaskMemFree(local);
        return {};
    }
    // Gives, for instance, the user's AppData\Local folder, then the product's name, then
    // WebView2. An empty result, as returned above, makes start_webview2 pass null for the folder.
    std::wstring folder = std::wstring(local) + L"\\" + wide_from_utf8(product_name) + L"\\WebView2";
    CoTaskMemFree(local);
    return folder;
}

// The version the loader would start, or empty when it finds none (or is
// not there).
std::wstring loader_available_version(const std::wstring& loader_path) {
    HMODULE module = LoadLibraryW(loader_path.c_str());
    if (module == nullptr) return {};
    std::wstring version;
    if (FARPROC entry = GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")) {
        const auto available =
            reinterpret_cast<wv::GetAvailableBrowserVersionString>(reinterpret_cast<void (*)()>(entry));
        LPWSTR text = nullptr;
        // The null folder asks about the installed runtime, not a fixed-version one. The text is
        // copied here, before its memory is freed and the DLL is let go.
        if (SUCCEEDED(available(nullptr, &text)) && text != nullptr) version = text;
        CoTaskMemFree(text);
    }
    // Undoes just the load made above; load_webview2_loader loads the DLL again for lasting use.
    FreeLibrary(module);
    return version;
}

} // namespace

// Does the work that needs no window: finds the runtime, loads the DLL and picks the profile
// folder. A successful result has one of the two entry points set, which is how start_webview2
// tells the ways apart.
std::expected<WebView2Start, std::string> prepare_webview2(const WebView2Search& search) {
    auto setup = find_webview2(search);
    if (!setup) return std::unexpected(setup.error());
    WebView2Start start{
        .kind = setup->kind, .browser_folder = setup->browser_folder, .user_data_folder = profile_folder()};
    if (!setup->loader_path.empty()) {
        // The loader's own answer is the documented check that it finds a runtime.
        if (setup->browser_folder.empty() && loader_available_version(setup->loader_path).empty()) {
            // This search serves the error text alone. If it fails, its error says which
            // registrations were passed over and why; if it finds a runtime, the message says that
            // the loader found none.
            auto runtime = find_evergreen_runtime(search.registrations);
            return std::unexpected(
                "the web view cannot start: " +
                (runtime ? std::string("WebView2Loader.dll finds no WebView2 runtime") : runtime.error()));
        }
        auto loader = load_webview2_loader(setup->loader_path);
        if (!loader) return std::unexpected("the web view cannot start: " + loader.error());
        // The pointer stays valid after `loader` is gone, because the module is not unloaded.
        start.loader_entry = loader->create_environment;
    } else {
        auto browser = load_webview2_browser_dll(setup->browser_dll);
        if (!browser) return std::unexpected("the web view cannot start: " + browser.error());
        start.browser_entry = browser->create_environment;
    }
    if (start.user_data_folder.empty())
        log_warning(
            "WebView2: the local application data folder is unknown; the view keeps its profile "
            "beside the program");
    return start;
}

// Returns before the page exists: the environment, the controller and the view come up through
// callbacks on this thread, which therefore has to pump messages. A failure during the call is the
// returned error; a later one goes to the `created` event.
std::expected<std::unique_ptr<WebView>, std::string>
start_webview2(HWND parent, std::string_view served_origin, WebViewEvents events, const WebView2Start& start) {
    // The view lives as long as the program, so the apartment is never left.
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == RPC_E_CHANGED_MODE)
        return std::unexpected(
            std::string("WebView2 needs a single-threaded COM apartment, and this thread "
                        "is in a multi-threaded one"));
    auto state = std::make_shared<ViewState>();
    state->parent = parent;
    state->request_filter = wide_from_utf8(served_origin) + L"*";
    state->events = std::move(events);

    const StateSeen seen = state;
    // Holds the state weakly, so a view destroyed before the environment arrives is not brought
    // back by it.
    auto on_environment = make_handler<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [seen](HRESULT error, wv::ICoreWebView2Environment* environment) {
            const StateOwned state = seen.lock();
            if (!state || state->closed) return;
            // While the call below is still running the failure is only noted, so the caller gets
            // it once, as the returned error, and not through `created` as well.
            if (state->starting && (FAILED(error) || environment == nullptr)) {
                state->failed_at_start = FAILED(error) ? error : E_POINTER;
                return;
            }
            if (FAILED(error) || environment == nullptr) {
                report_created(*state, std::unexpected("the WebView2 environment cannot be created: " +
                                                       windows_error_text(FAILED(error) ? error : E_POINTER)));
                return;
            }
            environment_created(state, environment);
        });
    state->starting = true;
    // Holds the options' first reference for the length of the call; a runtime that wants them
    // longer adds its own.
    const ComOwned<wv::ICoreWebView2EnvironmentOptions> options(new EnvironmentOptions);
    const LPCWSTR user_data = start.user_data_folder.empty() ? nullptr : start.user_data_folder.c_str();
    // Stays in place when neither entry point is set, so that such a start is reported as an
    // error.
    HRESULT result = E_POINTER;
    if (start.loader_entry != nullptr)
        result = start.loader_entry(start.browser_folder.empty() ? nullptr : start.browser_folder.c_str(),
                                    user_data, options.get(), on_environment.get());
    else if (start.browser_entry != nullptr)
        result = start.browser_entry(true, start.kind, user_data, options.get(), on_environment.get());
    state->starting = false;
    // The call can return S_OK although the handler was given an error during it: with E_FAIL
    // noted there, the result becomes E_FAIL here.
    if (SUCCEEDED(result)) result = state->failed_at_start;
    if (FAILED(result)) {
        // Makes a callback that still arrives while the state exists leave without doing anything.
        state->closed = true;
        return std::unexpected("the web view cannot start: WebView2 refused to start (" +
                               windows_error_text(result) + ")");
    }
    // The move leaves the view object as the lasting owner of the state; destroying it ends the
    // state once no handler is using it.
    return std::make_unique<WebView2View>(std::move(state));
}

// Both steps in one for a caller with no search of its own. An error returned here means `created`
// will not be called; after a success the outcome still comes through that event.
std::expected<std::unique_ptr<WebView>, std::string> create_webview2(HWND parent, std::string_view served_origin,
                                                                     WebViewEvents events) {
    auto start = prepare_webview2(this_programs_webview2_search());
    if (!start) return std::unexpected(start.error());
    return start_webview2(parent, served_origin, std::move(events), *start);
}

} // namespace kavri::platform
