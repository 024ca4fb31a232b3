// The WebView2 adaptor against a scripted runtime of the test's own: the
// objects the loader would hand out are fakes that record what the adaptor
// asks of them and let the test raise the runtime's events. It shows what
// the adaptor does with the runtime (not whether the declared slots match
// the real one, which only real Windows can show).
#include "platform/win32/webview2_win32.h"

#include "platform/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::platform {
namespace {

namespace wv = kavri::webview2;

// Makes a string the way COM getters hand them out: allocated with CoTaskMemAlloc, so the receiver
// owns it and frees it with CoTaskMemFree. The extra character is for the terminator: the three
// characters of "x" with its quotes take 4 * 2 = 8 bytes.
LPWSTR co_text(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    wcscpy(copy, text.c_str());
    return copy;
}

// The test owns every fake; the count shows whether the adaptor gives back
// each reference it takes.
template <class Interface>
struct Fake : Interface {
    // The 1 is the test's own reference. A count that is back at 1 therefore means that the
    // adaptor has released as often as it took.
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // An id other than these two is refused, so a fake never passes for an interface that it
        // does not implement.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::iid)) {
            *object = this;
            // A successful query hands out a reference of its own, which the caller has to
            // release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        // The result is nulled before this return, as COM asks of a failed query, and the count
        // stays as it was.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the fakes are locals, members or held by a
    // unique_ptr. That lets a test read the counts after the adaptor is gone. The count is a plain
    // integer, so calls have to come from one thread.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

// Fills a slot that these tests do not expect the adaptor to use. It answers with a failure and
// records nothing, so when the adaptor starts to use such a slot it needs a real override here.
// The variable arguments also allow a slot without parameters, as in UNUSED(Reload).
#define UNUSED(name, ...)                                                                                          \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

// A runtime's settings with the third version of the interface, or (as
// older runtimes) only the first.
struct FakeSettings : Fake<wv::ICoreWebView2Settings3> {
    // Keyed by the labels given to put. A label that is missing means the setting was never made,
    // which is different from one that was set to FALSE.
    std::map<std::string, BOOL> set;
    // Has to be changed before the controller is given out, since the adaptor queries for the
    // later interfaces while it brings the view up.
    bool newer = true;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Replaces the query of Fake, which knows one interface id, because the adaptor may ask
        // for any of the three settings versions. The later versions extend the first, so the same
        // pointer serves all of them.
        const bool known = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, wv::ICoreWebView2Settings::iid) ||
                           (newer && (IsEqualIID(iid, wv::ICoreWebView2Settings2::iid) ||
                                      IsEqualIID(iid, wv::ICoreWebView2Settings3::iid)));
        *object = known ? this : nullptr;
        if (!known) return E_NOINTERFACE;
        // Comes after the refusal, so a failed query leaves the count alone and the check for
        // leaked references stays exact.
        AddRef();
        return S_OK;
    }
    UNUSED(get_IsScriptEnabled, BOOL*)
    UNUSED(put_IsScriptEnabled, BOOL)
    UNUSED(get_IsWebMessageEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override { return put("web messages", value); }
    UNUSED(get_AreDefaultScriptDialogsEnabled, BOOL*)
    UNUSED(put_AreDefaultScriptDialogsEnabled, BOOL)
    UNUSED(get_IsStatusBarEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return put("status bar", value); }
    UNUSED(get_AreDevToolsEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return put("dev tools", value); }
    UNUSED(get_AreDefaultContextMenusEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
        return put("context menus", value);
    }
    UNUSED(get_AreHostObjectsAllowed, BOOL*)
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override { return put("host objects", value); }
    UNUSED(get_IsZoomControlEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return put("zoom", value); }
    UNUSED(get_IsBuiltInErrorPageEnabled, BOOL*)
    UNUSED(put_IsBuiltInErrorPageEnabled, BOOL)
    UNUSED(get_UserAgent, LPWSTR*)
    UNUSED(put_UserAgent, LPCWSTR)
    UNUSED(get_AreBrowserAcceleratorKeysEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
        return put("browser keys", value);
    }
    // Setting the same label twice keeps the last value, so the map shows the final state and not
    // the number of calls.
    HRESULT put(const char* name, BOOL value) {
        set[name] = value;
        return S_OK;
    }
};

// Stands for the runtime's side of an event registration: it holds a reference to one handler for
// as long as the fake lives. Tests raise the event by calling Invoke on that handler themselves.
template <class Handler>
struct Hooked {
    Handler* handler = nullptr;
    void hook(Handler* h) {
        // The adaptor may release its own reference as soon as the registration returns, so the
        // fake needs one to be able to call the handler later.
        h->AddRef();
        handler = h;
    }
    ~Hooked() {
        // The handler is null when the adaptor never registered for the event, for instance when
        // the view never came up.
        if (handler != nullptr) handler->Release();
    }
};

struct FakeView : Fake<wv::ICoreWebView2> {
    // Part of the view, not allocated for each caller, so a test can change it before start-up and
    // read it after the adaptor has let go.
    FakeSettings settings;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> posted;
    std::vector<std::pair<std::wstring, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
    std::vector<std::wstring> scripts;
    // Handlers of scripts that are not confirmed yet, in the order the scripts were added. Each
    // entry holds one reference, which confirm_scripts gives back.
    std::vector<wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*> scripts_waiting;
    Hooked<wv::ICoreWebView2WebMessageReceivedEventHandler> message;
    Hooked<wv::ICoreWebView2NavigationStartingEventHandler> navigation;
    Hooked<wv::ICoreWebView2NavigationCompletedEventHandler> completed;
    Hooked<wv::ICoreWebView2NewWindowRequestedEventHandler> new_window;
    Hooked<wv::ICoreWebView2WebResourceRequestedEventHandler> request;
    Hooked<wv::ICoreWebView2ProcessFailedEventHandler> failure;

