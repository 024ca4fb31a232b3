/*
 * Checks a record of which application was started for which query, first in memory and then in
 * its file. add_launch feeds a history, launch_score rates an application for a query at a given
 * time, and the text functions carry the history to disk and back. The file tests go through
 * record_launch, which has to read, change and replace the file as one step, since several writers
 * may share it. Times are passed in as plain seconds, so no result depends on the clock.
 */
#include "core/launch_history.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace kavri {
namespace {

constexpr std::int64_t start = 1'800'000'000; // a day in 2027
constexpr std::int64_t minute = 60;
// Times are in seconds, so a day is 24 * 60 * 60 = 86400.
constexpr std::int64_t day = 24 * 60 * minute;

// The applications in the order the history puts them forward for a query.
std::vector<std::string> order(const LaunchHistory& history, std::string_view query, std::int64_t now,
                               std::vector<std::string> apps) {
    // The sort is stable so that applications with equal scores stay in the order given. The
    // examples rely on this for applications that have learned nothing for the query.
    std::ranges::stable_sort(apps, [&](const std::string& a, const std::string& b) {
        // Higher scores come first. The comparison has to be strict, as a sort may not be told
        // that two equal elements each precede the other.
        return launch_score(history, query, a, now) > launch_score(history, query, b, now);
    });
    return apps;
}

struct Start {
    const char* query;
    const char* app;
    std::int64_t at;
};

TEST(launch_history, orders_by_how_often_and_how_lately_an_application_was_started) {
    struct example {
        const char* what;
        std::vector<Start> starts;
        const char* query;
        std::int64_t now;
        std::vector<std::string> order;
    };
    // This is the order without any learning; an example that expects it back shows that its
    // starts gave no push.
    const std::vector<std::string> apps = {"files", "firefox", "figma"};
    const example examples[] = {
        {"more starts first",
         {{"fi", "firefox", start}, {"fi", "firefox", start + 1}, {"fi", "files", start + 2}},
         "fi",
         start + 3 * minute,
         {"firefox", "files", "figma"}},
        {"a longer query keeps what its first letters learned",
         {{"fi", "files", start}, {"fi", "files", start + 1}, {"fir", "firefox", start + 2}},
         "fire",
         start + minute,
         {"files", "firefox", "figma"}},
        {"learned for other letters, no push",
         {{"web", "firefox", start}},
         "fi",
         start + minute,
         {"files", "firefox", "figma"}},
        {"weeks-old starts fade behind a few of today's",
         {{"fi", "firefox", start},
          {"fi", "firefox", start + 1},
          {"fi", "firefox", start + 2},
          {"fi", "firefox", start + 3},
          {"fi", "files", start + 21 * day},
          {"fi", "files", start + 21 * day + 1}},
         "fi",
         start + 21 * day + minute,
         {"files", "firefox", "figma"}},
        {"a start from a blank query teaches nothing",
         {{"", "figma", start}, {"  ", "figma", start + 1}},
         "fi",
         start + minute,
         apps},
        {"full-width letters and case fold like the query's",
         {{"ＦＩ", "figma", start}},
         "fi",
         start + minute,
         {"figma", "files", "firefox"}},
    };
    // In the "fire" example two starts of files under "fi" outweigh one of firefox under "fir"; if
    // just the longest learned prefix counted, firefox would lead. In the example with old starts,
    // four that are 21 days old lose to two from the last minute.
    for (const auto& [what, starts, query, now, expected] : examples) {
        // A fresh history for each example keeps the starts of one from pushing another.
        LaunchHistory history;
        for (const auto& s : starts) add_launch(history, s.query, s.app, s.at);
        EXPECT_EQ(order(history, query, now, apps), expected) << what;
    }
}

// The scores of all applications at once are the ones asked one by one.
TEST(launch_history, scores_every_application_put_forward_for_a_query) {
    LaunchHistory history;
    add_launch(history, "fi", "firefox", start);
    add_launch(history, "fir", "firefox", start + day);
    add_launch(history, "fi", "files", start + 2 * day);
    add_launch(history, "web", "browser", start + 2 * day);
    const std::int64_t now = start + 2 * day + minute;
    // "firm" begins with both "fi" and "fir", so firefox gathers from two prefixes yet appears
    // once. "web" is no prefix of it, which leaves browser out.
    auto scores = launch_scores(history, "firm", now);
    // The test asks for no particular order from launch_scores, so it sorts the pairs by name
    // before comparing.
    std::ranges::sort(scores);
    ASSERT_EQ(scores.size(), 2u);
    // The doubles are compared exactly, so both functions have to add up a score in the same way.
    EXPECT_EQ(scores[0], (std::pair<std::string, double>{"files", launch_score(history, "firm", "files", now)}));
    EXPECT_EQ(scores[1],
              (std::pair<std::string, double>{"firefox", launch_score(history, "firm", "firefox", now)}));
    EXPECT_TRUE(launch_scores(history, " ", now).empty());
}

TEST(launch_history, stays_bounded_and_forgets_the_rarest_first) {
    LaunchHistory history;
    // The often used entry goes in first and is the oldest at the end, so forgetting by age alone
    // would drop it. The loop after it adds 20000 different applications, started once each, under
    // 5000 queries.
    for (int i = 0; i < 200; ++i) add_launch(history, "te", "terminal", start + i);
    // Appended: `"q" + std::to_string(i)` trips GCC 12's false -Wrestrict at -O3 (bug 105329).
    for (int i = 0; i < 20000; ++i)
        add_launch(history, std::string("q").append(std::to_string(i % 5000)),
                   std::string("app").append(std::to_string(i)), start + i);
    const std::string text = launch_history_to_text(history);
    // Small enough to read on every start, and still readable itself.
    EXPECT_LT(text.size(), std::size_t{100} * 1024);
    EXPECT_EQ(parse_launch_history(text), history);
    // The comparison is strict, so it would also fail if both entries had been forgotten and
    // scored alike.
    EXPECT_GT(launch_score(history, "te", "terminal", start + 20000),
              launch_score(history, "q1", "app1", start + 20000));
}

TEST(launch_history, reads_back_what_it_writes_and_rejects_what_is_not_a_history) {
    LaunchHistory history;
    add_launch(history, "メモ", "mousepad", start);
    add_launch(history, "ｶﾞｲ", "guide", start + 5);
    // The half-width letters check that whatever form a prefix is held in survives the trip
    // through text unchanged.
    EXPECT_EQ(parse_launch_history(launch_history_to_text(history)), history);
    // In turn: no JSON, a wrong outer type, no uses, uses that is no list, an entry that is no
    // object, a negative rank, a missing time and an application that is no string. One bad entry
    // makes the whole text unusable.
    for (const char* bad : {"", "[]", "{}", R"({"uses":{}})", R"({"uses":[1]})",
                            R"({"uses":[{"prefix":"a","app":"b","rank":-1,"last":0}]})",
                            R"({"uses":[{"prefix":"a","app":"b","rank":1}]})",
                            R"({"uses":[{"prefix":"a","app":2,"rank":1,"last":0}]})"}) {
        EXPECT_EQ(parse_launch_history(bad), std::nullopt) << bad;
    }
}

// Gives each test its own scratch home and the path of the history file inside it. The home has to
// be declared before the path, because members are initialised in that order and the path is built
// from it.
class launch_file : public ::testing::Test {
protected:
    kavri::testing::scratch_home home;
    std::filesystem::path path = home.data_dir() / "launches.json";

