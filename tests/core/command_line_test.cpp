/*
 * Runs parse_command_line on argument lists without the program name, and checks the action and
 * values it returns or the argument its error text names.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavri {
namespace {

// Takes a vector so that tests can pass a braced list. The views point at string literals, which
// outlive the result.
std::expected<CommandLine, std::string> parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(command_line, each_option_selects_its_action) {
    using A = CommandLineAction;
    // An empty line means run. --exit-when-loaded also leaves the action at run, since it sets a
    // flag instead of choosing an action.
    const std::pair<std::vector<std::string_view>, A> examples[] = {
        {{}, A::run},
        {{"--help"}, A::help},
        {{"-h"}, A::help},
        {{"--version"}, A::version},
        {{"--toggle"}, A::toggle},
        {{"--show"}, A::show},
        {{"--hide"}, A::hide},
        {{"--quit"}, A::quit},
        {{"--autostart", "on"}, A::autostart_on},
        {{"--autostart", "off"}, A::autostart_off},
        {{"--autostart=on"}, A::autostart_on},
        {{"--autostart=off"}, A::autostart_off},
        {{"--exit-when-loaded"}, A::run},
    };
    for (const auto& [args, action] : examples) {
        const auto line = parse(args);
        // The empty example has no args[0], hence the guard in the message.
        ASSERT_TRUE(line) << (args.empty() ? "(none)" : args[0]) << ": " << line.error();
        EXPECT_EQ(line->action, action) << (args.empty() ? "(none)" : args[0]);
    }
}

TEST(command_line, test_options_keep_their_values) {
    const auto shot = parse({"--screenshot", "out.png"});
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->screenshot_path, "out.png");
    EXPECT_FALSE(shot->exit_when_loaded);
    const auto loaded = parse({"--exit-when-loaded"});
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->exit_when_loaded);
    EXPECT_FALSE(loaded->screenshot_path);
}

TEST(command_line, bad_lines_fail_with_a_reason_naming_the_option) {
    // The second string must appear in the error. Where two options clash it is the later one, as
    // the first was fine when it was read. A wrong value, such as "yes", is named itself; a
    // missing or empty one is reported by its option.
    const std::pair<std::vector<std::string_view>, std::string_view> examples[] = {
        {{"--bogus"}, "--bogus"},
        {{"toggle"}, "toggle"},
        {{"--toggle", "--hide"}, "--hide"},
        {{"--version", "--help"}, "--help"},
        {{"--autostart"}, "--autostart"},
        {{"--autostart", "yes"}, "yes"},
        {{"--autostart="}, "--autostart"},
        {{"--autostart", "on", "--toggle"}, "--toggle"},
        {{"--screenshot"}, "--screenshot"},
        {{"--screenshot", "a.png", "--screenshot", "b.png"}, "--screenshot"},
        {{"--screenshot", "a.png", "--exit-when-loaded"}, "--exit-when-loaded"},
        {{"--toggle", "--exit-when-loaded"}, "--exit-when-loaded"},
    };
    for (const auto& [args, named] : examples) {
        const auto line = parse(args);
        ASSERT_FALSE(line) << args.back();
        EXPECT_NE(line.error().find(named), std::string::npos) << line.error();
    }
}

} // namespace
} // namespace kavri
