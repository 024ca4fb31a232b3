// The stores in another process, with system calls made to fail by the
// fault-injection shim, and two processes saving at once.
#include "core/app_settings.h"
#include "core/snippets.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It stays outside the namespace so that it names
// the C library's variable.
extern char** environ;

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using namespace std::string_literals;

// A child that has been started but not yet waited for. Hand it to finish once: that reaps the
// process and deletes its output file.
struct tool_process {
    pid_t pid = -1;
    fs::path output;
};

// Starts the store tool with HOME as the test set it and, when given, a
// fault for the shim to inject.
tool_process start_tool(const scratch_home& home, const std::vector<std::string>& args,
                        const std::string& fault = "") {
    // The counter gives each run its own output file, so two children alive together never
    // truncate each other's. The file sits in the scratch root because tests compare the listing
    // of the data folder exactly.
    static int runs = 0;
    tool_process process;
    process.output = home.root() / ("tool-output-" + std::to_string(runs++));
    std::vector<std::string> env;
    // The child gets a copy of this process's environment, HOME included. The shim variables are
    // added to the copy alone, so the test's own reads and writes never meet the fault.
    for (char** variable = environ; *variable != nullptr; ++variable) env.emplace_back(*variable);
    if (!fault.empty()) {
        env.push_back("LD_PRELOAD="s + KAVRI_FAULT_SHIM);
        env.push_back("KAVRI_FAULT=" + fault);
    }
    std::vector<std::string> argv{KAVRI_STORE_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    // Pointers are taken only once both string vectors are complete, since a later push_back could
    // move the strings and leave them dangling. Both arrays must end in a null pointer.
    std::vector<char*> argv_pointers, env_pointers;
    for (auto& arg : argv) argv_pointers.push_back(arg.data());
    argv_pointers.push_back(nullptr);
    for (auto& variable : env) env_pointers.push_back(variable.data());
    env_pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to the file; standard error stays that of the test run.
    posix_spawn_file_actions_addopen(&actions, 1, process.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns the error number instead of setting errno, which is why the message is
    // built from its result.
    const int spawned =
        posix_spawn(&process.pid, argv[0].c_str(), &actions, nullptr, argv_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << std::strerror(spawned);
    return process;
}

struct tool_result {
    int exit_code = -1;
    std::string output;
};

tool_result finish(const tool_process& process) {
    int status = 0;
    // A signal may interrupt the wait. Without the retry, status would keep its initial 0 and read
    // as a clean exit.
    while (::waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {}
    tool_result result;
    // A child killed by a signal gives -1, which cannot be confused with the 0 or 1 the tests
    // expect.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = scratch_home::read(process.output);
    fs::remove(process.output);
    if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result;
}

tool_result run_tool(const scratch_home& home, const std::vector<std::string>& args,
                     const std::string& fault = "") {
    return finish(start_tool(home, args, fault));
}

// Produced by the stores' own serializers, so the tests can compare the files byte for byte.
// Values such as mono, dark and 250 differ from the defaults, so a silent fall back to those would
// show.
const std::string stored_snippets = snippets_to_text({Snippet{"kept", "safe", std::nullopt}});
const std::string stored_settings =
    settings_to_text(AppSettings{"Alt+K", "rose", "mono", {"/d"}, "dark", true, 250});

// The call name and error number go into the shim's specification; the text is what must follow
// "error: " in the output. As the shim fails every matching call, the EINTR case also shows that a
// read interrupted each time ends in an error and not in an endless retry.
struct read_fault {
    const char* call;
    int error;
    const char* text;
};
// A read the system refuses, at the open or at the read itself.
const read_fault read_faults[] = {
    {"read", EIO, "Input/output error (os error 5)"},
    {"read", EINTR, "Interrupted system call (os error 4)"},
    {"open", EMFILE, "Too many open files (os error 24)"},
    {"open", EACCES, "Permission denied (os error 13)"},
};

TEST(store_faults, a_save_whose_read_fails_fails_with_the_system_text_and_changes_nothing) {
    for (const auto& fault : read_faults) {
        for (const bool snippets : {true, false}) {
            scratch_home home;
            const char* name = snippets ? "snippets.json" : "settings.json";
            home.write_data(name, snippets ? stored_snippets : stored_settings);
            const std::string spec =
                std::string(fault.call) + ":" + std::to_string(fault.error) + ":*/.kavri/" + name;
            const auto result = snippets ? run_tool(home, {"save-snippet", "new"}, spec)
                                         : run_tool(home, {"save-settings", "Ctrl+J"}, spec);
            EXPECT_EQ(result.exit_code, 1) << spec;
            EXPECT_EQ(result.output, "error: "s + fault.text) << spec;
            EXPECT_EQ(home.read_data(name), snippets ? stored_snippets : stored_settings) << spec;
            // A file that could not be read must not be treated as a damaged one and moved away.
            EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{name}) << spec << ": nothing set aside";
        }
    }
}

TEST(store_faults, loading_for_display_with_a_failed_read_keeps_the_fallbacks) {
    scratch_home home;
    home.write_data("snippets.json", stored_snippets);
    home.write_data("settings.json", stored_settings);
    for (const auto& fault : read_faults) {
        const std::string spec = std::string(fault.call) + ":" + std::to_string(fault.error) + ":*/.kavri/*.json";
        EXPECT_EQ(run_tool(home, {"load-snippets"}, spec).output, "[]") << spec;
        const auto settings = run_tool(home, {"load-settings"}, spec);
        EXPECT_EQ(settings.output, settings_to_json(default_settings()).dump()) << spec;
    }
    // The same files without the fault: this shows that the empty lists above came from the failed
    // reads and not from unusable stored text.
    EXPECT_EQ(run_tool(home, {"load-snippets"}).output, snippets_to_json(*parse_snippets(stored_snippets)).dump())
        << "without the fault the stored list shows";
}

// What the settings dialog is given: a read that failed is told, never
// answered with the defaults, and the same file reads normally afterwards.
TEST(store_faults, reading_the_settings_for_the_page_fails_with_the_system_text_while_the_read_fails) {
    scratch_home home;
    home.write_data("settings.json", stored_settings);
    for (const auto& fault : read_faults) {
        const std::string spec = std::string(fault.call) + ":" + std::to_string(fault.error) + ":*/.kavri/*.json";
        const auto result = run_tool(home, {"read-settings"}, spec);
        EXPECT_EQ(result.exit_code, 1) << spec;
        EXPECT_EQ(result.output, "error: "s + fault.text) << spec;
    }
    const auto later = run_tool(home, {"read-settings"});
    EXPECT_EQ(later.exit_code, 0);
    EXPECT_EQ(later.output, settings_to_json(*parse_settings(stored_settings)).dump());
    EXPECT_EQ(home.read_data("settings.json"), stored_settings);
}

TEST(store_faults, a_write_or_flush_that_fails_leaves_the_old_file_and_no_temporary) {
    for (const char* call : {"write", "fsync"}) {
        scratch_home home;
        home.write_data("snippets.json", stored_snippets);
        // The pattern names the temporary file, not snippets.json, so the failure strikes while
        // the replacement is being written. Deleting the only snippet means that a save which went
        // through would visibly change the old file.
        const std::string spec =
            std::string(call) + ":" + std::to_string(ENOSPC) + ":*/.kavri/.snippets.json.tmp-*";
        const auto result = run_tool(home, {"delete-snippet", "kept"}, spec);
        EXPECT_EQ(result.output, "error: No space left on device (os error 28)") << call;
        EXPECT_EQ(home.read_data("snippets.json"), stored_snippets) << call;
        EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{"snippets.json"}) << call;
    }
}

// A read-only home once read "No such file or directory".
TEST(store_faults, a_data_folder_that_cannot_be_made_says_which_and_why) {
    scratch_home home;
    // The shim returns the error without calling the real mkdir, so the folder never appears and
    // one scratch home serves all three runs. Both saves must report the reason, while loading for
    // display still answers with an empty list.
    const std::string spec = "mkdir:" + std::to_string(EROFS) + ":*/.kavri";
    const std::string expected = "error: Failed to create the data folder: " + home.data_dir().string() +
                                 ": Read-only file system (os error 30)";
    EXPECT_EQ(run_tool(home, {"save-snippet", "x"}, spec).output, expected);
    EXPECT_EQ(run_tool(home, {"save-settings", "Alt+K"}, spec).output, expected);
    EXPECT_EQ(run_tool(home, {"load-snippets"}, spec).output, "[]");
    EXPECT_FALSE(fs::exists(home.data_dir()));
}

// Two copies of the program saving at once: every acknowledged save must be
// in the file at the end.
TEST(store_faults, two_processes_saving_at_once_lose_no_acknowledged_save) {
    scratch_home home;
    constexpr int saves = 500;
    // Both children are started before either is waited for; run_tool would run them one after the
    // other and no saves would overlap.
    const auto first = start_tool(home, {"save-snippets", "first", std::to_string(saves)});
    const auto second = start_tool(home, {"save-snippets", "second", std::to_string(saves)});
    const auto first_result = finish(first);
    const auto second_result = finish(second);
    // Each child must report all 500 saves, or the totals below would not tell a lost save from
    // one that was refused.
    EXPECT_EQ(first_result.output, std::to_string(saves));
    EXPECT_EQ(second_result.output, std::to_string(saves));

    const auto stored = parse_snippets(home.read_data("snippets.json"));
    ASSERT_TRUE(stored);
    std::set<std::string> titles;
    for (const auto& snippet : *stored) titles.insert(snippet.title);
    // The list size exposes lost entries, and the set of titles exposes duplicates that could make
    // up the number: both must be 1000. The loop then names the exact title that is absent.
    EXPECT_EQ(stored->size(), 2u * saves);
    EXPECT_EQ(titles.size(), 2u * saves);
    for (int i = 0; i < saves; ++i) {
        EXPECT_TRUE(titles.contains("first-" + std::to_string(i))) << i;
        EXPECT_TRUE(titles.contains("second-" + std::to_string(i))) << i;
    }
    EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{"snippets.json"}) << "no temporary left";
}

} // namespace
} // namespace kavri
