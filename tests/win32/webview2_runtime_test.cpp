// Finding WebView2 against the real registry, file system and DLL loader of
// wine, with stand-ins for the runtime's browser DLL and for the loader. The
// registrations live under scratch keys of this test's own, so tests running
// side by side never see each other's.
#include "platform/win32/webview2_win32.h"

#include "platform/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavri::platform {
namespace {

// GetModuleFileNameW returns the number of characters it wrote, so the resize cuts the unused tail
// off the MAX_PATH buffer. The result has no trailing backslash, which is why each caller appends
// a part that begins with one.
std::wstring test_folder() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

// The folders beside the tests that hold the two stand-ins named WebView2Loader.dll.
std::wstring refusing_loader_folder() { return test_folder() + L"\\fake_webview2_loader"; }
std::wstring not_a_loader_folder() { return test_folder() + L"\\not_a_webview2_loader"; }
// Installed versions' folders holding a stand-in EBWebView\x64\EmbeddedBrowserWebView.dll.
std::wstring fake_runtime_folder() { return test_folder() + L"\\fake_webview2_runtime_runtime\\120.0.2210.91"; }
// The last part of the path has to look like a version here as well. Otherwise the search would
// refuse the folder by its name, before the export the DLL lacks could matter.
std::wstring runtime_without_export_folder() {
    return test_folder() + L"\\not_a_webview2_loader_runtime\\121.0.2277.83";
}

// GetModuleHandleW finds a module already loaded in this process and adds no reference, so a null
// result means the code under test has not loaded the DLL. The full path matters, because tests
// also load copies with the same file name from other folders. Going through void (*)() keeps
// compilers from warning about a cast between unrelated function types.
template <class Function>
Function fake_runtime_export(const char* name) {
    HMODULE fake = GetModuleHandleW(browser_dll_in(fake_runtime_folder()).c_str());
    if (fake == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(fake, name)));
}
// A missing module or export becomes a readable text, so a failing comparison shows the cause
// instead of calling through a null pointer.
std::wstring fake_runtime_text(const char* name) {
    const auto text = fake_runtime_export<const wchar_t* (*)()>(name);
    return text != nullptr ? text() : L"(not loaded)";
}
// No test expects -2, so a DLL that was not loaded or lacks the export fails the comparison.
int fake_runtime_number(const char* name) {
    const auto number = fake_runtime_export<int (*)()>(name);
    return number != nullptr ? number() : -2;
}

