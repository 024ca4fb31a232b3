// The Start menu's shortcuts as installed applications, under wine: the test
// makes its shortcuts in the prefix's own Start menu folders (names of this
// process's own, removed after) and starts one of them.
#include "platform/installed_apps.h"

#include "core/row_icons.h"
#include "helper_process.h"
#include "platform/event_loop.h"
#include "platform/file_icons.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/shell_icon_win32.h"
#include "scripted_web_view.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace kavri::platform {
namespace {

namespace fs = std::filesystem;

fs::path known_folder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    // KF_FLAG_CREATE makes the folder if the prefix does not have it yet. EXPECT rather than
    // ASSERT, because ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)));
    fs::path folder = path != nullptr ? path : L"";
    // The string is the caller's to free, also after a failure; NULL is accepted.
    CoTaskMemFree(path);
    return folder;
}

// Fills a shell link object and saves it through its second interface, IPersistFile. COM must be
// running on the calling thread, which the fixture's SetUp sees to.
void make_shortcut(const fs::path& file, const fs::path& target, const std::wstring& arguments) {
    IShellLinkW* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))));
    link->SetPath(target.c_str());
    link->SetArguments(arguments.c_str());
    IPersistFile* persist = nullptr;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&persist))));
    // Save does not make missing folders, and the test's own folder is not there before its first
    // shortcut.
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(SUCCEEDED(persist->Save(file.c_str(), TRUE))) << file.string();
    persist->Release();
    link->Release();
}

class win32_installed_apps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // A started program inherits the environment, so this is how the path of the record
        // reaches it.
        SetEnvironmentVariableW(L"KAVRI_OPEN_RECORD", record.c_str());
    }
    void TearDown() override {
        std::error_code ignored;
        // Takes single files as well as folders, so root_shortcut can stand in the same list.
        // Errors are ignored, as a test need not have made all of them.
        for (const fs::path& folder : folders) fs::remove_all(folder, ignored);
        SetEnvironmentVariableW(L"KAVRI_OPEN_RECORD", nullptr);
        CoUninitialize();
    }

    // The pointer leads into the list's own applications, so the list has to be kept for as long
    // as the result is used.
    const InstalledApp* find(const InstalledAppList& list, const std::string& name) {
        const auto found = std::ranges::find(*list.apps, name, &InstalledApp::name);
        return found == list.apps->end() ? nullptr : &*found;
    }

    // The list once `done` holds of it; the listing thread publishes each one.
    InstalledAppList listed_when(const std::function<bool(const InstalledAppList&)>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        InstalledAppList list = installed_apps();
        while (!done(list) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            list = installed_apps();
        }
        // Also returned when the 60 seconds run out, so callers have to check again for what they
        // waited for.
        return list;
    }

    // Members are initialised in the order they are declared: tag has to come before the paths
    // built from it, and scratch before record.
    const std::wstring tag = L"kavri-test-" + std::to_wstring(GetCurrentProcessId());
    const fs::path user_folder = known_folder(FOLDERID_Programs) / tag;
    const fs::path common_folder = known_folder(FOLDERID_CommonPrograms) / tag;
    const fs::path root_shortcut = known_folder(FOLDERID_StartMenu) / (tag + L" root.lnk");
    std::vector<fs::path> folders{user_folder, common_folder, root_shortcut};
    test::ScratchFolder scratch;
    fs::path record = scratch.path / L"started.txt";
    fs::path handler = test::beside_this_program(L"kavri_open_handler.exe");
};

TEST_F(win32_installed_apps, shortcuts_are_listed_once_and_started_with_their_arguments) {
    const std::string name = utf8_from_wide(tag);
    const std::wstring arguments = L"--zap \"two words\" 日本語";
    make_shortcut(user_folder / (tag + L" Zap.lnk"), handler, arguments);
    // The same program with the same arguments in all users' menu: one application.
    make_shortcut(common_folder / (tag + L" Zap copy.lnk"), handler, arguments);
    make_shortcut(common_folder / (tag + L" Other.lnk"), handler, L"--other");
    make_shortcut(root_shortcut, handler, L"--root");
    // Has the right extension but no shortcut data, so the listing has to skip it without losing
    // its neighbours.
    std::ofstream(common_folder / (tag + L" Broken.lnk"), std::ios::binary) << "not a shortcut at all";

    start_installed_apps_listing();
    // Other and root lie in different folders, so the wait ends only when both places have been
    // read.
    const auto list = listed_when([&](const InstalledAppList& l) {
        return find(l, name + " Other") != nullptr && find(l, name + " root") != nullptr;
    });
    ASSERT_NE(find(list, name + " Other"), nullptr);
    ASSERT_NE(find(list, name + " root"), nullptr) << "the Start menu's own root";
    const bool zap = find(list, name + " Zap") != nullptr;
    const bool copy = find(list, name + " Zap copy") != nullptr;
    // Exactly one of the two must be there. Which one is left open, so the launch below takes
    // whichever was listed.
    EXPECT_TRUE(zap != copy) << "a shortcut and its copy are one application";
    EXPECT_EQ(find(list, name + " Broken"), nullptr);
    const InstalledApp* other = find(list, name + " Other");
    EXPECT_NE(std::ranges::find(other->texts, "kavri_open_handler"), other->texts.end()) << "the program's name";

    const InstalledApp* started = find(list, name + (zap ? " Zap" : " Zap copy"));
    const auto launched = launch_installed_app(started->id);
    ASSERT_TRUE(launched) << launched.error();
    const auto text = test::wait_for_file(record);
    ASSERT_TRUE(text) << "the shortcut's program did not start";
    // Each argument stands on a line of its own: "two words" arrives as one, without its quotes,
    // and the Japanese text unchanged.
    EXPECT_NE(text->find("\n--zap\ntwo words\n日本語\n"), std::string::npos) << *text;

    // Shaped like a shortcut's path, but no such file was ever made, so starting it has to fail.
    const auto gone = launch_installed_app(utf8_from_wide((common_folder / L"never made.lnk").wstring()));
    EXPECT_FALSE(gone);
}

