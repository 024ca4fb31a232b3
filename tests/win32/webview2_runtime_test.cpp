// Finding WebView2 the documented way, against the real registry, file
// system and DLL loader of wine. The registrations live under a scratch key
// of this test's own, so tests running side by side never see each other's.
#include "webview2_win32.h"

#include "wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kavri::platform {
namespace {

std::wstring test_folder() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

// The folders beside the tests that hold the two stand-ins named WebView2Loader.dll.
std::wstring refusing_loader_folder() { return test_folder() + L"\\fake_webview2_loader"; }
std::wstring not_a_loader_folder() { return test_folder() + L"\\not_a_webview2_loader"; }

class WebView2RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scratch = L"Software\\kavri-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount64());
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"kavri-webview2-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_scratch.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, m_scratch.c_str());
        DeleteFileW((m_folder + L"\\runtime\\msedgewebview2.exe").c_str());
        RemoveDirectoryW((m_folder + L"\\runtime").c_str());
        RemoveDirectoryW(m_folder.c_str());
    }

    // One scratch place per name; no version leaves the key out.
    RuntimeRegistration place(const std::wstring& name, std::optional<std::wstring> version) {
        const std::wstring key = m_scratch + L"\\" + name;
        if (version) {
            HKEY handle = nullptr;
            EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                                      nullptr),
                      ERROR_SUCCESS);
            EXPECT_EQ(RegSetValueExW(handle, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(version->c_str()),
                                     static_cast<DWORD>((version->size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
            RegCloseKey(handle);
        }
        return {HKEY_CURRENT_USER, key};
    }

    // A folder that looks like a fixed-version runtime.
    std::wstring fixed_runtime() {
        const std::wstring folder = m_folder + L"\\runtime";
        CreateDirectoryW(folder.c_str(), nullptr);
        const HANDLE file = CreateFileW((folder + L"\\msedgewebview2.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        return folder;
    }

    std::wstring m_scratch;
    std::wstring m_folder;
};

TEST_F(WebView2RuntimeTest, EvergreenVersionIsTheFirstRealOneRegistered) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::wstring>> versions; // one per place, in search order
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"nothing registered", {std::nullopt, std::nullopt, std::nullopt}, L""},
        {"an empty version", {L"", std::nullopt, std::nullopt}, L""},
        {"the null version an uninstall leaves", {L"0.0.0.0", std::nullopt, std::nullopt}, L""},
        {"the per-user place only", {std::nullopt, std::nullopt, L"120.0.2210.91"}, L"120.0.2210.91"},
        {"a null version before a real one", {L"0.0.0.0", L"121.0.2277.83", std::nullopt}, L"121.0.2277.83"},
        {"the first real one wins", {L"122.0.1", L"119.0.2", L"118.0.3"}, L"122.0.1"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RuntimeRegistration> places;
        for (const auto& version : c.versions) places.push_back(place(std::to_wstring(round++), version));
        EXPECT_EQ(utf8_from_wide(registered_evergreen_version(places)), utf8_from_wide(c.expected));
    }
}

TEST_F(WebView2RuntimeTest, NothingInstalledNamesBothMissingPartsAndWhereToGetThem) {
    const WebView2Search search{{place(L"none", std::nullopt)}, L"", m_folder};
    const auto found = find_webview2(search);
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find("the Microsoft Edge WebView2 Runtime is not installed"), std::string::npos)
        << found.error();
    EXPECT_NE(found.error().find("{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"), std::string::npos) << found.error();
    EXPECT_NE(found.error().find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos)
        << found.error();
    EXPECT_NE(found.error().find("WebView2Loader.dll is missing from \"" + utf8_from_wide(m_folder) + "\""),
              std::string::npos)
        << found.error();
}

TEST_F(WebView2RuntimeTest, RegisteredRuntimeAndLoaderBesideTheProgramAreFound) {
    const WebView2Search search{
        {place(L"a", L"0.0.0.0"), place(L"b", L"120.0.2210.91")}, L"", refusing_loader_folder()};
    const auto found = find_webview2(search);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(utf8_from_wide(found->runtime_version), "120.0.2210.91");
    EXPECT_TRUE(found->browser_folder.empty());
    EXPECT_EQ(found->loader_path, refusing_loader_folder() + L"\\WebView2Loader.dll");
}

TEST_F(WebView2RuntimeTest, FixedVersionFolderWinsOverTheRegistrationAndMustHoldARuntime) {
    const std::wstring runtime = fixed_runtime();
    const auto fixed = find_webview2({{place(L"none", std::nullopt)}, runtime, refusing_loader_folder()});
    ASSERT_TRUE(fixed) << fixed.error();
    EXPECT_EQ(fixed->browser_folder, runtime);

    // A folder without the runtime is an error even when the Evergreen
    // runtime is there: the loader would use the folder all the same.
    const auto empty = find_webview2({{place(L"real", L"120.0.2210.91")}, m_folder, refusing_loader_folder()});
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is \"" + utf8_from_wide(m_folder) + "\""),
              std::string::npos)
        << empty.error();
    EXPECT_EQ(empty.error().find("WebView2Loader.dll"), std::string::npos) << empty.error();
}

