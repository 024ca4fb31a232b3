// main() of the contract tests: the desktop is opened once, as the program
// does, and every test runs with a fresh, empty HOME.
#include "event_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/kavri-contract-tests-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", pattern, 1);
    unsetenv("USERPROFILE");
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(pattern);
    return result;
}