TEST_F(win32_installed_apps, a_shortcut_added_while_running_is_listed) {
    const std::string name = utf8_from_wide(tag);
    make_shortcut(user_folder / (tag + L" First.lnk"), handler, L"");
    start_installed_apps_listing();
    const auto first = listed_when([&](const InstalledAppList& l) { return find(l, name + " First") != nullptr; });
    ASSERT_NE(find(first, name + " First"), nullptr);
    // Made only after First was listed, and the listing is not started again, so Later can appear
    // only if the running listing notices the new file.
    make_shortcut(common_folder / (tag + L" Later.lnk"), handler, L"--later");
    const auto later = listed_when([&](const InstalledAppList& l) { return find(l, name + " Later") != nullptr; });
    EXPECT_NE(find(later, name + " Later"), nullptr);
}

// The pixels an icon path stands for; nullopt when it names none.
std::optional<ArgbImage> icon_pixels_of(const std::string& path) {
    // Goes from path to key to source, and either step may find nothing: the path may not have an
    // icon's form, or its key may have no image.
    const auto key = row_icon_key(path);
    if (!key) return std::nullopt;
    const auto source = row_icon_source(*key);
    if (!source) return std::nullopt;
    return source->pixels;
}

TEST_F(win32_installed_apps, shortcuts_get_the_shells_icon_at_the_rows_size) {
    const std::string name = utf8_from_wide(tag);
    make_shortcut(user_folder / (tag + L" Iconic.lnk"), handler, L"");
    start_installed_apps_listing();
    // Waits for the icon as well as the name, so an entry listed with an empty icon does not end
    // the wait.
    const auto list = listed_when([&](const InstalledAppList& l) {
        const InstalledApp* app = find(l, name + " Iconic");
        return app != nullptr && !app->icon.empty();
    });
    const InstalledApp* app = find(list, name + " Iconic");
    ASSERT_NE(app, nullptr);
    const auto pixels = icon_pixels_of(app->icon);
    ASSERT_TRUE(pixels) << "no icon for the shortcut: " << app->icon;
    EXPECT_GT(pixels->width, 0);
    EXPECT_LE(pixels->width, shell_row_icon_side());
    EXPECT_LE(pixels->height, shell_row_icon_side());
    // Alpha is the top byte of a pixel: 0x00FFFFFF counts as transparent, 0x80000000 as visible.
    EXPECT_TRUE(std::ranges::any_of(pixels->pixels, [](std::uint32_t p) { return (p >> 24) != 0; }))
        << "an icon that is all transparent";
}

// Runs the thread's messages until `done` holds or 60 s have passed.
bool pump_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
        // A short sleep rather than a wait for the next message, because done may come true
        // without one.
        Sleep(10);
    }
    return true;
}

