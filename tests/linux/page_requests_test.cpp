// The page's messages through PageRequests with a table of stand-in
// commands, one of which blocks until the test lets it go: what may answer
// meanwhile, what must wait, and where everything runs.
#include "app/page_requests.h"
#include "desktop_test_support.h"

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavri {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// One call of an answer callback. The thread is compared at the time of the call, because the
// records are looked at later, from the test's own thread.
struct Answered {
    std::string name;
    std::expected<std::string, std::string> answer;
    bool on_main_thread;
};

// Offers commands for three places: the two saves share the default one and run in order,
// search_files has the search queue and focus_window runs on the main thread. Blocking the first
// save therefore shows which of the others depend on it.
class page_requests : public ::testing::Test {
protected:
    page_requests()
        : requests({{"blocking_save", [this](const Json&) -> CommandResult { return ran("blocking_save", true); }},
                    {"save",
                     [this](const Json& args) -> CommandResult {
                         // Answers with the length of the content, so a test can tell from the
                         // answer which save it belongs to.
                         ran("save", false);
                         return Json(args.value("content", std::string()).size());
                     }},
                    {.name = "search_files",
                     .run = [this](const Json&) -> CommandResult { return ran("search_files", false); },
                     .place = CommandPlace::search_queue},
                    {.name = "focus_window",
                     .run = [this](const Json&) -> CommandResult { return ran("focus_window", false); },
                     .place = CommandPlace::main_thread}}) {}

    ~page_requests() override {
        // A test that stopped at a failed ASSERT may not have released the blocking command, which
        // would then wait forever and the drain below could not finish.
        let_go();
        // Whatever was left waiting drains before the queues go.
        pump_until([&] { return answered.size() == sent; }, 20s);
    }

    // Both a test and the destructor call this, and a second set_value on the same promise would
    // throw.
    void let_go() {
        if (!let_go_done) release.set_value();
        let_go_done = true;
    }

    CommandResult ran(const std::string& name, bool block) {
        {
            std::lock_guard lock(mutex);
            runs.push_back({name, std::this_thread::get_id() == main_thread});
        }
        // Waits after the lock is given up. Holding it would stop the commands on other threads at
        // the mutex too and hide what the test looks for. Once released, later waits return at
        // once.
        if (block) released.wait();
        return Json(name);
    }

    // The name is the test's own label for the answer and may differ from the one in the message,
    // as with "refused" for process.exit. The message is counted before it is handled, so an
    // answer given during the call cannot outrun the count.
    void send(const std::string& name, const Json& message) {
        ++sent;
        requests.handle(message.dump(), [this, name](std::expected<std::string, std::string> answer) {
            answered.push_back({name, std::move(answer), std::this_thread::get_id() == main_thread});
        });
    }
    void command(const std::string& name, Json args = Json::object()) {
        send(name, {{"kind", "command"}, {"name", name}, {"args", std::move(args)}});
    }

    std::vector<std::string> answered_names() const {
        std::vector<std::string> names;
        for (const auto& a : answered) names.push_back(a.name);
        return names;
    }
    bool answered_has(const std::string& name) const {
        for (const auto& a : answered)
            if (a.name == name) return true;
        return false;
    }

    // Taken while the fixture is constructed, which happens on the thread that runs the test and
    // its main loop.
    const std::thread::id main_thread = std::this_thread::get_id();
    std::promise<void> release;
    bool let_go_done = false;
    // Has to stay below release, from which it is initialised. Being shared, it can be waited on
    // by more than one run of the blocking command.
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> runs; // name, on the main thread
    std::vector<Answered> answered;
    std::size_t sent = 0;
    PageRequests requests; // last: its threads end before the records above go
};

TEST_F(page_requests, a_slow_save_holds_up_later_data_calls_only) {
    command("blocking_save");
    command("save", {{"content", "x"}});
    command("search_files");
    command("focus_window");
    send("window.hide", {{"kind", "shell"}, {"name", "window.hide"}, {"args", Json::object()}});
    send("refused", {{"kind", "shell"}, {"name", "process.exit"}, {"args", Json::object()}});
    send("malformed", {{"kind", "event"}, {"name", "x"}, {"args", Json::object()}});

    // Five of the seven messages can be answered while the save blocks: the search, the focus
    // command, the shell call, the refused one and the malformed one.
    ASSERT_TRUE(pump_until([&] { return answered.size() == 5; }, 20s)) << answered.size();
    EXPECT_FALSE(answered_has("blocking_save"));
    EXPECT_FALSE(answered_has("save")) << "a later write must not overtake an earlier one";

    let_go();
    ASSERT_TRUE(pump_until([&] { return answered.size() == 7; }, 20s));
    const auto names = answered_names();
    // Only the last two answers have a fixed order. The first five come from different places and
    // may arrive in any order.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"blocking_save", "save"}));
    // Successful answers are JSON text, so a string comes with its quotes and a number or null
    // without.
    for (const auto& a : answered) {
        EXPECT_TRUE(a.on_main_thread) << a.name << " was answered off the main thread";
        if (a.name == "refused")
            EXPECT_EQ(a.answer, std::unexpected(std::string("operation not allowed: process.exit")));
        else if (a.name == "malformed")
            EXPECT_EQ(a.answer, std::unexpected(std::string("malformed bridge message")));
        else if (a.name == "window.hide")
            EXPECT_EQ(a.answer, "null");
        else if (a.name == "save")
            EXPECT_EQ(a.answer, "1") << "the length of its content";
        else
            EXPECT_EQ(a.answer, "\"" + a.name + "\"");
    }
    std::lock_guard lock(mutex);
    // Shell and malformed messages never reach ran, so runs holds commands only, and of these just
    // focus_window may be on the main thread.
    for (const auto& [name, on_main] : runs) EXPECT_EQ(on_main, name == "focus_window") << name;
}

TEST_F(page_requests, a_large_message_is_read_off_the_main_thread_and_keeps_its_place) {
    // Large enough to be read on the data queue; the small save after it is
    // read at once but must still run after it.
    const std::string big(PageRequests::read_at_once_limit * 4, 'b');
    command("save", {{"content", big}});
    command("save", {{"content", "small"}});
    command("blocking_save");
    command("save", {{"content", big}});
    // The first two saves finish, while the blocking command holds back the large save behind it.
    ASSERT_TRUE(pump_until([&] { return answered.size() == 2; }, 20s));
    let_go();
    ASSERT_TRUE(pump_until([&] { return answered.size() == 4; }, 20s));
    std::vector<std::string> answers;
    for (const auto& a : answered) answers.push_back(a.answer.value_or("failed: " + a.answer.error()));
    // The sizes show the order: large, "small" with its 5 characters, the blocking command, large
    // again. Had the small save overtaken the first one, 5 would come first.
    EXPECT_EQ(answers, (std::vector<std::string>{std::to_string(big.size()), "5", "\"blocking_save\"",
                                                 std::to_string(big.size())}));
}

} // namespace
} // namespace kavri
