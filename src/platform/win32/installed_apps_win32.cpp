// Installed applications from the Start menu's shortcuts (the user's and
// all users' Start menu folders, Programs included) and the Store's
// packaged applications of the shell's AppsFolder, read on a thread of
// their own that reads them again a little after any of the folders changes.
// The list goes out first with generic icons, then again with the shell's.
#include "platform/installed_apps.h"

#include "core/log.h"
#include "core/row_icons.h"
#include "platform/event_loop.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/shell_icon_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <objbase.h>
#include <propkey.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

// An installer writes many shortcuts in a burst: the list is read again once
// the folders have been quiet for this long.
constexpr DWORD settle_ms = 1000;
// Start menus are shallow; a folder loop (a junction to a parent) is not.
constexpr int deepest_folder = 8;

template <typename T>
struct ComReleaser {
    void operator()(T* pointer) const { pointer->Release(); }
};
template <typename T>
using ComOwned = std::unique_ptr<T, ComReleaser<T>>;

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::vector<std::wstring> start_menu_folders() {
    std::vector<std::wstring> folders;
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_StartMenu, &FOLDERID_CommonStartMenu, &FOLDERID_Programs, &FOLDERID_CommonPrograms}) {
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path))) folders.emplace_back(path);
        CoTaskMemFree(path);
    }
    return folders;
}

void find_shortcuts(const std::wstring& folder, int depth, std::vector<std::wstring>& found) {
    if (depth > deepest_folder) return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A folder that cannot be read (or is gone) holds nothing to list.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                find_shortcuts(path, depth + 1, found);
        } else if (lowered(name).ends_with(L".lnk")) {
            found.push_back(path);
        }
    } while (FindNextFileW(search, &entry) != FALSE);
    FindClose(search);
}

std::wstring stem(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// The name Explorer shows: a folder's desktop.ini may name a string of a
// system file for it (the Japanese name of a shortcut called "Notepad").
std::wstring localized_name(const std::wstring& path) {
    wchar_t module[MAX_PATH];
    int resource = 0;
    if (FAILED(SHGetLocalizedName(path.c_str(), module, MAX_PATH, &resource))) return {};
    wchar_t expanded[MAX_PATH];
    if (ExpandEnvironmentStringsW(module, expanded, MAX_PATH) == 0) return {};
    HMODULE library = LoadLibraryExW(expanded, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (library == nullptr) return {};
    wchar_t text[512];
    const int length = LoadStringW(library, static_cast<UINT>(resource), text, 512);
    FreeLibrary(library);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

struct Shortcut {
    std::wstring path;
    std::wstring target;
    std::wstring arguments;
    std::wstring app_id; // the application id it carries, if any (a Store app's)
};

// A shell property's text; empty when there is none.
std::wstring property_text(IPropertyStore* store, const PROPERTYKEY& key) {
    PROPVARIANT value;
    PropVariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(store->GetValue(key, &value)) && value.vt == VT_LPWSTR && value.pwszVal != nullptr)
        text = value.pwszVal;
    if (FAILED(PropVariantClear(&value))) log_warning("a shell property could not be released");
    return text;
}

// False for a file that is no shortcut (broken, or not a link at all).
bool read_shortcut(IShellLinkW* link, IPersistFile* file, Shortcut& shortcut) {
    if (FAILED(file->Load(shortcut.path.c_str(), STGM_READ))) return false;
    wchar_t target[MAX_PATH] = L"";
    // An installer's advertised shortcut names no file: S_FALSE, empty.
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) target[0] = L'\0';
    wchar_t arguments[INFOTIPSIZE] = L"";
    if (FAILED(link->GetArguments(arguments, INFOTIPSIZE))) arguments[0] = L'\0';
    shortcut.target = target;
    shortcut.arguments = arguments;
    IPropertyStore* raw_store = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&raw_store)))) {
        const ComOwned<IPropertyStore> store(raw_store);
        shortcut.app_id = property_text(store.get(), PKEY_AppUserModel_ID);
    }
    return true;
}

InstalledApp app_of(const Shortcut& shortcut) {
    const std::wstring file_name = stem(shortcut.path);
    const std::wstring shown = localized_name(shortcut.path);
    InstalledApp app;
    app.id = utf8_from_wide(shortcut.path);
    app.name = utf8_from_wide(shown.empty() ? file_name : shown);
    // On a Japanese Windows the file name is often the English name.
    std::vector<std::string> texts{utf8_from_wide(file_name)};
    if (!shortcut.target.empty()) texts.push_back(utf8_from_wide(stem(shortcut.target)));
    app.texts = distinct_texts(app.name, std::move(texts));
    return app;
}