    // The data folder's names other than the file's own and its lock.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home.data_dir())) {
            const std::string name = entry.path().filename().string();
            // What is left over is a temporary file or a bad file set aside, so an empty result
            // means that writing cleaned up after itself.
            if (name != "launches.json" && name != ".launches.json.lock") names.push_back(name);
        }
        return names;
    }
};

TEST_F(launch_file, survives_a_restart_in_a_private_file) {
    ASSERT_TRUE(record_launch(path, "fi", "firefox", start));
    ASSERT_TRUE(record_launch(path, "fi", "firefox", start + 1));
    ASSERT_TRUE(record_launch(path, "fi", "files", start + 2));
    const LaunchHistory read = load_launch_history(path);
    EXPECT_EQ(order(read, "fi", start + minute, {"files", "firefox"}),
              (std::vector<std::string>{"firefox", "files"}));
#if !defined(_WIN32)
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must let the owner read and write and give
    // nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    EXPECT_TRUE(others().empty());
}

// What is held is what the file says, once it has been replaced too.
TEST_F(launch_file, the_held_history_follows_the_file) {
    // With no file yet there is still a history to look into, just an empty one.
    EXPECT_TRUE(held_launch_history(path)->uses.empty());
    ASSERT_TRUE(record_launch(path, "fi", "firefox", start));
    const auto first = held_launch_history(path);
    EXPECT_EQ(*first, load_launch_history(path));
    // Nothing was written between the two calls, so the second has to give what the first gave.
    EXPECT_EQ(held_launch_history(path), first);
    ASSERT_TRUE(record_launch(path, "fi", "files", start + 1));
    EXPECT_EQ(*held_launch_history(path), load_launch_history(path));
    EXPECT_EQ(held_launch_history(path)->uses.size(), 2u);
}