    // The runtime confirms each added script later, in order.
    void confirm_scripts() {
        // The list is emptied before the first call. A handler that adds another script while it
        // runs puts it into a fresh list and does not disturb this loop.
        for (auto* handler : std::exchange(scripts_waiting, {})) {
            handler->Invoke(S_OK, L"script-id");
            // Gives back the reference taken when the script was added; the handler may be
            // destroyed here, so it is not touched afterwards.
            handler->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE get_Settings(wv::ICoreWebView2Settings** out) override {
        // The caller receives a reference along with the pointer, as from any COM getter. The test
        // that lets the view go checks that it was given back.
        settings.AddRef();
        *out = &settings;
        return S_OK;
    }
    UNUSED(get_Source, LPWSTR*)
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        // The text is copied, since the caller's buffer need not outlive the call.
        navigations.emplace_back(uri);
        return S_OK;
    }
    UNUSED(NavigateToString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(wv::ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken*) override {
        // No registration token is written, and the matching remove slot answers E_NOTIMPL. The
        // handler therefore stays hooked after the view has closed, which lets a test raise an
        // event late.
        navigation.hook(h);
        return S_OK;
    }
    UNUSED(remove_NavigationStarting, EventRegistrationToken)
    UNUSED(add_ContentLoading, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_ContentLoading, EventRegistrationToken)
    UNUSED(add_SourceChanged, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_SourceChanged, EventRegistrationToken)
    UNUSED(add_HistoryChanged, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_HistoryChanged, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(wv::ICoreWebView2NavigationCompletedEventHandler* h,
                                                      EventRegistrationToken*) override {
        completed.hook(h);
        return S_OK;
    }
    UNUSED(remove_NavigationCompleted, EventRegistrationToken)
    UNUSED(add_FrameNavigationStarting, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_FrameNavigationStarting, EventRegistrationToken)
    UNUSED(add_FrameNavigationCompleted, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_FrameNavigationCompleted, EventRegistrationToken)
    UNUSED(add_ScriptDialogOpening, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_ScriptDialogOpening, EventRegistrationToken)
    UNUSED(add_PermissionRequested, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_PermissionRequested, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(wv::ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken*) override {
        failure.hook(h);
        return S_OK;
    }
    UNUSED(remove_ProcessFailed, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
        // Returns without calling the handler, so the adaptor sees a script that was accepted but
        // is not yet in place. Calling it here would hide a page load that does not wait.
        scripts.emplace_back(script);
        h->AddRef();
        scripts_waiting.push_back(h);
        return S_OK;
    }
    UNUSED(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
    UNUSED(ExecuteScript, LPCWSTR, IUnknown*)
    UNUSED(CapturePreview, int, IStream*, IUnknown*)
    UNUSED(Reload)
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        // A message that the adaptor drops before there is a page never gets here, so the list
        // shows what was really sent.
        posted.emplace_back(json);
        return S_OK;
    }
    UNUSED(PostWebMessageAsString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(wv::ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken*) override {
        message.hook(h);
        return S_OK;
    }
    UNUSED(remove_WebMessageReceived, EventRegistrationToken)
    UNUSED(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR, IUnknown*)
    UNUSED(get_BrowserProcessId, UINT32*)
    UNUSED(get_CanGoBack, BOOL*)
    UNUSED(get_CanGoForward, BOOL*)
    UNUSED(GoBack)
    UNUSED(GoForward)
    UNUSED(GetDevToolsProtocolEventReceiver, LPCWSTR, IUnknown**)
    UNUSED(Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(wv::ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken*) override {
        new_window.hook(h);
        return S_OK;
    }
    UNUSED(remove_NewWindowRequested, EventRegistrationToken)
    UNUSED(add_DocumentTitleChanged, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_DocumentTitleChanged, EventRegistrationToken)
    UNUSED(get_DocumentTitle, LPWSTR*)
    UNUSED(AddHostObjectToScript, LPCWSTR, VARIANT*)
    UNUSED(RemoveHostObjectFromScript, LPCWSTR)
    UNUSED(OpenDevToolsWindow)
    UNUSED(add_ContainsFullScreenElementChanged, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_ContainsFullScreenElementChanged, EventRegistrationToken)
    UNUSED(get_ContainsFullScreenElement, BOOL*)
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(wv::ICoreWebView2WebResourceRequestedEventHandler* h,
                                                       EventRegistrationToken*) override {
        request.hook(h);
        return S_OK;
    }
    UNUSED(remove_WebResourceRequested, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        // WebView2 raises the request event just for addresses that match a filter, so the handler
        // is of no use without this call. The fake does not match anything itself: tests raise the
        // event directly and check the filter apart from it.
        filters.emplace_back(uri, context);
        return S_OK;
    }
};

struct FakeController : Fake<wv::ICoreWebView2Controller> {
    FakeView view;
    // These lists keep each call and not just the last value, so a test can tell one call from
    // several and see their order.
    std::vector<RECT> bounds;
    std::vector<BOOL> visible;
    int focused = 0;
    int closed = 0;
    int moves = 0;
    UNUSED(get_IsVisible, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        visible.push_back(value);
        return S_OK;
    }
    UNUSED(get_Bounds, RECT*)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
        bounds.push_back(value);
        return S_OK;
    }
    UNUSED(get_ZoomFactor, double*)
    UNUSED(put_ZoomFactor, double)
    UNUSED(add_ZoomFactorChanged, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_ZoomFactorChanged, EventRegistrationToken)
    UNUSED(SetBoundsAndZoomFactor, RECT, double)
    HRESULT STDMETHODCALLTYPE MoveFocus(wv::COREWEBVIEW2_MOVE_FOCUS_REASON) override {
        // The reason for the focus move is ignored; tests count the calls.
        ++focused;
        return S_OK;
    }
    UNUSED(add_MoveFocusRequested, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_MoveFocusRequested, EventRegistrationToken)
    UNUSED(add_GotFocus, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_GotFocus, EventRegistrationToken)
    UNUSED(add_LostFocus, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_LostFocus, EventRegistrationToken)
    UNUSED(add_AcceleratorKeyPressed, IUnknown*, EventRegistrationToken*)
    UNUSED(remove_AcceleratorKeyPressed, EventRegistrationToken)
    UNUSED(get_ParentWindow, HWND*)
    UNUSED(put_ParentWindow, HWND)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        ++moves;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        // Closing is just counted. The view and its handlers stay usable, so a test can check what
        // the adaptor does with an event that arrives after the close.
        ++closed;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv::ICoreWebView2** out) override {
        // The view is a member of the controller, so its address stays valid for as long as the
        // runtime fake exists, whatever the adaptor releases.
        view.AddRef();
        *out = &view;
        return S_OK;
    }
};

// Holds what CreateWebResourceResponse was given, with the body already read out of its stream, so
// tests can compare it after the adaptor has dropped the stream.
struct FakeResponse : Fake<wv::ICoreWebView2WebResourceResponse> {
    std::string body;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
};

struct FakeEnvironment : Fake<wv::ICoreWebView2Environment> {
    FakeController controller;
    HWND parent = nullptr;
    // Set between the adaptor's request for a controller and give_controller, and null at other
    // times. It owns one reference.
    wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* waiting = nullptr;
    // Held by pointer, because the adaptor and the request's arguments keep raw addresses of the
    // responses. Those stay valid when the vector grows.
    std::vector<std::unique_ptr<FakeResponse>> responses;

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND p, wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
        parent = p;
        // Kept for give_controller. The adaptor's request returns first and its result comes
        // later, so a test can act in between, for instance by letting the view go.
        h->AddRef();
        waiting = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                        LPCWSTR headers,
                                                        wv::ICoreWebView2WebResourceResponse** out) override {
        auto response = std::make_unique<FakeResponse>();
        char buffer[4096];
        ULONG read = 0;
        // Reads up to 4096 bytes at a time until a read fails or brings nothing. A body of 100011
        // bytes takes 24 full reads (98304 bytes), one of 1707 and a last one of 0. Reading starts
        // at the stream's current position, so a stream that was not rewound would give a short
        // body.
        while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0)
            response->body.append(buffer, read);
        response->status = status;
        // A wide string is built from the reason here and from the headers next, so neither
        // pointer may be null.
        response->reason = reason;
        response->headers = headers;
        // Brings the count to 2: one reference for the list of responses and one for the caller.
        response->AddRef();
        *out = response.get();
        // Moving the unique_ptr into the list does not move the response, so the pointer just
        // handed out stays good.
        responses.push_back(std::move(response));
        return S_OK;
    }
    void give_controller(HRESULT error) {
        // Needs a request that is waiting, so the environment has to be given first. The field is
        // cleared before the call, so a new request made from inside the handler is not lost.
        auto* handler = std::exchange(waiting, nullptr);
        // A failure comes with a null controller, so the adaptor has to look at the error before
        // it uses the pointer.
        handler->Invoke(error, SUCCEEDED(error) ? &controller : nullptr);
        handler->Release();
    }
};

// What the loader entry point of the test hands out.
struct FakeRuntime {
    // The environment contains the controller, which contains the view, which contains the
    // settings. One FakeRuntime therefore keeps all of them alive, and a second one starts with
    // fresh counts and lists.
    FakeEnvironment environment;
    // A failure code here makes the entry point itself fail. It is looked at before fail_at_once,
    // so it has to be put back to S_OK to try the other case.
    HRESULT refusal = S_OK;
    // With a refusal set, also calls the handler before the entry point returns. The adaptor then
    // hears of one failure twice and has to report it once.
    bool call_back_when_refusing = false;
    HRESULT fail_at_once = S_OK; // a failure given to the handler before returning success
    // Empty when the adaptor passed a null pointer, which keeps that apart from an empty string.
    std::optional<std::wstring> browser_folder;
    std::optional<std::wstring> profile_folder;
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* waiting = nullptr;

    void give_environment(HRESULT error) {
        // Works as give_controller does: it needs a waiting handler, clears the field first and
        // releases the reference after the call. On success the adaptor asks for its controller
        // from inside this call.
        auto* handler = std::exchange(waiting, nullptr);
        handler->Invoke(error, SUCCEEDED(error) ? &environment : nullptr);
        handler->Release();
    }
};
// The loader entry point is a plain function that carries no context, so it finds the current fake
// here. It has to point at a live FakeRuntime before a view is started.
FakeRuntime* runtime = nullptr;

// Takes the place of the loader's function and has three outcomes: it fails, it succeeds but has
// already given the handler a failure, or it keeps the handler for give_environment.
HRESULT STDAPICALLTYPE fake_create_environment(LPCWSTR browser, LPCWSTR profile, IUnknown*,
                                               wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
    runtime->browser_folder = browser != nullptr ? std::optional<std::wstring>(browser) : std::nullopt;
    runtime->profile_folder = profile != nullptr ? std::optional<std::wstring>(profile) : std::nullopt;
    if (FAILED(runtime->refusal)) {
        // The handler is used during this call and not kept, so no reference is taken.
        if (runtime->call_back_when_refusing) h->Invoke(runtime->refusal, nullptr);
        return runtime->refusal;
    }
    if (FAILED(runtime->fail_at_once)) {
        // The handler runs before the entry point returns, and the S_OK that follows says nothing
        // of the failure. The adaptor has to remember what the handler was told.
        h->Invoke(runtime->fail_at_once, nullptr);
        return S_OK;
    }
    // From here the handler belongs to the fake as well, and stays alive even if the view is let
    // go before the environment arrives.
    h->AddRef();
    runtime->waiting = h;
    return S_OK;
}

// Everything the view reported, in order.
struct Reports {
    // Holds "up" for success or the error text. Its length shows how often the outcome was
    // reported.
    std::vector<std::string> created;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<WebNavigation> navigations;
    std::vector<WebNewWindow> new_windows;
    std::vector<bool> completed;
    std::vector<std::string> requests;
    std::vector<WebProcessFailure> failures;
    // Read when a navigation event arrives, so a test can change the verdict between two events.
    bool allow_navigation = true;
    WebResource resource;
    // Chooses whether a request is answered inside the event or its answer is put into `later`,
    // for the test to call or drop.
    bool answer_later = false;
    WebResourceAnswer later;

    // The callbacks point back at this object, so it must stay where it is and outlive the view.
    // As a member of the fixture it outlives the views that are locals of a test body.
    WebViewEvents events() {
        WebViewEvents events;
        events.created = [this](std::expected<void, std::string> outcome) {
            created.push_back(outcome ? "up" : outcome.error());
        };
        events.message_received = [this](std::string source, std::string json) {
            messages.emplace_back(std::move(source), std::move(json));
        };
        events.navigation_starting = [this](const WebNavigation& navigation) {
            navigations.push_back(navigation);
            // The return value is the window's decision: false makes the adaptor cancel the
            // navigation.
            return allow_navigation;
        };
        events.new_window_requested = [this](const WebNewWindow& request) { new_windows.push_back(request); };
        events.navigation_completed = [this](bool success) { completed.push_back(success); };
        events.resource_requested = [this](std::string_view address, WebResourceAnswer answer) {
            requests.emplace_back(address);
            if (answer_later)
                later = std::move(answer);
            else
                answer(resource);
        };
        events.process_failed = [this](WebProcessFailure failure) { failures.push_back(failure); };
        return events;
    }
};

// Gives each test a runtime and an empty record of its own. A test starts a view, gives it the
// environment and then the controller, raises events through the hooked handlers, and checks what
// was recorded on both sides.
class webview2_adaptor : public ::testing::Test {
protected:
    void SetUp() override { runtime = &m_runtime; }
    void TearDown() override { runtime = nullptr; }

    std::unique_ptr<WebView> start(WebView2Start how = {}) {
        // Set here whatever the caller passed, so that no test reaches a real loader.
        how.loader_entry = fake_create_environment;
        auto view = start_webview2(m_parent, win32_page_origin, m_reports.events(), how);
        // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a
        // value. A failed start therefore goes on and returns null.
        EXPECT_TRUE(view) << (view ? "" : view.error());
        return view ? std::move(*view) : nullptr;
    }

    // Brings the view up: environment, then controller.
    std::unique_ptr<WebView> start_up() {
        auto view = start();
        // The order is fixed: the adaptor asks for the controller when it gets the environment, so
        // before this call no controller handler is waiting.
        m_runtime.give_environment(S_OK);
        m_runtime.environment.give_controller(S_OK);
        return view;
    }

    FakeView& fake_view() { return m_runtime.environment.controller.view; }

    FakeRuntime m_runtime;
    Reports m_reports;
    // A made-up handle that no window stands behind. A test that needs the parent's size puts a
    // real window here before it starts the view.
    HWND m_parent = reinterpret_cast<HWND>(0x1234);
};

TEST_F(webview2_adaptor,
       calls_made_before_the_view_is_up_are_made_once_it_is_and_the_page_loads_after_its_scripts) {
    // An empty browser folder has to reach the loader as a null pointer, by which WebView2 looks
    // for the installed runtime. The profile folder is passed on as it is.
    auto view = start({.browser_folder = L"", .user_data_folder = L"C:\\profile"});
    EXPECT_FALSE(m_runtime.browser_folder);
    EXPECT_EQ(m_runtime.profile_folder, L"C:\\profile");
    // Nothing exists yet to take this call or those after it, so the adaptor has to hold them back
    // until the controller arrives.
    view->set_bounds(RECT{0, 0, 1100, 700});
    view->set_visible(false);
    view->focus();
    view->add_document_script("window.first = 1;");
    // The three bytes are the UTF-8 form of U+65E5; the script has to reach the runtime as that
    // one UTF-16 character.
    view->add_document_script("window.second = '\xe6\x97\xa5';");
    view->navigate(win32_page_origin);
    view->post_json(R"({"id":1,"answer":"x"})"); // no page yet: dropped

    m_runtime.give_environment(S_OK);
    EXPECT_EQ(m_runtime.environment.parent, m_parent);
    // Having the environment is not enough: the view counts as created once the controller is
    // there too.
    EXPECT_TRUE(m_reports.created.empty());
    m_runtime.environment.give_controller(S_OK);

    EXPECT_EQ(m_reports.created, std::vector<std::string>{"up"});
    const FakeController& controller = m_runtime.environment.controller;
    // One call, with the bounds asked for earlier; the view is not first sized to its parent and
    // then moved.
    ASSERT_EQ(controller.bounds.size(), 1u);
    EXPECT_EQ(controller.bounds[0].right, 1100);
    EXPECT_EQ(controller.bounds[0].bottom, 700);
    EXPECT_EQ(controller.visible, std::vector<BOOL>{FALSE});
    EXPECT_EQ(controller.focused, 1);
    // The whole map is compared, so a setting that is missing and one that is made in addition
    // both fail the test.
    EXPECT_EQ(fake_view().settings.set, (std::map<std::string, BOOL>{{"web messages", TRUE},
                                                                     {"dev tools", FALSE},
                                                                     {"zoom", FALSE},
                                                                     {"status bar", FALSE},
                                                                     {"host objects", FALSE},
                                                                     {"context menus", FALSE},
                                                                     {"browser keys", FALSE}}));
    // One filter covers the whole origin and all kinds of resource, so scripts, styles and images
    // are asked of the window as well as the page itself.
    ASSERT_EQ(fake_view().filters.size(), 1u);
    EXPECT_EQ(fake_view().filters[0].first, L"https://kavri.example/*");
    EXPECT_EQ(fake_view().filters[0].second, wv::COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EXPECT_EQ(fake_view().scripts, (std::vector<std::wstring>{L"window.first = 1;", L"window.second = '\u65e5';"}));
    EXPECT_TRUE(fake_view().posted.empty());
    // The first document must get the scripts, so the page waits for them.
    EXPECT_TRUE(fake_view().navigations.empty());
    // Confirms both scripts. The list checked next has one entry, so the page is loaded once and
    // not once for each script.
    fake_view().confirm_scripts();
    EXPECT_EQ(fake_view().navigations, std::vector<std::wstring>{L"https://kavri.example/"});

    // Once up, calls go straight through.
    view->set_visible(true);
    // In a raw string the escape stays six plain characters, so the check below shows that the
    // adaptor passes JSON on without decoding it. The list has this message alone, which also
    // shows that the one posted before start-up was dropped and not queued.
    view->post_json(R"({"id":2,"answer":"\u65e5"})");
    EXPECT_EQ(controller.visible, (std::vector<BOOL>{FALSE, TRUE}));
    EXPECT_EQ(fake_view().posted, std::vector<std::wstring>{LR"({"id":2,"answer":"\u65e5"})"});
}

TEST_F(webview2_adaptor, without_bounds_the_view_fills_its_parent) {
    // A popup without a border has a client area as large as the window, so the expected bounds
    // are exactly 640 by 480. STATIC is a system class and needs no registration.
    m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
    auto view = start_up();
    const auto& bounds = m_runtime.environment.controller.bounds;
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds[0].right - bounds[0].left, 640);
    EXPECT_EQ(bounds[0].bottom - bounds[0].top, 480);
    // The view is let go while its parent still exists; the window is destroyed afterwards.
    view.reset();
    DestroyWindow(m_parent);
}

// The getters make a new string at each call, so one object can serve several events with its
// fields changed in between.
struct FakeMessageArgs : Fake<wv::ICoreWebView2WebMessageReceivedEventArgs> {
    std::wstring source, json;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        *out = co_text(source);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
        *out = co_text(json);
        return S_OK;
    }
};

TEST_F(webview2_adaptor, messages_reach_the_window_as_utf8_with_the_document_they_came_from) {
    auto view = start_up();
    FakeMessageArgs args;
    args.source = L"https://kavri.example/";
    // The last character lies outside the 16-bit range: it is two UTF-16 units here and has to
    // become the single four-byte sequence f0 9f 98 80. Converting the two units one by one would
    // give something else.
    args.json = L"{\"id\":7,\"message\":\"\u30b9\u30cb\u30da\u30c3\u30c8 \U0001F600\"}";
    fake_view().message.handler->Invoke(&fake_view(), &args);
    // A document of another origin is still reported. The adaptor passes the source along and
    // leaves the decision to the window.
    args.source = L"https://elsewhere.example/page";
    args.json = L"\"x\"";
    fake_view().message.handler->Invoke(&fake_view(), &args);
    ASSERT_EQ(m_reports.messages.size(), 2u);
    EXPECT_EQ(m_reports.messages[0].first, "https://kavri.example/");
    EXPECT_EQ(
        m_reports.messages[0].second,
        "{\"id\":7,\"message\":\"\xe3\x82\xb9\xe3\x83\x8b\xe3\x83\x9a\xe3\x83\x83\xe3\x83\x88 \xf0\x9f\x98\x80\"}");
    EXPECT_EQ(m_reports.messages[1].first, "https://elsewhere.example/page");
}

struct FakeNavigationArgs : Fake<wv::ICoreWebView2NavigationStartingEventArgs> {
    std::wstring uri;
    BOOL user = FALSE, redirected = FALSE;
    // A list and not a flag, so that a navigation that was left alone can be told from one for
    // which FALSE was written.
    std::vector<BOOL> cancelled;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = co_text(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        *out = user;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override {
        *out = redirected;
        return S_OK;
    }
    UNUSED(get_RequestHeaders, IUnknown**)
    UNUSED(get_Cancel, BOOL*)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancelled.push_back(value);
        return S_OK;
    }
};

struct FakeNewWindowArgs : Fake<wv::ICoreWebView2NewWindowRequestedEventArgs> {
    std::wstring uri;
    BOOL user = FALSE;
    // As with `cancelled`, an empty list means that the adaptor never answered the request.
    std::vector<BOOL> handled;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = co_text(uri);
        return S_OK;
    }
    UNUSED(put_NewWindow, wv::ICoreWebView2*)
    UNUSED(get_NewWindow, wv::ICoreWebView2**)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled.push_back(value);
        return S_OK;
    }
    UNUSED(get_Handled, BOOL*)
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        *out = user;
        return S_OK;
    }
};

