/*
 * Runs the window listing and activation code against real X11 windows under a live window
 * manager. A test makes windows with make_window, GTK or a started xmessage, waits until they are
 * managed, then compares what list_open_windows reports, or which window turns active after
 * activate_window. The waits are needed because the window manager takes up new windows, focus
 * changes and removals in its own time, so an immediate check would race it. The display is shared
 * with whatever else is open, so the tests look for their own windows in a listing and never count
 * the whole of it.
 */
#include "core/row_icons.h"
#include "platform/linux/row_icons_linux.h"
#include "platform/window_list.h"

#include "desktop_test_support.h"

#include "desktop_scale.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

#include <filesystem>

namespace kavri::platform {
namespace {

using namespace kavri::testing;

// Takes a new listing on each call, so two calls in a row may see different states. An empty
// result means either that the listing failed or that the id is not in it.
std::optional<OpenWindowInfo> listed(std::uint32_t id) {
    auto windows = list_open_windows();
    if (!windows) return std::nullopt;
    for (const auto& w : *windows)
        if (w.id == id) return w;
    return std::nullopt;
}

// The condition stores each try in id, so after a timeout id still holds the 0 of the last try.
// The failure is not fatal: the caller goes on with 0.
unsigned long wait_for_client(const std::string& title) {
    unsigned long id = 0;
    pump_until([&] { return (id = client_titled(title)) != 0; });
    EXPECT_NE(id, 0u) << "no window titled " << title;
    return id;
}

// Hands its argument back so that a make_window call can be wrapped in it. A timeout is recorded
// as a failure but does not stop the test.
Window wait_managed(Window w) {
    EXPECT_TRUE(pump_until([&] { return in_client_list(w); })) << "window " << w << " not managed";
    return w;
}

TEST(open_windows, titles_and_application_names_decoded_from_each_encoding) {
    Background ascii({"xmessage", "-name", "alpha", "-title", "Alpha Window", "hello"});
    Background japanese({"xmessage", "-name", "jp", "-title", "日本語のタイトル", "hello"}, {"LANG=C.UTF-8"});
    // \xE9 is é as a single Latin-1 byte, which is not valid UTF-8 on its own.
    Background latin1({"xmessage", "-name", "lat", "-title", "Caf\xE9 au lait", "hello"}, {"LANG=C"});
    // The two names differ, so the title expected below shows which of them wins.
    const Window net_name = wait_managed(make_window({"legacy name", "ネットの名前", {}, {}, "NetNamed"}));
    const Window bad_utf8 = wait_managed(make_window({"x", std::string("bad \xFF name"), {}, {}, "BadName"}));
    const Window untitled = wait_managed(make_window({"", std::nullopt, {}, {}, "Untitled"}));

    const auto alpha = wait_for_client("Alpha Window");
    const auto latin = wait_for_client("Caf\xE9 au lait");
    // The Japanese title is COMPOUND_TEXT, which XFetchName does not give:
    // find the window by its class instead.
    std::optional<OpenWindowInfo> jp;
    ASSERT_TRUE(pump_until([&] {
        // A failed listing counts as an empty one here, which makes it one more try instead of an
        // error.
        for (const auto& w : list_open_windows().value_or(std::vector<OpenWindowInfo>{}))
            if (w.title == "日本語のタイトル") jp = w;
        return jp.has_value();
    })) << "no window titled 日本語のタイトル";
    // The -name option sets only the instance part of WM_CLASS. The expected "Xmessage" is the
    // class part, so "jp" must not show up as the application name.
    EXPECT_EQ(jp->app_name, "Xmessage");

    // The icons are another test's: the window manager may give every window one.
    EXPECT_EQ(listed(alpha)->title, "Alpha Window");
    EXPECT_EQ(listed(alpha)->app_name, "Xmessage");
    // The search above used the raw byte E9, but the listing has to give the same letter as UTF-8,
    // the bytes C3 A9.
    EXPECT_EQ(listed(latin)->title, "Caf\u00e9 au lait");
    EXPECT_EQ(listed(net_name)->title, "ネットの名前");
    EXPECT_EQ(listed(net_name)->app_name, "NetNamed");
    // The byte FF cannot occur in UTF-8. It becomes one replacement character and the text on both
    // sides of it is kept.
    EXPECT_EQ(listed(bad_utf8)->title, "bad \uFFFD name");
    // A window without a title is still listed, with an empty title and its class as the
    // application name.
    EXPECT_EQ(listed(untitled)->title, "");
    EXPECT_EQ(listed(untitled)->app_name, "Untitled");
    for (Window w : {net_name, bad_utf8, untitled}) destroy_window(w);
}

TEST(open_windows, docks_desktops_skip_taskbar_and_own_windows_are_left_out) {
    const Window dock = make_window({"a dock", std::nullopt, {"_NET_WM_WINDOW_TYPE_DOCK"}, {}});
    const Window desktop = make_window({"the desktop", std::nullopt, {"_NET_WM_WINDOW_TYPE_DESKTOP"}, {}});
    const Window skip = make_window({"skip me", std::nullopt, {}, {"_NET_WM_STATE_SKIP_TASKBAR"}});
    // This window and the dialog are the counterparts: they differ from an ordinary window too,
    // but must stay in the listing.
    const Window pager_only = make_window({"skip pager", std::nullopt, {}, {"_NET_WM_STATE_SKIP_PAGER"}});
    const Window dialog = make_window({"a dialog", std::nullopt, {"_NET_WM_WINDOW_TYPE_DIALOG"}, {}});
    GtkWidget* own = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(own), "own window");
    gtk_widget_show(own);
    // The X window behind a GTK widget exists only once the widget is realized, and the next line
    // needs its id.
    gtk_widget_realize(own);
    const auto own_id = static_cast<unsigned long>(gdk_x11_window_get_xid(gtk_widget_get_window(own)));

