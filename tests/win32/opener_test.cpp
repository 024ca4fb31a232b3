// The opener against handlers registered for a file type and a URL scheme
// of the tests' own (kavri_open_handler, which records how it was started).
#include "platform/opener.h"

#include "helper_process.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

namespace kavri::platform {
namespace {

// Wine reads file types from the machine's classes only, so the handler is
// registered there; the values are the same for every test process.
void set_class_value(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    // Opens the key if it is already there, so repeated runs write over the same values. A failed
    // assertion leaves only this function; the caller goes on with its next value.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS)
        << utf8_from_wide(key);
    // The size of a REG_SZ value is in bytes and includes the ending null: "kavri.testfile" has 14
    // characters, so (14 + 1) * 2 = 30.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    // A null name writes the key's default value, which is where Windows looks for a type's class
    // name and a verb's command.
    EXPECT_EQ(RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

// Registers the types once for the suite, then points KAVRI_OPEN_RECORD at a record file in each
// test's own scratch folder. The handler learns that path through the environment it inherits, so
// the variable must be set before anything is opened.
class win32_opener : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The quotes around %1 keep a path with spaces together as one argument; those around the
        // program do the same for its own path.
        const std::wstring command =
            L"\"" + test::beside_this_program(L"kavri_open_handler.exe").wstring() + L"\" \"%1\"";
        set_class_value(L".kavritest", nullptr, L"kavri.testfile");
        set_class_value(L"kavri.testfile\\shell\\open\\command", nullptr, command);
        set_class_value(L"kavri-test", nullptr, L"URL:kavri test");
        // The presence of a value with this name marks the class as a URL scheme.
        set_class_value(L"kavri-test", L"URL Protocol", L"");
        set_class_value(L"kavri-test\\shell\\open\\command", nullptr, command);
        // A type whose default verb is not "open": "open" would hand the
        // handler a marker first.
        const std::wstring handler = L"\"" + test::beside_this_program(L"kavri_open_handler.exe").wstring() + L"\"";
        set_class_value(L".kavriplay", nullptr, L"kavri.playfile");
        // The default value of the shell key names the type's default verb, here play.
        set_class_value(L"kavri.playfile\\shell", nullptr, L"play");
        set_class_value(L"kavri.playfile\\shell\\open\\command", nullptr, handler + L" open-verb \"%1\"");
        set_class_value(L"kavri.playfile\\shell\\play\\command", nullptr, command);
    }

    void SetUp() override { SetEnvironmentVariableW(L"KAVRI_OPEN_RECORD", record.c_str()); }
    void TearDown() override { SetEnvironmentVariableW(L"KAVRI_OPEN_RECORD", nullptr); }

    // The handler's record: its parent process and its arguments.
    struct Started {
        DWORD parent = 0;
        std::vector<std::string> arguments;
    };
    // Nullopt when no record appeared. The handler renames its finished file into place, so a
    // record that can be read is complete.
    std::optional<Started> handler_started() const {
        const auto text = test::wait_for_file(record);
        if (!text) return std::nullopt;
        std::istringstream lines(*text);
        Started started;
        std::string line;
        std::getline(lines, line);
        // Takes what follows the first space: "parent 1234" gives 1234. The remaining lines are
        // the arguments, one per line.
        started.parent = static_cast<DWORD>(std::stoul(line.substr(line.find(' ') + 1)));
        while (std::getline(lines, line)) started.arguments.push_back(line);
        return started;
    }

    test::ScratchFolder scratch;
    // Members are initialised in the order they are declared, so scratch has to stay above record.
    std::filesystem::path record = scratch.path / L"handler-started.txt";
};

// Characters a command interpreter would take apart or expand.
const wchar_t* const file_names[] = {
    L"with space.kavritest", L"R&D notes.kavritest",    L"caret^name.kavritest",
    L"50% off.kavritest",    L"日本語の名前.kavritest", L"all of them & ^ 100% 資料 (2).kavritest",
};

TEST_F(win32_opener, hands_the_file_to_its_handler_with_the_path_intact_and_no_shell_between) {
    for (const wchar_t* name : file_names) {
        SCOPED_TRACE(utf8_from_wide(name));
        const auto file = scratch.path / name;
        // The handle is opened without sharing, so it must be closed before the opener and the
        // handler touch the file.
        HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(created, INVALID_HANDLE_VALUE);
        CloseHandle(created);
        // Without this, the wait for the next record would find the one left by the previous name
        // and compare the wrong arguments.
        std::filesystem::remove(record);

        const std::string target = utf8_from_wide(file.wstring());
        const auto opened = open_with_default_handler(target);
        ASSERT_TRUE(opened) << opened.error();
        const auto started = handler_started();
        ASSERT_TRUE(started) << "the handler never ran";
        // With a command interpreter in between, the parent would be that interpreter's process
        // and not this one.
        EXPECT_EQ(started->parent, GetCurrentProcessId());
        // Two or more arguments mean the path was split, for example at a space. The assertion is
        // fatal because the next line indexes the first element.
        ASSERT_EQ(started->arguments.size(), 1u);
        EXPECT_EQ(started->arguments[0], target);
    }
}

TEST_F(win32_opener, uses_the_types_default_verb) {
    const auto file = scratch.path / L"song.kavriplay";
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    const std::string target = utf8_from_wide(file.wstring());
    const auto opened = open_with_default_handler(target);
    ASSERT_TRUE(opened) << opened.error();
    const auto started = handler_started();
    ASSERT_TRUE(started) << "the handler never ran";
    // The open verb's command would give two arguments, "open-verb" and the path, so comparing the
    // whole list tells the two verbs apart.
    EXPECT_EQ(started->arguments, std::vector<std::string>{target}) << "not the default verb's command";
}

TEST_F(win32_opener, hands_an_address_to_its_schemes_handler_unchanged) {
    // Decoding would turn R%26D into R&D, and a command interpreter would act on the bare & and ^,
    // so either kind of change shows up in the comparison below.
    const std::string address = "kavri-test:search?q=R%26D%20%E8%B3%87%E6%96%99&lang=ja^x";
    const auto opened = open_with_default_handler(address);
    ASSERT_TRUE(opened) << opened.error();
    const auto started = handler_started();
    ASSERT_TRUE(started) << "the handler never ran";
    EXPECT_EQ(started->parent, GetCurrentProcessId());
    ASSERT_EQ(started->arguments.size(), 1u);
    EXPECT_EQ(started->arguments[0], address);
}

TEST_F(win32_opener, a_missing_file_fails_with_the_systems_text) {
    // The extension has a registered handler, so the missing file is the only reason left for the
    // call to fail.
    const auto opened =
        open_with_default_handler(utf8_from_wide((scratch.path / L"nothing here.kavritest").wstring()));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), windows_error_text(ERROR_FILE_NOT_FOUND));
}

TEST_F(win32_opener, a_file_of_a_type_with_no_handler_fails_with_an_error_text) {
    // No test registers this extension, and the file does exist, so the failure comes from the
    // type and not from the path.
    const auto file = scratch.path / L"unknown type.kavrinone";
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    const auto opened = open_with_default_handler(utf8_from_wide(file.wstring()));
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().empty());
    EXPECT_EQ(opened.error().find("error "), std::string::npos) << "no text from the system: " << opened.error();
    // System messages can contain insert markers such as %1 for a file name; one still present
    // here would reach the user unfilled.
    EXPECT_EQ(opened.error().find("%1"), std::string::npos) << opened.error();
    EXPECT_FALSE(std::filesystem::exists(record)) << "something was started";
}

} // namespace
} // namespace kavri::platform