TEST_F(webview2_adaptor, the_window_decides_navigations_and_no_new_window_ever_opens) {
    auto view = start_up();
    FakeNavigationArgs navigation;
    // The query and the %20 have to arrive unchanged, since the window decides by the address as
    // the runtime gave it.
    navigation.uri = L"https://example.com/a?b=1&c=%20";
    navigation.user = TRUE;
    m_reports.allow_navigation = false;
    fake_view().navigation.handler->Invoke(&fake_view(), &navigation);
    // The same arguments object is used again, so its `cancelled` list gathers the answers to both
    // navigations.
    navigation.uri = L"https://kavri.example/";
    navigation.user = FALSE;
    navigation.redirected = TRUE;
    m_reports.allow_navigation = true;
    fake_view().navigation.handler->Invoke(&fake_view(), &navigation);
    EXPECT_EQ(navigation.cancelled, std::vector<BOOL>{TRUE}); // only the refused one
    ASSERT_EQ(m_reports.navigations.size(), 2u);
    EXPECT_EQ(m_reports.navigations[0].address, "https://example.com/a?b=1&c=%20");
    EXPECT_TRUE(m_reports.navigations[0].user_initiated);
    EXPECT_FALSE(m_reports.navigations[0].redirected);
    EXPECT_TRUE(m_reports.navigations[1].redirected);

    FakeNewWindowArgs window;
    // An address that is no web page is reported the same way, for the window to decide what
    // becomes of it.
    window.uri = L"mailto:someone@example.com";
    window.user = TRUE;
    fake_view().new_window.handler->Invoke(&fake_view(), &window);
    // Saying that the request is handled, without supplying a view, is what keeps WebView2 from
    // opening a window of its own.
    EXPECT_EQ(window.handled, std::vector<BOOL>{TRUE});
    ASSERT_EQ(m_reports.new_windows.size(), 1u);
    EXPECT_EQ(m_reports.new_windows[0].address, "mailto:someone@example.com");
    EXPECT_TRUE(m_reports.new_windows[0].user_initiated);

    BOOL success = TRUE;
    // A class inside a function cannot use that function's local variables, so it gets a pointer
    // to `success`. Changing the variable then changes the answer for the second event.
    struct Completed : Fake<wv::ICoreWebView2NavigationCompletedEventArgs> {
        BOOL* success;
        HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
            *out = *success;
            return S_OK;
        }
    } completed;
    completed.success = &success;
    fake_view().completed.handler->Invoke(&fake_view(), &completed);
    success = FALSE;
    fake_view().completed.handler->Invoke(&fake_view(), &completed);
    EXPECT_EQ(m_reports.completed, (std::vector<bool>{true, false}));
}