TEST_F(launch_file, keeps_an_unusable_file_aside_and_starts_afresh) {
    // Over 3 MiB and also cut off inside its array, so it is no valid history at whatever size is
    // allowed.
    const std::string huge = "{\"uses\":[" + std::string(3 * 1024 * 1024, ' ') + "x";
    for (const std::string& bad : {std::string("not json"), huge}) {
        // Clears the file set aside in the previous round; otherwise others() would find two names
        // the second time.
        std::filesystem::remove_all(home.data_dir());
        home.write(path, bad);
        EXPECT_TRUE(load_launch_history(path).uses.empty());
        ASSERT_TRUE(record_launch(path, "fi", "firefox", start));
        const LaunchHistory read = load_launch_history(path);
        ASSERT_EQ(read.uses.size(), 1u);
        EXPECT_EQ(read.uses[0].app, "firefox");
        const auto kept = others();
        ASSERT_EQ(kept.size(), 1u);
        // The bad file is kept byte for byte under another name, so its contents are not lost when
        // the new history takes its place.
        EXPECT_EQ(home.read(home.data_dir() / kept[0]), bad);
    }
}

TEST_F(launch_file, two_writers_at_once_lose_no_start) {
    constexpr int each = 40;
    std::vector<std::thread> writers;
    for (const char* app : {"firefox", "files"}) {
        // app is captured by value because the loop variable is gone before the thread may read
        // it. The other captures outlive the threads, which are joined below.
        writers.emplace_back([&, app] {
            for (int i = 0; i < each; ++i) EXPECT_TRUE(record_launch(path, "fi", app, start + i));
        });
    }
    for (auto& writer : writers) writer.join();
    // The expected result, built in memory without a file or a second writer. A start lost to the
    // other thread would make the score read from the file smaller.
    LaunchHistory alone;
    for (int i = 0; i < each; ++i) add_launch(alone, "fi", "firefox", start + i);
    const LaunchHistory read = load_launch_history(path);
    const std::int64_t now = start + each;
    EXPECT_EQ(launch_score(read, "fi", "firefox", now), launch_score(alone, "fi", "firefox", now));
    // Both applications were started at the same 40 times, so firefox in the reference history
    // serves for files too.
    EXPECT_EQ(launch_score(read, "fi", "files", now), launch_score(alone, "fi", "firefox", now));
    EXPECT_TRUE(others().empty());
}

} // namespace
} // namespace kavri