// The AppsFolder's items. A shell without that folder (wine's) lists no
// Store apps; the shortcuts are listed all the same.
std::vector<AppsFolderItem> apps_folder_items() {
    IShellItem* raw_folder = nullptr;
    HRESULT result = SHGetKnownFolderItem(FOLDERID_AppsFolder, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&raw_folder));
    if (FAILED(result)) {
        log_info("no Store apps are listed: the shell has no AppsFolder (" +
                 windows_error_text(static_cast<DWORD>(result)) + ")");
        return {};
    }
    const ComOwned<IShellItem> folder(raw_folder);
    IEnumShellItems* raw_items = nullptr;
    result = folder->BindToHandler(nullptr, BHID_EnumItems, IID_PPV_ARGS(&raw_items));
    if (FAILED(result)) {
        log_info("no Store apps are listed: the AppsFolder cannot be read (" +
                 windows_error_text(static_cast<DWORD>(result)) + ")");
        return {};
    }
    const ComOwned<IEnumShellItems> items(raw_items);
    std::vector<AppsFolderItem> found;
    IShellItem* raw_item = nullptr;
    while (items->Next(1, &raw_item, nullptr) == S_OK) {
        const ComOwned<IShellItem> item(raw_item);
        IPropertyStore* raw_store = nullptr;
        IShellItem2* raw_item2 = nullptr;
        if (FAILED(item->QueryInterface(IID_PPV_ARGS(&raw_item2)))) continue;
        const ComOwned<IShellItem2> item2(raw_item2);
        if (FAILED(item2->GetPropertyStore(GPS_DEFAULT, IID_PPV_ARGS(&raw_store)))) continue;
        const ComOwned<IPropertyStore> store(raw_store);
        PWSTR name = nullptr;
        std::wstring shown;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name != nullptr) shown = name;
        CoTaskMemFree(name);
        found.push_back({utf8_from_wide(property_text(store.get(), PKEY_AppUserModel_ID)), utf8_from_wide(shown)});
    }
    return found;
}

// A Store app is started, and its icon found, through its item in the
// AppsFolder; its package's name ("Microsoft.WindowsCalculator") is
// matched too, as English as a file name is.
InstalledApp app_of(const AppsFolderItem& item) {
    InstalledApp app;
    app.id = "shell:AppsFolder\\" + item.app_id;
    app.name = item.name;
    app.texts = distinct_texts(app.name, {item.app_id.substr(0, item.app_id.find_first_of("_!"))});
    return app;
}

std::vector<InstalledApp> list_apps() {
    std::vector<std::wstring> paths;
    for (const std::wstring& folder : start_menu_folders()) find_shortcuts(folder, 0, paths);

    IShellLinkW* raw_link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw_link)))) {
        log_warning("the Start menu's shortcuts cannot be read: no shell link object");
        return {};
    }
    const ComOwned<IShellLinkW> link(raw_link);
    IPersistFile* raw_file = nullptr;
    if (FAILED(link->QueryInterface(IID_PPV_ARGS(&raw_file)))) return {};
    const ComOwned<IPersistFile> file(raw_file);

    // Programs sits inside the Start menu folder, so a shortcut is found
    // twice; and two shortcuts to one program with the same arguments (one
    // in the user's menu, one in all users') are one application.
    std::set<std::wstring> seen_paths;
    std::set<std::wstring> seen_targets;
    std::vector<std::string> shortcut_app_ids;
    std::vector<InstalledApp> apps;
    for (const std::wstring& path : paths) {
        if (!seen_paths.insert(lowered(path)).second) continue;
        Shortcut shortcut{.path = path, .target = {}, .arguments = {}, .app_id = {}};
        if (!read_shortcut(link.get(), file.get(), shortcut)) continue;
        if (!shortcut.target.empty() &&
            !seen_targets.insert(lowered(shortcut.target) + L'\n' + shortcut.arguments).second)
            continue;
        shortcut_app_ids.push_back(utf8_from_wide(shortcut.app_id));
        apps.push_back(app_of(shortcut));
    }
    for (const AppsFolderItem& item : store_apps_to_add(apps_folder_items(), shortcut_app_ids))
        apps.push_back(app_of(item));
    std::ranges::sort(apps, [](const InstalledApp& a, const InstalledApp& b) {
        return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, wide_from_utf8(a.name).c_str(), -1,
                               wide_from_utf8(b.name).c_str(), -1, nullptr, nullptr, 0) == CSTR_LESS_THAN;
    });
    return apps;
}

// Gives each application the shell's icon at the rows' side of the moment;
// false when none was made or `stop` was set meanwhile. The icons give way
// to `stop`, so that the program's exit, which waits for this thread, does
// not wait for a thousand icons.
bool make_icons(std::vector<InstalledApp>& apps, HANDLE stop) {
    const int side = shell_row_icon_side();
    bool any = false;
    for (InstalledApp& app : apps) {
        if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return false;
        if (auto pixels = shell_item_icon(wide_from_utf8(app.id), side)) {
            app.icon = register_row_icon({.name = {}, .pixels = std::move(*pixels)});
            any = true;
        }
    }
    return any;
}

// The list at once, then again once each application has the shell's icon
// (a thousand of them take a while, and rows can be found meanwhile).
void list_with_icons(HANDLE stop) {
    std::vector<InstalledApp> apps = list_apps();
    publish_installed_apps(apps);
    if (make_icons(apps, stop)) publish_installed_apps(std::move(apps));
}