struct FakeRequest : Fake<wv::ICoreWebView2WebResourceRequest> {
    std::wstring uri;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = co_text(uri);
        return S_OK;
    }
};

struct FakeRequestArgs : Fake<wv::ICoreWebView2WebResourceRequestedEventArgs> {
    // Part of the arguments, so its count can be checked after the event: the adaptor has to give
    // back the reference it gets from get_Request.
    FakeRequest request;
    // Null until the adaptor answers, which is how the tests tell an unanswered request from an
    // answered one.
    wv::ICoreWebView2WebResourceResponse* response = nullptr;
    HRESULT STDMETHODCALLTYPE get_Request(wv::ICoreWebView2WebResourceRequest** out) override {
        request.AddRef();
        *out = &request;
        return S_OK;
    }
    UNUSED(get_Response, wv::ICoreWebView2WebResourceResponse**)
    HRESULT STDMETHODCALLTYPE put_Response(wv::ICoreWebView2WebResourceResponse* value) override {
        value->AddRef(); // kept until the test ends, as the runtime keeps it until it is sent
        response = value;
        return S_OK;
    }
    struct Deferral : Fake<wv::ICoreWebView2Deferral> {
        int completed = 0;
        // Noted at the moment of completion, because the order cannot be seen afterwards: WebView2
        // sends whatever response is set when the deferral completes.
        bool answered_first = false;
        FakeRequestArgs* owner = nullptr;
        HRESULT STDMETHODCALLTYPE Complete() override {
            ++completed;
            answered_first = owner->response != nullptr;
            return S_OK;
        }
    } deferral;
    int deferrals = 0;
    HRESULT STDMETHODCALLTYPE GetDeferral(wv::ICoreWebView2Deferral** out) override {
        ++deferrals;
        // Complete looks at the response through this pointer, so a deferral is usable once it has
        // been handed out here.
        deferral.owner = this;
        deferral.AddRef();
        *out = &deferral;
        return S_OK;
    }
};