    // The window manager does list all of them: leaving them out is ours.
    for (unsigned long w : {static_cast<unsigned long>(dock), desktop, skip, pager_only, dialog, own_id})
        wait_managed(static_cast<Window>(w));

    // One listing serves all the checks, so the present and the absent windows are judged from the
    // same moment.
    const auto windows = list_open_windows();
    ASSERT_TRUE(windows);
    auto has = [&](unsigned long id) {
        return std::ranges::any_of(*windows, [&](const OpenWindowInfo& w) { return w.id == id; });
    };
    EXPECT_FALSE(has(dock));
    EXPECT_FALSE(has(desktop));
    EXPECT_FALSE(has(skip));
    // An ordinary toplevel with no special type or state: it is left out only because it belongs
    // to this process.
    EXPECT_FALSE(has(own_id));
    EXPECT_TRUE(has(pager_only));
    EXPECT_TRUE(has(dialog));

    gtk_widget_destroy(own);
    for (Window w : {dock, desktop, skip, pager_only, dialog}) destroy_window(w);
}

// Listings are kept from the server's change events, so every change since
// the last listing must show in the next one.
TEST(open_windows, a_change_since_the_last_listing_shows_in_the_next) {
    Display* d = test_display();
    const Window w = wait_managed(make_window({"before", std::string("before"), {}, {}}));
    ASSERT_TRUE(listed(static_cast<std::uint32_t>(w)));
    EXPECT_EQ(listed(static_cast<std::uint32_t>(w))->title, "before");

    const std::string title = "後のタイトル";
    // Only _NET_WM_NAME is replaced. The older name property keeps "before", so a listing that
    // fell back to it would fail the check.
    XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // XClassHint takes pointers to non-const char, hence the mutable strings. They have to live
    // until XSetClassHint returns.
    std::string res_name = "after", res_class = "AfterClass";
    XClassHint hint{res_name.data(), res_class.data()};
    XSetClassHint(d, w, &hint);
    // XSync returns once the server has carried out the requests. The test does not run the main
    // loop before the listing that follows, so the listing itself has to take in the change.
    XSync(d, False);
    const auto changed = listed(static_cast<std::uint32_t>(w));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->title, title);
    EXPECT_EQ(changed->app_name, "AfterClass");