// The launcher window moves to a monitor of another scale: the shortcut's
// icon is made again at the new side, under a new path, and the page is
// told to fetch its rows again.
TEST_F(win32_installed_apps, a_change_of_scale_makes_the_icons_again_at_the_new_side) {
    const std::string name = utf8_from_wide(tag);
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(init_desktop(argc, argv));
    test::ScriptedViews views;
    ASSERT_TRUE(create_launcher_window_from(
        [](std::string, BridgeReply) {},
        {.make_view = views.factory(),
         .open_link = [](std::string_view) -> std::expected<void, std::string> { return {}; },
         .assets = page_assets()}));
    // Fixes the starting side at 20 whatever scale the desktop has, so that the later change to 40
    // is a real one.
    set_row_icon_dpi(96);
    make_shortcut(user_folder / (tag + L" Rescaled.lnk"), handler, L"");
    start_installed_apps_listing();
    const auto first = listed_when([&](const InstalledAppList& l) {
        const InstalledApp* app = find(l, name + " Rescaled");
        return app != nullptr && !app->icon.empty();
    });
    ASSERT_NE(find(first, name + " Rescaled"), nullptr);
    // The folders' own notices of the new shortcut settle first, so that
    // what follows is the change of scale alone.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Kept for its version and icon path, which are compared with those after the change.
    const InstalledAppList settled = installed_apps();
    ASSERT_NE(find(settled, name + " Rescaled"), nullptr);
    const std::string small_path = find(settled, name + " Rescaled")->icon;
    const auto small = icon_pixels_of(small_path);
    ASSERT_TRUE(small) << small_path;
    EXPECT_LE(small->width, 20);
    // Doubled to stay in whole numbers: a width of 10 passes (20 >= 20), one of 9 does not (18).
    EXPECT_GE(small->width * 2, 20) << "an image far smaller than the row is not the shortcut's icon";

    // WM_DPICHANGED carries a pointer to the suggested window rectangle. SendMessageW returns only
    // after the message is handled, so a local one lives long enough and the new side can be
    // checked right after.
    RECT suggested{20, 20, 20 + 1210, 20 + 770};
    SendMessageW(launcher_window_handle(), WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
    // The side grows with the scale: 20 * 192 / 96 = 40.
    EXPECT_EQ(shell_row_icon_side(), 40);
    const std::string told = R"({"icons_changed":true})";
    const auto posted = [&] {
        return std::ranges::find(views.current().posted, told) != views.current().posted.end();
    };
    // Pumps instead of only sleeping, since the launcher window belongs to this thread and gets
    // its messages only when they are dispatched here.
    EXPECT_TRUE(pump_until(posted)) << "the page was not told of the new icons";
    const InstalledAppList second = installed_apps();
    // This and the closing of the window come before the assertions below, which would leave the
    // test and skip them.
    set_row_icon_dpi(0);
    destroy_launcher_window();
    const InstalledApp* app = find(second, name + " Rescaled");
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->icon, small_path) << "the icon was not made again after the change of scale";
    // Exactly one more, which holds only because the notices of the new shortcut had settled
    // before the version was noted.
    EXPECT_EQ(second.version, settled.version + 1) << "the list published once more, not listed again";
    const auto large = icon_pixels_of(app->icon);
    ASSERT_TRUE(large) << app->icon;
    EXPECT_GT(large->width, small->width);
    EXPECT_LE(large->width, 40);
    EXPECT_LE(large->height, 40);
}

TEST(win32_file_icons, a_types_icon_is_made_at_the_side_of_the_windows_scale) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    struct Case {
        UINT dpi;
        int side;
    };
    // Collects the four answers without repeats: the last case returns to 96, so its path must
    // equal the first one's and three remain.
    std::set<std::string> paths;
    // The side is 20 * dpi / 96, so 144 gives 30.
    for (const auto& [dpi, side] : {Case{96, 20}, Case{144, 30}, Case{192, 40}, Case{96, 20}}) {
        set_row_icon_dpi(dpi);
        EXPECT_EQ(shell_row_icon_side(), side) << dpi;
        const std::string path = file_type_icon("scaled.txt");
        const auto pixels = icon_pixels_of(path);
        ASSERT_TRUE(pixels) << dpi;
        // Exactly the side here, while a shortcut's icon may be smaller.
        EXPECT_EQ(pixels->width, side) << dpi;
        EXPECT_EQ(pixels->height, side) << dpi;
        paths.insert(path);
    }
    // Nothing else waits on it in this test: each change of side sets it.
    EXPECT_EQ(WaitForSingleObject(row_icon_side_changed(), 0), WAIT_OBJECT_0);
    // The last case already left the scale at 96, so the side stays the same. The wait above used
    // up the signal of the earlier changes; otherwise the next one would still see it.
    set_row_icon_dpi(96);
    EXPECT_EQ(WaitForSingleObject(row_icon_side_changed(), 0), WAIT_TIMEOUT) << "set without a change of side";
    set_row_icon_dpi(0);
    EXPECT_EQ(paths.size(), 3u) << "one icon per side, the same again at the same side";
    CoUninitialize();
}

TEST(win32_file_icons, a_file_row_gets_its_types_icon_from_the_name_alone) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // None of these files exists: the name is all the shell is given.
    const std::string text = file_type_icon("no such report.txt");
    // Comes before the comparison, which two empty answers would satisfy as well.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(file_type_icon("OTHER.TXT"), text) << "one icon per type, any case";
    const auto pixels = icon_pixels_of(text);
    ASSERT_TRUE(pixels);
    EXPECT_LE(pixels->width, shell_row_icon_side());
    EXPECT_LE(pixels->height, shell_row_icon_side());
    EXPECT_EQ(file_type_icon("README"), "") << "no extension says no type";
    CoUninitialize();
}

} // namespace
} // namespace kavri::platform