// An answer that comes after the handler has returned (an icon made
// elsewhere): the runtime is told to wait, then gets the answer, and then
// the deferral is completed, once.
TEST_F(webview2_adaptor, a_request_answered_later_is_deferred_until_its_answer) {
    auto view = start_up();
    m_reports.answer_later = true;
    FakeRequestArgs args;
    args.request.uri = L"https://kavri.example/icon/0123456789abcdef.png";
    // When this returns the event handler is done and nobody has answered yet, so the deferral
    // must have been taken during the call.
    fake_view().request.handler->Invoke(&fake_view(), &args);
    EXPECT_EQ(args.deferrals, 1);
    EXPECT_EQ(args.response, nullptr);
    EXPECT_EQ(args.deferral.completed, 0);
    ASSERT_TRUE(m_reports.later);

    m_reports.resource = {.status = 200, .reason = "OK", .headers = {{"Content-Type", "image/png"}}, .body = "png"};
    // The answer is called from outside the event, so the adaptor must have kept the arguments and
    // the environment that it needs to build the response.
    m_reports.later(m_reports.resource);
    ASSERT_NE(args.response, nullptr);
    EXPECT_EQ(m_runtime.environment.responses.back()->body, "png");
    EXPECT_EQ(args.deferral.completed, 1);
    EXPECT_TRUE(args.deferral.answered_first) << "completed before the answer was given";
    m_reports.later(m_reports.resource); // a second answer changes nothing
    EXPECT_EQ(args.deferral.completed, 1);
    EXPECT_EQ(m_runtime.environment.responses.size(), 1u);
    // The stored answer may still hold what it needed, so it is dropped before the references are
    // counted.
    m_reports.later = nullptr;
    EXPECT_EQ(args.deferral.references, 1u) << "the adaptor keeps no deferral once done";
    EXPECT_EQ(args.references, 1u) << "the adaptor keeps no arguments once done";
}