// The window moved to a monitor of another scale: the published list again,
// its icons made at the new side (their paths change with their pixels).
// The page, which fetched its rows when the scale changed, is told to fetch
// them again; until then the rows keep the old icons.
void remake_icons(HANDLE stop) {
    const InstalledAppList published = installed_apps();
    if (!published.apps || published.apps->empty()) return;
    std::vector<InstalledApp> apps = *published.apps;
    if (!make_icons(apps, stop)) return;
    publish_installed_apps(std::move(apps));
    run_on_main_thread([] { post_to_launcher_page(R"({"icons_changed":true})"); });
}

struct ListingState {
    HANDLE stop = nullptr; // set: the thread ends
    std::thread thread;

    ListingState() = default;
    ListingState(const ListingState&) = delete;
    ListingState& operator=(const ListingState&) = delete;
    // Never stopped (by a test, or by an exit before the shutdowns): the
    // thread ends with the process, as a running std::thread may not be
    // destroyed.
    ~ListingState() {
        if (thread.joinable()) thread.detach();
    }
};

// Main thread only.
ListingState& listing() {
    static ListingState s;
    return s;
}

// Lists, then waits for a change under any of the folders, lets a burst
// settle and lists again, until `stop` is set; a change of the rows' scale
// makes the icons again.
void list_and_watch(HANDLE stop) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::vector<HANDLE> waits{stop};
    const HANDLE rescaled = row_icon_side_changed();
    if (rescaled != nullptr) waits.push_back(rescaled);
    const std::size_t first_folder = waits.size();
    for (const std::wstring& folder : start_menu_folders()) {
        HANDLE change = FindFirstChangeNotificationW(folder.c_str(), TRUE,
                                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                                         FILE_NOTIFY_CHANGE_LAST_WRITE);
        if (change != INVALID_HANDLE_VALUE) waits.push_back(change);
    }
    const auto count = static_cast<DWORD>(waits.size());
    const auto is_folder = [&](DWORD woke) {
        return woke >= WAIT_OBJECT_0 + first_folder && woke < WAIT_OBJECT_0 + count;
    };
    bool list = true;
    for (;;) {
        if (list) list_with_icons(stop);
        if (count == 1) break;
        DWORD woke = WaitForMultipleObjects(count, waits.data(), FALSE, INFINITE);
        if (rescaled != nullptr && woke == WAIT_OBJECT_0 + 1) {
            remake_icons(stop);
            list = false;
            continue;
        }
        while (is_folder(woke)) {
            FindNextChangeNotification(waits[woke - WAIT_OBJECT_0]);
            woke = WaitForMultipleObjects(count, waits.data(), FALSE, settle_ms);
        }
        if (woke == WAIT_OBJECT_0) break;
        // A change of scale while a burst settles: the new list gets the new side anyway.
        const bool rescaled_meanwhile = rescaled != nullptr && woke == WAIT_OBJECT_0 + 1;
        if (woke != WAIT_TIMEOUT && !rescaled_meanwhile) {
            log_warning("the Start menu is no longer watched: " + windows_error_text(GetLastError()));
            list_with_icons(stop);
            break;
        }
        list = true;
    }
    for (std::size_t i = first_folder; i < waits.size(); ++i) FindCloseChangeNotification(waits[i]);
    if (SUCCEEDED(com)) CoUninitialize();
}

} // namespace

void start_installed_apps_listing() {
    auto& s = listing();
    if (s.thread.joinable()) return;
    s.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s.stop == nullptr) {
        log_error("the Start menu cannot be listed: " + windows_error_text(GetLastError()));
        return;
    }
    s.thread = std::thread(list_and_watch, s.stop);
}

// A list being made is finished first.
void stop_installed_apps_listing() {
    auto& s = listing();
    if (!s.thread.joinable()) return;
    if (SetEvent(s.stop) == FALSE) {
        // The thread cannot be told: it is left to end with the process.
        log_error("the Start menu's watch cannot be stopped: " + windows_error_text(GetLastError()));
        s.thread.detach();
        return;
    }
    s.thread.join();
    CloseHandle(s.stop);
    s.stop = nullptr;
}

// Started through the shortcut itself, which keeps its arguments, working
// folder and elevation, or a Store app through its AppsFolder item
// ("shell:AppsFolder\<id>"); on the caller's thread, which is not the main one.
std::expected<void, std::string> launch_installed_app(std::string_view id) {
    const std::string wanted(id);
    const auto list = installed_apps();
    if (std::ranges::none_of(*list.apps, [&](const InstalledApp& app) { return app.id == wanted; }))
        return std::unexpected("no such application: " + wanted);
    const std::wstring file = wide_from_utf8(wanted);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpFile = file.c_str();
    request.nShow = SW_SHOWNORMAL;
    const bool started = ShellExecuteExW(&request) != FALSE;
    const DWORD error = started ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (started) return {};
    if (error == ERROR_SUCCESS) return std::unexpected("the application could not be started: " + wanted);
    return std::unexpected(windows_error_text(error));
}

} // namespace kavri::platform