// Gives each test a scratch registry path and a temporary folder. Tests register runtimes through
// place(), build folders through folder(), and hand both to the search as parameters, so the
// machine's own registrations stay out of play unless a test asks for them.
class webview2_runtime : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and tick count together name the scratch key, for example
        // Software\kavri-tests\1234-5678. Nothing is created in the registry until place() is
        // called.
        m_scratch = L"Software\\kavri-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount64());
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path that ends in a backslash, so the name is appended directly.
        // It holds the process id alone, so tests run one after another in a process share the
        // name, and CreateDirectoryW failing on a folder left behind does no harm.
        m_folder = std::wstring(temp) + L"kavri-webview2-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    void TearDown() override {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            HKEY tests = nullptr;
            // This must open the same 32-bit view that place() writes to, or the scratch keys
            // under HKEY_LOCAL_MACHINE would not be found and would stay behind.
            if (RegOpenKeyExW(root, L"Software\\kavri-tests", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &tests) ==
                ERROR_SUCCESS) {
                // RegDeleteTreeW takes a name relative to the opened key, so 1234-5678 is cut from
                // the full path. The shared parent kavri-tests stays, since another test process
                // may have its keys there.
                const std::wstring mine = m_scratch.substr(m_scratch.find_last_of(L'\\') + 1);
                RegDeleteTreeW(tests, mine.c_str());
                RegCloseKey(tests);
            }
        }
        // A stand-in DLL still loaded stays behind in the temporary folder.
        std::error_code left;
        std::filesystem::remove_all(m_folder, left);
    }

    // One scratch place per name, written in the 32-bit view as the
    // runtime's updater writes; no folder leaves the value out.
    RuntimeRegistration place(HKEY root, const std::wstring& name, std::optional<std::wstring> folder) {
        const std::wstring key = m_scratch + L"\\" + name;
        HKEY handle = nullptr;
        // RegCreateKeyExW creates the missing parents too, and opens the key if it exists. Using a
        // name twice in one test therefore reuses the key: a new folder overwrites the old value,
        // but std::nullopt would leave an earlier value in place.
        EXPECT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        // std::nullopt leaves a key without the value, while an empty string writes a value that
        // holds just the terminator. The search has to treat both as not installed.
        if (folder) {
            EXPECT_EQ(RegSetValueExW(handle, L"EBWebView", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(folder->c_str()),
                                     static_cast<DWORD>((folder->size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
        RegCloseKey(handle);
        // The returned registration carries no view flag, so the reading side has to ask for the
        // 32-bit view itself.
        return {root, key};
    }

    // A folder of the test's own; with a browser DLL when asked.
    std::wstring folder(const std::wstring& name, bool with_browser_dll) {
        const std::wstring path = m_folder + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        if (with_browser_dll) {
            // CreateDirectoryW makes one level at a time, so EBWebView must exist before x64.
            CreateDirectoryW((path + L"\\EBWebView").c_str(), nullptr);
            CreateDirectoryW((path + L"\\EBWebView\\x64").c_str(), nullptr);
            // The DLL is a real copy at its own path, so Windows loads it as a separate module
            // with its own state, apart from the one in fake_runtime_folder().
            EXPECT_TRUE(
                CopyFileW(browser_dll_in(fake_runtime_folder()).c_str(), browser_dll_in(path).c_str(), FALSE));
        }
        return path;
    }

    std::wstring m_scratch;
    std::wstring m_folder;
};

TEST_F(webview2_runtime, the_installed_runtime_is_the_first_usable_registration_machine_wide_before_per_user) {
    const std::wstring real = fake_runtime_folder();
    // Named like a version, so the missing DLL is the one thing that can rule it out. The next two
    // folders are the reverse: they hold the DLL and can be refused for their names alone.
    const std::wstring without_dll = folder(L"119.0.2151.97", false);
    const std::wstring null_version = folder(L"0.0.0.0", true);
    const std::wstring not_a_version = folder(L"Application", true);
    struct Case {
        const char* what;
        std::optional<std::wstring> machine, user;
        std::optional<std::wstring> found; // or the text of the error
        // A part of the expected error text, looked at just in the cases where found is empty.
        std::string error_names;
    };
    // Each row gives the machine-wide value, the per-user value and the outcome. In the row
    // "per-user when machine-wide is unusable", the first place names a folder without the DLL, so
    // the search must move on to the second and return real instead of stopping with an error.
    const std::vector<Case> cases = {
        {"nothing registered", std::nullopt, std::nullopt, std::nullopt, "not installed"},
        {"an empty value", L"", std::nullopt, std::nullopt, "not installed"},
        {"the folder an uninstall leaves", null_version, std::nullopt, std::nullopt,
         utf8_from_wide(null_version) + "\", which is no version's folder"},
        {"a folder that is no version's", not_a_version, std::nullopt, std::nullopt,
         "which is no version's folder"},
        {"a folder without the DLL", without_dll, std::nullopt, std::nullopt,
         utf8_from_wide(without_dll) + "\", which holds no EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
        {"per-user when machine-wide is absent", std::nullopt, real, real, ""},
        {"per-user when machine-wide is unusable", without_dll, real, real, ""},
        {"machine-wide before per-user", real, without_dll, real, ""},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round number gives each case fresh keys. With a shared key, a std::nullopt case
        // would still see the folder written by the case before it.
        const std::vector<RuntimeRegistration> places = {
            place(HKEY_LOCAL_MACHINE, std::to_wstring(round), c.machine),
            place(HKEY_CURRENT_USER, std::to_wstring(round), c.user),
        };
        ++round;
        const auto found = find_evergreen_runtime(places);
        if (c.found) {
            ASSERT_TRUE(found) << found.error();
            EXPECT_EQ(found->folder, *c.found);
            // A constant will do, because each successful case ends at the same folder, whose last
            // part is this version.
            EXPECT_EQ(found->version, L"120.0.2210.91");
            EXPECT_EQ(found->browser_dll, *c.found + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        } else {
            ASSERT_FALSE(found);
            EXPECT_NE(found.error().find(c.error_names), std::string::npos) << found.error();
            // Whatever the reason for the failure, the text must also tell the user where to get
            // the runtime.
            EXPECT_NE(found.error().find("https://developer.microsoft.com/microsoft-edge/webview2/"),
                      std::string::npos)
                << found.error();
        }
    }
}

// The runtime's updater is a 32-bit program: its machine-wide key is in
// the 32-bit view (WOW6432Node), which a 64-bit program reads only when it
// asks for that view.
TEST_F(webview2_runtime, machine_wide_registrations_are_read_in_the_32_bit_view) {
    const RuntimeRegistration machine = place(HKEY_LOCAL_MACHINE, L"view", fake_runtime_folder());
    HKEY native = nullptr;
    // Proves the two views are separate on this machine: the key just written must be invisible in
    // the 64-bit view. If it were visible there, the search below would succeed whichever view it
    // read.
    ASSERT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, machine.key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &native),
              ERROR_SUCCESS)
        << "the 32-bit view is the native one here";
    const auto found = find_evergreen_runtime(std::vector{machine});
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->folder, fake_runtime_folder());

    // The order of the list is the order of precedence, so the machine-wide root must come first.
    const auto places = evergreen_registrations();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(places[1].root, HKEY_CURRENT_USER);
    for (const auto& p : places)
        EXPECT_EQ(p.key, L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
}

TEST_F(webview2_runtime, what_starts_the_view_follows_the_loader_the_fixed_folder_and_the_registration) {
    const auto registered = std::vector{place(HKEY_CURRENT_USER, L"r", fake_runtime_folder())};
    // "fixed" is no version's name, yet the folder is accepted below: the rule on names applies to
    // registered folders, not to a fixed-version folder.
    const std::wstring fixed = folder(L"fixed", true);
    // The temporary folder holds no WebView2Loader.dll, so it stands for a program shipped without
    // the loader.
    const std::wstring no_loader = m_folder;

    const auto installed = find_webview2({registered, L"", no_loader});
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(installed->loader_path.empty());
    EXPECT_EQ(installed->browser_dll, browser_dll_in(fake_runtime_folder()));
    EXPECT_EQ(installed->runtime_version, L"120.0.2210.91");
    EXPECT_EQ(installed->kind, webview2::RuntimeKind::installed);

    // WebView2Loader.dll beside the program is used when it is there.
    const auto loader = find_webview2({registered, L"", refusing_loader_folder()});
    ASSERT_TRUE(loader) << loader.error();
    EXPECT_EQ(loader->loader_path, refusing_loader_folder() + L"\\WebView2Loader.dll");
    EXPECT_TRUE(loader->browser_folder.empty());

    // A fixed-version folder wins over the registration, with or without the loader.
    for (const std::wstring& program_folder : {no_loader, refusing_loader_folder()}) {
        const auto with_fixed = find_webview2({registered, fixed, program_folder});
        ASSERT_TRUE(with_fixed) << with_fixed.error();
        EXPECT_EQ(with_fixed->browser_folder, fixed);
        EXPECT_EQ(with_fixed->browser_dll, browser_dll_in(fixed));
        EXPECT_EQ(with_fixed->kind, webview2::RuntimeKind::fixed_version);
    }

    // A fixed-version folder that is not there, or holds no runtime, is an
    // error even when the Evergreen runtime is there: the loader would use
    // the folder all the same.
    for (const std::wstring& bad : {m_folder + L"\\not there", folder(L"empty", false)}) {
        const auto refused = find_webview2({registered, bad, no_loader});
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is \"" + utf8_from_wide(bad) + "\""),
                  std::string::npos)
            << refused.error();
    }

    const auto none = find_webview2({{place(HKEY_CURRENT_USER, L"none", std::nullopt)}, L"", no_loader});
    ASSERT_FALSE(none);
    // rfind with position 0 can match at the start alone, so this checks that the text begins with
    // the sentence.
    EXPECT_EQ(
        none.error().rfind("the web view cannot start: the Microsoft Edge WebView2 Runtime is not installed", 0),
        0u)
        << none.error();
    // The key searched was a scratch key, yet the text must name the runtime's real client id,
    // which is what someone would look up in the registry.
    EXPECT_NE(none.error().find("{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"), std::string::npos) << none.error();
    // A program without the loader is a supported setup, so its absence must not be given as the
    // cause.
    EXPECT_EQ(none.error().find("WebView2Loader.dll"), std::string::npos) << none.error();
}

TEST_F(webview2_runtime, the_programs_search_reads_the_variable_and_looks_beside_the_executable) {
    // Spaces, one of them before a backslash, and characters outside ASCII have to come through
    // unchanged, with no trimming and no detour through a narrow code page.
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"C:\\fixed \\ runtime\\\u65e5\u672c");
    const WebView2Search with = this_programs_webview2_search();
    EXPECT_EQ(with.fixed_runtime_folder, L"C:\\fixed \\ runtime\\\u65e5\u672c");
    EXPECT_EQ(with.loader_folder, test_folder());
    // A null value removes the variable. It belongs to the whole process, so leaving it set would
    // change what later tests find.
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    EXPECT_TRUE(this_programs_webview2_search().fixed_runtime_folder.empty());
}

// Without the loader, the runtime's own export is called with the profile
// folder, how the runtime was found and an options object it can read;
// its refusal comes back with the system's text.
TEST_F(webview2_runtime, without_the_loader_the_runtimes_export_is_called_with_the_profile_and_options) {
    struct Case {
        const char* what;
        std::wstring fixed_folder;
        int kind;
    };
    // The numbers are what the runtime's export is expected to receive as its kind: 0 for a
    // registered runtime, 1 for a fixed-version folder.
    const std::vector<Case> cases = {
        {"installed", L"", 0},
        {"fixed version", folder(L"fixed", true), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The registration is present in both rounds, so in the second one the fixed folder has to
        // win over it.
        const auto start =
            prepare_webview2({{place(HKEY_CURRENT_USER, L"r", fake_runtime_folder())}, c.fixed_folder, m_folder});
        ASSERT_TRUE(start) << start.error();
        // There is no loader in m_folder, so the start must go through the browser DLL's own
        // export.
        EXPECT_EQ(start->loader_entry, nullptr);
        const auto view = start_webview2(nullptr, win32_page_origin, {}, *start);
        ASSERT_FALSE(view);
        EXPECT_NE(view.error().find("WebView2 refused to start"), std::string::npos) << view.error();
        // HRESULT_FROM_WIN32 puts the Win32 code in the low 16 bits of 0x80070000, and
        // ERROR_NOT_SUPPORTED is 50, or 0x32.
        EXPECT_NE(view.error().find("(0x80070032)"), std::string::npos) << view.error(); // ERROR_NOT_SUPPORTED
        // Each round loads the DLL from a different path, so what the export recorded must be read
        // from the module of that round.
        const std::wstring dll = browser_dll_in(c.fixed_folder.empty() ? fake_runtime_folder() : c.fixed_folder);
        HMODULE called = GetModuleHandleW(dll.c_str());
        ASSERT_NE(called, nullptr) << "the runtime's DLL at " << utf8_from_wide(dll) << " was not loaded";
        // The helpers at the top look at fake_runtime_folder() alone, so these lambdas read from
        // the module found above instead.
        const auto read_text = [called](const char* name) {
            const auto text =
                reinterpret_cast<const wchar_t* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(called, name)));
            return text != nullptr ? utf8_from_wide(text()) : std::string("(no export)");
        };
        const auto read_number = [called](const char* name) {
            const auto number =
                reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(called, name)));
            return number != nullptr ? number() : -2;
        };
        EXPECT_EQ(read_number("fake_runtime_checked"), 1);
        EXPECT_EQ(read_number("fake_runtime_kind"), c.kind);
        const std::string profile = read_text("fake_runtime_user_data_folder");
        // The profile belongs in kavri\WebView2 under some base folder, and a path through a
        // folder whose name begins with .kavri is ruled out.
        EXPECT_TRUE(profile.ends_with("\\kavri\\WebView2")) << profile;
        EXPECT_EQ(profile.find("\\.kavri"), std::string::npos) << profile;
        EXPECT_EQ(read_text("fake_runtime_target_version"), "89.0.0.0");
        EXPECT_EQ(read_text("fake_runtime_arguments"), "");
    }
    // Read from the module in fake_runtime_folder(). The fixed-version round ran in its own copy,
    // so just the installed round counts here.
    EXPECT_EQ(fake_runtime_number("fake_runtime_calls"), 1);
    EXPECT_FALSE(fake_runtime_text("fake_runtime_user_data_folder").empty());
}