// An answer that never comes (its work dropped) still lets the runtime go.
TEST_F(webview2_adaptor, a_request_whose_answer_is_dropped_is_completed_without_one) {
    auto view = start_up();
    m_reports.answer_later = true;
    FakeRequestArgs args;
    args.request.uri = L"https://kavri.example/icon/0123456789abcdef.png";
    fake_view().request.handler->Invoke(&fake_view(), &args);
    EXPECT_EQ(args.deferral.completed, 0);
    // Destroys the answer without calling it. This alone has to complete the deferral, or the
    // runtime would wait for ever with the request open.
    m_reports.later = nullptr;
    EXPECT_EQ(args.deferral.completed, 1);
    EXPECT_EQ(args.response, nullptr);
}

TEST_F(webview2_adaptor, requests_are_answered_with_the_windows_status_headers_and_bytes) {
    auto view = start_up();
    m_reports.resource.status = 200;
    m_reports.resource.reason = "OK";
    m_reports.resource.headers = {{"Content-Type", "image/png"}, {"Content-Security-Policy", "default-src 'none'"}};
    // The explicit length of 11 keeps the three zero bytes after the eight-byte signature; a plain
    // literal would stop at the first. They show that the body is passed on by its length, and the
    // 100000 bytes after them that it survives several reads.
    m_reports.resource.body = std::string("\x89PNG\r\n\x1a\n\0\0\0", 11) + std::string(100000, 'x');
    FakeRequestArgs args;
    args.request.uri = L"https://kavri.example/favicon.png";
    fake_view().request.handler->Invoke(&fake_view(), &args);

    EXPECT_EQ(m_reports.requests, std::vector<std::string>{"https://kavri.example/favicon.png"});
    ASSERT_EQ(m_runtime.environment.responses.size(), 1u);
    const FakeResponse& response = *m_runtime.environment.responses[0];
    EXPECT_EQ(args.response, &response);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, L"OK");
    // Headers are joined in the order given, with a line break between two of them and none after
    // the last.
    EXPECT_EQ(response.headers, L"Content-Type: image/png\r\nContent-Security-Policy: default-src 'none'");
    EXPECT_EQ(response.body, m_reports.resource.body);
    // The runtime holds the response, the adaptor none of it.
    EXPECT_EQ(response.references, 2u);
    EXPECT_EQ(args.request.references, 1u);
    EXPECT_EQ(args.deferrals, 0) << "an answer given at once needs no deferral";
}

