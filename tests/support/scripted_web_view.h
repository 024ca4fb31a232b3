// A web view that draws nothing and does what the test says: it records
// what the launcher window asks of it, and the test plays the page's part
// through the events the window gave it. WebView2 itself does not run under
// wine.
#pragma once

#include "platform/win32/web_view_engine_win32.h"

#include <windows.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::test {

struct ScriptedViews;

struct ScriptedWebView final : platform::WebView {
    ScriptedViews* owner = nullptr;
    HWND parent = nullptr;
    std::string served_origin;
    platform::WebViewEvents events;
    std::vector<std::string> navigations;
    std::vector<std::string> scripts;
    std::vector<std::string> posted;
    std::optional<RECT> bounds;
    std::optional<bool> visible;
    int focus_calls = 0;
    int moves = 0;

    ScriptedWebView() = default;
    ScriptedWebView(const ScriptedWebView&) = delete;
    ScriptedWebView& operator=(const ScriptedWebView&) = delete;
    ~ScriptedWebView() override;

    void set_bounds(RECT b) override { bounds = b; }
    void set_visible(bool v) override { visible = v; }
    void parent_moved() override { ++moves; }
    void focus() override { ++focus_calls; }
    void navigate(std::string_view address) override { navigations.emplace_back(address); }
    void add_document_script(std::string_view script) override { scripts.emplace_back(script); }
    void post_json(std::string_view json) override { posted.emplace_back(json); }
};

/// The factory's side: how views come up, and every view made so far
/// (nullptr once the window has let go of it).
struct ScriptedViews {
    /// Set: the factory fails at once with this text, as a missing runtime does.
    std::optional<std::string> refuse;
    /// What the view reports once it has come up, from a later turn of the loop.
    std::expected<void, std::string> comes_up = {};
    std::vector<ScriptedWebView*> made;

    ScriptedWebView& current() { return *made.back(); }
    int alive() const {
        return static_cast<int>(std::count_if(made.begin(), made.end(), [](auto* v) { return v; }));
    }
    platform::WebViewFactory factory();
};

namespace scripted_detail {
inline ScriptedWebView* coming_up = nullptr;

inline void CALLBACK report_created(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    ScriptedWebView* view = std::exchange(coming_up, nullptr);
    if (view != nullptr && view->events.created) view->events.created(view->owner->comes_up);
}
} // namespace scripted_detail

inline ScriptedWebView::~ScriptedWebView() {
    if (scripted_detail::coming_up == this) scripted_detail::coming_up = nullptr;
    std::replace(owner->made.begin(), owner->made.end(), this, static_cast<ScriptedWebView*>(nullptr));
}

inline platform::WebViewFactory ScriptedViews::factory() {
    return
        [this](HWND parent, std::string_view origin,
               platform::WebViewEvents events) -> std::expected<std::unique_ptr<platform::WebView>, std::string> {
            if (refuse) return std::unexpected(*refuse);
            auto view = std::make_unique<ScriptedWebView>();
            view->owner = this;
            view->parent = parent;
            view->served_origin = origin;
            view->events = std::move(events);
            made.push_back(view.get());
            scripted_detail::coming_up = view.get();
            SetTimer(nullptr, 0, 0, scripted_detail::report_created);
            return view;
        };
}

} // namespace kavri::test