TEST_F(webview2_runtime, a_runtime_dll_without_the_export_is_named) {
    // The folder has a version's name and a DLL in the expected place, so the search accepts it.
    // The failure must come while preparing, when the export is looked up, and not later at the
    // start.
    const auto start =
        prepare_webview2({{place(HKEY_CURRENT_USER, L"r", runtime_without_export_folder())}, L"", m_folder});
    ASSERT_FALSE(start);
    EXPECT_NE(start.error().find(utf8_from_wide(browser_dll_in(runtime_without_export_folder())) +
                                 "\" is not the WebView2 runtime's browser DLL: it has no "
                                 "CreateWebViewEnvironmentWithOptionsInternal"),
              std::string::npos)
        << start.error();
}

// The machine the tests run on has no WebView2 (wine has none): the
// program's own search and create_webview2 stop with the text start-up prints.
TEST_F(webview2_runtime, creating_the_view_without_a_runtime_fails_at_once_with_the_text) {
    // With the variable set, a fixed-version folder would decide the outcome instead of the
    // registrations.
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    // This reads the machine's real registrations, not scratch keys. On a machine with a runtime
    // the test cannot show anything, so it stops here and says why.
    ASSERT_FALSE(find_evergreen_runtime(evergreen_registrations())) << "this machine has a WebView2 runtime";
    // A failure known before the view starts is handed back as the return value. The created event
    // must stay silent, or the caller would hear of the same failure twice.
    bool reported = false;
    WebViewEvents events;
    events.created = [&](std::expected<void, std::string>) { reported = true; };
    const auto view = create_webview2(nullptr, win32_page_origin, std::move(events));
    ASSERT_FALSE(view);
    EXPECT_EQ(
        view.error().rfind("the web view cannot start: the Microsoft Edge WebView2 Runtime is not installed", 0),
        0u)
        << view.error();
    EXPECT_FALSE(reported);
}