TEST_F(webview2_adaptor, process_failures_are_reported_by_what_they_mean_for_the_page) {
    auto view = start_up();
    struct Args : Fake<wv::ICoreWebView2ProcessFailedEventArgs> {
        int kind = 0;
        HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(wv::COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
            *out = static_cast<wv::COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
            return S_OK;
        }
    } args;
    // 0, 1 and 2 each have a meaning of their own for the page. 3 and 6 stand for the remaining
    // kinds, which have to be reported as `other` and not left out.
    for (int kind : {0, 1, 2, 3, 6}) {
        args.kind = kind;
        fake_view().failure.handler->Invoke(&fake_view(), &args);
    }
    EXPECT_EQ(m_reports.failures,
              (std::vector<WebProcessFailure>{WebProcessFailure::browser_exited, WebProcessFailure::page_exited,
                                              WebProcessFailure::page_unresponsive, WebProcessFailure::other,
                                              WebProcessFailure::other}));
}

TEST_F(webview2_adaptor, failures_on_the_way_up_are_reported_once_with_the_systems_text) {
    {
        // The block ends the life of this view before the next one starts. The record is shared by
        // the whole test, so the expected counts below add up.
        auto view = start();
        m_runtime.give_environment(E_ACCESSDENIED);
        EXPECT_EQ(m_reports.created.size(), 1u);
        EXPECT_NE(m_reports.created.back().find("the WebView2 environment cannot be created"), std::string::npos);
        // The code is part of the message in hexadecimal: E_ACCESSDENIED is 0x80070005.
        EXPECT_NE(m_reports.created.back().find("(0x80070005)"), std::string::npos) << m_reports.created.back();
    }
    {
        auto view = start();
        m_runtime.give_environment(S_OK);
        // The environment worked this time, so the message has to name the view as the step that
        // failed.
        m_runtime.environment.give_controller(E_OUTOFMEMORY);
        EXPECT_EQ(m_reports.created.size(), 2u);
        EXPECT_NE(m_reports.created.back().find("the WebView2 view cannot be created"), std::string::npos);
        EXPECT_NE(m_reports.created.back().find("(0x8007000E)"), std::string::npos) << m_reports.created.back();
    }
    // A refusal comes back from the start itself, even from a loader that
    // also calls the handler.
    m_runtime.refusal = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    m_runtime.call_back_when_refusing = true;
    // Calls start_webview2 directly, because the fixture's start() counts a failed start as a test
    // failure.
    const auto refused = start_webview2(
        m_parent, win32_page_origin, m_reports.events(),
        WebView2Start{.loader_entry = fake_create_environment, .browser_folder = {}, .user_data_folder = {}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("(0x80070002)"), std::string::npos) << refused.error();
    // Still the two from the blocks above: the failure came back as the return value, so the
    // handler's call must not report it again through `created`.
    EXPECT_EQ(m_reports.created.size(), 2u);
    // Cleared because a refusal is looked at first and would hide the next case.
    m_runtime.refusal = S_OK;
    m_runtime.fail_at_once = E_ACCESSDENIED;
    const auto failed = start_webview2(
        m_parent, win32_page_origin, m_reports.events(),
        WebView2Start{.loader_entry = fake_create_environment, .browser_folder = {}, .user_data_folder = {}});
    // The entry point returned S_OK here, so the start can fail just because the handler had been
    // told of the error before.
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("(0x80070005)"), std::string::npos) << failed.error();
    EXPECT_EQ(m_reports.created.size(), 2u);
}