    // Xlib reads format 32 property data as an array of long, even where long has 64 bits. A
    // 32-bit variable here would be read past its end on such systems.
    const long dock = static_cast<long>(atom("_NET_WM_WINDOW_TYPE_DOCK"));
    XChangeProperty(d, w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    XSync(d, False);
    EXPECT_FALSE(listed(static_cast<std::uint32_t>(w))) << "now a dock";

    const Window added = wait_managed(make_window({"added later", std::nullopt, {}, {}}));
    EXPECT_TRUE(listed(static_cast<std::uint32_t>(added)));
    destroy_window(added);
    // Destruction reaches the client list only when the window manager has handled it, so the
    // listing is checked after that.
    ASSERT_TRUE(pump_until([&] { return !in_client_list(added); }));
    EXPECT_FALSE(listed(static_cast<std::uint32_t>(added)));
    destroy_window(w);
}

// The expected order is read from the window manager's own client list and not assumed from the
// order of creation. Windows of others are filtered out of both sequences.
TEST(open_windows, listed_in_the_order_the_window_manager_keeps) {
    const Window first = wait_managed(make_window({"first", std::nullopt, {}, {}}));
    const Window second = wait_managed(make_window({"second", std::nullopt, {}, {}}));
    std::vector<std::uint32_t> expected;
    for (unsigned long w : client_list())
        if (w == first || w == second) expected.push_back(static_cast<std::uint32_t>(w));
    std::vector<std::uint32_t> got;
    // Kept in a local because value() on a temporary returns a reference into it, which a
    // range-for over the call would outlive under the rules before C++23.
    const auto windows = list_open_windows().value();
    for (const auto& w : windows)
        if (w.id == first || w.id == second) got.push_back(w.id);
    EXPECT_EQ(got, expected);
    // Two empty sequences would also be equal, so the count makes sure that both windows were
    // really found.
    EXPECT_EQ(got.size(), 2u);
    destroy_window(first);
    destroy_window(second);
}

// Title and class are the same for both windows, so the name passed along cannot tell them apart
// and only the id can lead to the right one.
TEST(open_windows, activation_by_id_reaches_the_chosen_one_of_two_same_named_windows) {
    const Window one = wait_managed(make_window({"Twin", std::nullopt, {}, {}, "Twin"}));
    const Window two = wait_managed(make_window({"Twin", std::nullopt, {}, {}, "Twin"}));

    // The window manager gave the newest window the focus: go to the other
    // one and back, so that each step has to move the focus.
    for (Window w : {one, two, one, two}) {
        activate_window(static_cast<std::uint32_t>(w), "Twin");
        EXPECT_TRUE(pump_until([&] { return active_window() == w; })) << "active: " << active_window();
    }
    destroy_window(one);
    destroy_window(two);
}

// The stale id belonged to a real, managed window, so activation has nothing left to go by but the
// name.
TEST(open_windows, a_gone_id_falls_back_to_the_title_matching_the_name) {
    const Window gone = make_window({"gone", std::nullopt, {}, {}});
    wait_managed(gone);
    destroy_window(gone);
    ASSERT_TRUE(pump_until([&] { return !in_client_list(gone); }));

    // Ignoring case, "editor" ends this title, begins the next and is the whole of the third.
    const Window suffix = wait_managed(make_window({"notes - Editor", std::nullopt, {}, {}}));
    const Window prefix = wait_managed(make_window({"Editor - plan", std::nullopt, {}, {}}));
    const Window exact = wait_managed(make_window({"EDITOR", std::nullopt, {}, {}}));
    const Window other = wait_managed(make_window({"other", std::nullopt, {}, {}}));

    struct Case {
        const char* name;
        Window expected;
    };
    // "editor" fits three titles and must pick the exact one. "Editor -" fits only the start of
    // "Editor - plan", and "- editor" only the end of "notes - Editor". Each case expects another
    // window than the one before, so the focus has to move every time. The order matters: the
    // check after the loop relies on suffix being the last one activated.
    for (const Case& c :
         {Case{"editor", exact}, Case{"other", other}, Case{"Editor -", prefix}, Case{"- editor", suffix}}) {
        activate_window(static_cast<std::uint32_t>(gone), c.name);
        EXPECT_TRUE(pump_until([&] { return active_window() == c.expected; }))
            << c.name << " activated " << active_window() << ", not " << c.expected;
    }

    // No match: nothing changes.
    activate_window(static_cast<std::uint32_t>(gone), "no such window");
    activate_window(static_cast<std::uint32_t>(gone), "");
    // There is no event to wait for when nothing should happen, so a wrong activation gets a fixed
    // time to show.
    pump_for(300ms);
    EXPECT_EQ(active_window(), suffix);
    for (Window w : {suffix, prefix, exact, other}) destroy_window(w);
}

TEST(open_windows, names_full_of_quotes_and_shell_syntax_are_only_text) {
    const auto marker = std::filesystem::temp_directory_path() / "kavri-activate-marker";
    // A marker left by an earlier run would make the final check fail.
    std::filesystem::remove(marker);
    // If this text reached a shell, the $(...) or backtick part would run touch even inside double
    // quotes and create the marker file.
    const std::string name = "Tom's \"App\" $(touch " + marker.string() + ") `touch " + marker.string() +
                             "`; touch " + marker.string() + " ‘’‚‛";
    const Window gone = make_window({"gone", std::nullopt, {}, {}});
    wait_managed(gone);
    destroy_window(gone);
    const Window plain = wait_managed(make_window({"plain", std::nullopt, {}, {}}));
    const Window target = wait_managed(make_window({"x", name, {}, {}}));
    // The newest window may already have the focus. Moving it to plain first means that the later
    // check on target cannot pass without a real activation.
    activate_window(static_cast<std::uint32_t>(plain), "plain");
    ASSERT_TRUE(pump_until([&] { return active_window() == plain; }));

    activate_window(static_cast<std::uint32_t>(gone), name);
    EXPECT_TRUE(pump_until([&] { return active_window() == target; }));
    // A touch would run in a process of its own, so it gets time to finish before its absence
    // counts.
    pump_for(200ms);
    EXPECT_FALSE(std::filesystem::exists(marker));
    destroy_window(plain);
    destroy_window(target);
}

// A window's icon is the size that suits the rows' scale, picked again when
// the scale changes while the window stays open.
TEST(open_windows, after_a_change_of_scale_a_windows_icon_is_the_size_for_the_new_one) {
    if (std::getenv("GDK_SCALE") != nullptr) GTEST_SKIP() << "GDK_SCALE fixes the scale for the whole run";
    Display* d = test_display();
    // _NET_WM_ICON holds width, height and then width times height ARGB values, image after image:
    // 2 + 400 + 2 + 1600 = 2004 values here. The two images differ in colour as well as in size.
    std::vector<unsigned long> icon{20, 20};
    icon.insert(icon.end(), 20 * 20, 0xff0000ff);
    icon.insert(icon.end(), {40, 40});
    icon.insert(icon.end(), 40 * 40, 0xffffff00);
    const Window w = make_window({"rescaled icon", std::nullopt, {}, {}, "ScaleTest"});
    const std::vector<long> items(icon.begin(), icon.end());
    XChangeProperty(d, w, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    XFlush(d);
    // Registers the picked pixels in the test itself and compares paths, which works because equal
    // pixels get equal paths.
    const auto path_at = [&](int side) {
        return register_row_icon({.name = {}, .pixels = *pick_net_wm_icon(icon, side)});
    };
    ASSERT_TRUE(pump_until([&] {
        const auto row = listed(static_cast<std::uint32_t>(w));
        return row && row->icon == path_at(20);
    })) << "the 20 px image at scale 1";

    ScaleSettings settings(d);
    settings.set_scale(2);
    // The outcome is kept in a variable and asserted only after the scale is back at 1. An ASSERT
    // at this point would leave the test before that, and the row has to be taken while the scale
    // is still 2.
    const bool rescaled = pump_until([] { return row_icon_scale() == 2; }, 10s);
    const auto row = rescaled ? listed(static_cast<std::uint32_t>(w)) : std::nullopt;
    settings.set_scale(1);
    EXPECT_TRUE(pump_until([] { return row_icon_scale() == 1; }, 10s)) << "the scale did not come back";
    ASSERT_TRUE(rescaled) << "the scale did not change";
    ASSERT_TRUE(row);
    EXPECT_EQ(row->icon, path_at(40)) << "the 40 px image at scale 2";
    XDestroyWindow(d, w);
}

// Two windows with the same pixels of their own share one icon path, the
// pixels of the size nearest above the row's; another picture gets another.
TEST(open_windows, a_window_with_pixels_of_its_own_gets_their_icon) {
    Display* d = test_display();
    auto set_icon = [&](Window w, const std::vector<unsigned long>& values) {
        std::vector<long> items(values.begin(), values.end());
        XChangeProperty(d, w, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        XFlush(d);
    };
    // A 16 px and a 64 px image; a row wants at least 20.
    std::vector<unsigned long> icon{16, 16};
    // At scale 1 the row wants 20 px: the 16 px image is too small, so the 64 px one is picked,
    // although it has to be shrunk.
    icon.insert(icon.end(), 16 * 16, 0xff00ff00);
    icon.insert(icon.end(), {64, 64});
    icon.insert(icon.end(), 64 * 64, 0xffff0000);
    std::vector<unsigned long> other = icon;
    // Changes just the last pixel of the 64 px image, so the third window can get its own path
    // only if the pixels themselves are compared.
    other.back() = 0xff0000ff;
    // All three share one class, so an icon chosen by class would be the same for the third window
    // and fail the check.
    const Window first = make_window({"icon one", std::nullopt, {}, {}, "IconTest"});
    const Window second = make_window({"icon two", std::nullopt, {}, {}, "IconTest"});
    const Window third = make_window({"icon three", std::nullopt, {}, {}, "IconTest"});
    set_icon(first, icon);
    set_icon(second, icon);
    set_icon(third, other);
    for (Window w : {first, second, third}) wait_managed(w);
    const std::string expected =
        register_row_icon({.name = {}, .pixels = *pick_net_wm_icon(icon, row_icon_size * row_icon_scale())});
    EXPECT_TRUE(pump_until([&] {
        const auto a = listed(first), b = listed(second), c = listed(third);
        return a && b && c && a->icon == expected && b->icon == expected && !c->icon.empty() && c->icon != expected;
    })) << listed(first)->icon
        << " " << listed(second)->icon << " " << listed(third)->icon;
    for (Window w : {first, second, third}) destroy_window(w);
}

} // namespace
} // namespace kavri::platform
