// main() of the contract tests: the desktop is opened once, as the program
// does, and every test runs with a fresh, empty HOME.
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// A new folder of the test run's own under the system's temporary folder.
std::filesystem::path make_scratch_home() {
#if defined(_WIN32)
    // The process id keeps runs side by side apart; a leftover folder of an
    // earlier run with the same id is taken over, empty.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kavri-contract-tests-" + std::to_string(GetCurrentProcessId()));
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!std::filesystem::create_directory(folder, error)) {
        std::fprintf(stderr, "cannot make %ls: %s\n", folder.c_str(), error.message().c_str());
        return {};
    }
    return folder;
#else
    char pattern[] = "/tmp/kavri-contract-tests-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return {};
    }
    return pattern;
#endif
}

// HOME points at `home` and USERPROFILE is gone, for this process and what
// it starts. On Windows _wputenv changes the system's copy of the
// environment as well as the C runtime's, so either way of reading sees it.
bool use_as_only_home(const std::filesystem::path& home) {
#if defined(_WIN32)
    return _wputenv((L"HOME=" + home.wstring()).c_str()) == 0 && _wputenv(L"USERPROFILE=") == 0;
#else
    return setenv("HOME", home.c_str(), 1) == 0 && unsetenv("USERPROFILE") == 0;
#endif
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path home = make_scratch_home();
    if (home.empty()) return 1;
    if (!use_as_only_home(home)) {
        std::perror("HOME");
        return 1;
    }
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    const int result = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return result;
}