// A runtime older than the third settings interface still gets every other
// setting, and the view comes up; the window's moves reach the controller
// once it is there.
TEST_F(webview2_adaptor, an_older_runtime_gets_the_other_settings_and_moves_reach_the_controller) {
    // Set before the view comes up, since the settings are made while the controller is being
    // handed over.
    fake_view().settings.newer = false;
    auto view = start();
    view->parent_moved(); // before the view is up: nothing to tell
    ::testing::internal::CaptureStderr();
    // The warning is written while the view comes up, so the error output is captured around these
    // two calls alone.
    m_runtime.give_environment(S_OK);
    m_runtime.environment.give_controller(S_OK);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("too old to turn off the browser's own keys"), std::string::npos) << logged;
    EXPECT_EQ(m_reports.created, std::vector<std::string>{"up"});
    // Looked up with count, since the entry should be absent and `at` would throw.
    EXPECT_EQ(fake_view().settings.set.count("browser keys"), 0u);
    EXPECT_EQ(fake_view().settings.set.at("context menus"), FALSE);
    EXPECT_EQ(fake_view().settings.set.at("dev tools"), FALSE);
    // The move made before start-up is not made up for later, unlike bounds or visibility: it only
    // tells that the window has moved.
    EXPECT_EQ(m_runtime.environment.controller.moves, 0);
    view->parent_moved();
    view->parent_moved();
    EXPECT_EQ(m_runtime.environment.controller.moves, 2);
}

TEST_F(webview2_adaptor, a_view_let_go_closes_its_controller_and_hears_nothing_more) {
    // Let go before the controller arrives: it is closed when it does.
    auto early = start();
    m_runtime.give_environment(S_OK);
    // The controller has been asked for but not given. Its handler lives on through the reference
    // in `waiting`, so the next call reaches an adaptor whose view is gone.
    early.reset();
    m_runtime.environment.give_controller(S_OK);
    // Nobody is left to use the new controller, so the adaptor has to close it itself; otherwise
    // the browser view would stay open without an owner.
    EXPECT_EQ(m_runtime.environment.controller.closed, 1);
    EXPECT_TRUE(m_reports.created.empty());

    // Let go once up: closed, every reference given back, and events that
    // still arrive reach nobody.
    FakeRuntime second;
    runtime = &second;
    auto view = start();
    second.give_environment(S_OK);
    second.environment.give_controller(S_OK);
    // Stays valid after the view is reset, since the page belongs to `second` and not to the
    // adaptor.
    FakeView& page = second.environment.controller.view;
    view.reset();
    EXPECT_EQ(second.environment.controller.closed, 1);
    // One is the test's own reference, so here and in the next three checks the adaptor must hold
    // nothing more.
    EXPECT_EQ(second.environment.controller.references, 1u);
    EXPECT_EQ(second.environment.references, 1u);
    EXPECT_EQ(page.references, 1u);
    EXPECT_EQ(page.settings.references, 1u);
    FakeMessageArgs args;
    args.source = L"https://kavri.example/";
    args.json = L"1";
    // The fake still holds the handler, so the call itself is valid. It has to find that the view
    // is gone and return without reporting the message.
    page.message.handler->Invoke(&page, &args);
    EXPECT_TRUE(m_reports.messages.empty());
    page.confirm_scripts();
    EXPECT_TRUE(page.navigations.empty());
    // `second` ends with this test body, so the global is pointed back at the fixture's runtime
    // before that.
    runtime = &m_runtime;
}

} // namespace
} // namespace kavri::platform