TEST_F(WebView2RuntimeTest, TheProgramsSearchReadsTheVariableAndLooksBesideTheExecutable) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"C:\\fixed \\ runtime\\\u65e5\u672c");
    const WebView2Search with = this_programs_webview2_search();
    EXPECT_EQ(with.fixed_runtime_folder, L"C:\\fixed \\ runtime\\\u65e5\u672c");
    EXPECT_EQ(with.loader_folder, test_folder());
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    EXPECT_TRUE(this_programs_webview2_search().fixed_runtime_folder.empty());
}

// The machine the tests run on has no WebView2 (wine has none): the
// program's own search and create_webview2 stop with the text start-up prints.
TEST_F(WebView2RuntimeTest, CreatingTheViewWithoutARuntimeFailsAtOnceWithTheText) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    ASSERT_TRUE(registered_evergreen_version(evergreen_registrations()).empty())
        << "this machine has a WebView2 runtime registered";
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

TEST_F(WebView2RuntimeTest, TheLoaderIsLoadedAndItsEntryPointCalled) {
    const auto missing = load_webview2_loader(m_folder + L"\\WebView2Loader.dll");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("cannot be loaded: "), std::string::npos) << missing.error();
    EXPECT_NE(missing.error().find("(0x0000007E)"), std::string::npos) << missing.error(); // module not found

    const auto wrong = load_webview2_loader(not_a_loader_folder() + L"\\WebView2Loader.dll");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().find("is not a WebView2 loader"), std::string::npos) << wrong.error();

    const auto loader = load_webview2_loader(refusing_loader_folder() + L"\\WebView2Loader.dll");
    ASSERT_TRUE(loader) << loader.error();
    EXPECT_EQ(loader->create_environment(nullptr, nullptr, nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Without a registration the loader's own answer counts, as WebView2's
// documentation offers it: a runtime it finds is used, none is an error.
TEST_F(WebView2RuntimeTest, WithoutARegistrationTheLoadersOwnAnswerDecides) {
    const WebView2Search search{{place(L"none", std::nullopt)}, L"", refusing_loader_folder()};
    SetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", nullptr);
    const auto none = prepare_webview2(search);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("the Microsoft Edge WebView2 Runtime is not installed"), std::string::npos)
        << none.error();

    SetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", L"120.0.2210.91");
    const auto found = prepare_webview2(search);
    SetEnvironmentVariableW(L"FAKE_WEBVIEW2_VERSION", nullptr);
    ASSERT_TRUE(found) << found.error();
    EXPECT_NE(found->create_environment, nullptr);
    EXPECT_TRUE(found->browser_folder.empty());
}

// The whole start as create_webview2 makes it, with a fixed-version folder
// and a loader that refuses: the folders reach the loader, and its refusal
// comes back with the system's text.
TEST_F(WebView2RuntimeTest, StartPassesTheRuntimeAndProfileFoldersAndReportsTheLoadersRefusal) {
    const std::wstring runtime = fixed_runtime();
    const auto start = prepare_webview2({{}, runtime, refusing_loader_folder()});
    ASSERT_TRUE(start) << start.error();
    const auto view = start_webview2(nullptr, win32_page_origin, {}, *start);
    ASSERT_FALSE(view);
    EXPECT_NE(view.error().find("WebView2 refused to start"), std::string::npos) << view.error();
    EXPECT_NE(view.error().find("(0x80070002)"), std::string::npos) << view.error();

    HMODULE fake = GetModuleHandleW((refusing_loader_folder() + L"\\WebView2Loader.dll").c_str());
    ASSERT_NE(fake, nullptr);
    using Text = const wchar_t* (*)();
    const auto browser =
        reinterpret_cast<Text>(reinterpret_cast<void (*)()>(GetProcAddress(fake, "fake_loader_browser_folder")));
    const auto profile =
        reinterpret_cast<Text>(reinterpret_cast<void (*)()>(GetProcAddress(fake, "fake_loader_user_data_folder")));
    ASSERT_TRUE(browser && profile);
    EXPECT_EQ(std::wstring(browser()), runtime);
    const std::wstring profile_folder = profile();
    EXPECT_TRUE(profile_folder.ends_with(L"\\kavri\\WebView2")) << utf8_from_wide(profile_folder);
    EXPECT_EQ(profile_folder.find(L"\\.kavri"), std::wstring::npos);
}

} // namespace
} // namespace kavri::platform