TEST_F(webview2_runtime, the_loader_is_loaded_and_its_entry_point_called) {
    // The temporary folder has no such file, so Windows answers ERROR_MOD_NOT_FOUND, which is 126,
    // or 0x7E.
    const auto missing = load_webview2_loader(m_folder + L"\\WebView2Loader.dll");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("cannot be loaded: "), std::string::npos) << missing.error();
    EXPECT_NE(missing.error().find("(0x0000007E)"), std::string::npos) << missing.error(); // module not found

    // This file is there, so the error has to differ from the one for a missing file: the DLL is
    // rejected for what it is, not for where it is.
    const auto wrong = load_webview2_loader(not_a_loader_folder() + L"\\WebView2Loader.dll");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().find("is not a WebView2 loader"), std::string::npos) << wrong.error();

    const auto loader = load_webview2_loader(refusing_loader_folder() + L"\\WebView2Loader.dll");
    ASSERT_TRUE(loader) << loader.error();
    // Calling through the returned pointer shows that the entry point was really resolved, since
    // the result is the fake loader's own refusal.
    EXPECT_EQ(loader->create_environment(nullptr, nullptr, nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// With the loader beside the program, its own answer decides whether there
// is a runtime, as WebView2's documentation offers it.
TEST_F(webview2_runtime, with_the_loader_its_own_answer_decides) {
    // The registration has no value, so a runtime found below can come from the loader's answer
    // alone.
    const WebView2Search search{{place(HKEY_CURRENT_USER, L"none", std::nullopt)}, L"", refusing_loader_folder()};
    // The fake loader takes the version it reports from this variable. Removing it makes the
    // loader answer that there is no runtime.
    SetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", nullptr);
    const auto none = prepare_webview2(search);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("the Microsoft Edge WebView2 Runtime is not installed"), std::string::npos)
        << none.error();

    SetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", L"120.0.2210.91");
    const auto found = prepare_webview2(search);
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and would
    // otherwise leave the variable set for later tests.
    SetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", nullptr);
    ASSERT_TRUE(found) << found.error();
    // With the loader, its entry point is filled in and the browser DLL's stays null, the reverse
    // of a start without the loader.
    EXPECT_NE(found->loader_entry, nullptr);
    EXPECT_EQ(found->browser_entry, nullptr);
    EXPECT_TRUE(found->browser_folder.empty());
}

// The whole start through the loader with a fixed-version folder: the
// folders reach the loader, and its refusal comes back with the system's text.
TEST_F(webview2_runtime, the_loader_gets_the_runtime_and_profile_folders_and_its_refusal_is_reported) {
    const std::wstring runtime = folder(L"fixed", true);
    // The list of registrations is empty, so the fixed-version folder alone must be enough to
    // prepare the start.
    const auto start = prepare_webview2({{}, runtime, refusing_loader_folder()});
    ASSERT_TRUE(start) << start.error();
    const auto view = start_webview2(nullptr, win32_page_origin, {}, *start);
    ASSERT_FALSE(view);
    EXPECT_NE(view.error().find("WebView2 refused to start"), std::string::npos) << view.error();
    // ERROR_FILE_NOT_FOUND is 2, so this is the same refusal the fake loader gives when its entry
    // point is called directly.
    EXPECT_NE(view.error().find("(0x80070002)"), std::string::npos) << view.error();

    // The loader must still be loaded after the failed start, since the folders it was given are
    // read back from its exports.
    HMODULE fake = GetModuleHandleW((refusing_loader_folder() + L"\\WebView2Loader.dll").c_str());
    ASSERT_NE(fake, nullptr);
    using Text = const wchar_t* (*)();
    const auto browser =
        reinterpret_cast<Text>(reinterpret_cast<void (*)()>(GetProcAddress(fake, "fake_loader_browser_folder")));
    const auto profile =
        reinterpret_cast<Text>(reinterpret_cast<void (*)()>(GetProcAddress(fake, "fake_loader_user_data_folder")));
    // Both exports must exist before either is called, as a null pointer would crash the test
    // program instead of failing the test.
    ASSERT_TRUE(browser && profile);
    EXPECT_EQ(std::wstring(browser()), runtime);
    const std::wstring profile_folder = profile();
    EXPECT_TRUE(profile_folder.ends_with(L"\\kavri\\WebView2")) << utf8_from_wide(profile_folder);
    EXPECT_EQ(profile_folder.find(L"\\.kavri"), std::string::npos);
}

} // namespace
} // namespace kavri::platform
