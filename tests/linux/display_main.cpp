// main() of the display tests: every test of this program runs with a fresh,
// empty HOME (and XDG folders below it) on the display that
// tools/with-display provides, with GTK initialised the way the program does.
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/kavri-display-tests-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    unsetenv("USERPROFILE");
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home);
    return result;
}
