// A data file that cannot be used is told once per version of the file, and
// again, with where the original went, when a save keeps it aside.
#include "core/app_settings.h"
#include "core/data_problems.h"
#include "core/snippets.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;

// Listens for as long as it lives and keeps the problems in the order they were told. The listener
// captures this, so copying is ruled out: a copy would hear nothing, and its destructor would
// silence the original.
struct heard_problems {
    std::vector<DataFileProblem> problems;
    heard_problems() {
        set_data_problem_listener([this](const DataFileProblem& problem) { problems.push_back(problem); });
    }
    // Without this the listener would keep a pointer to an object that is gone, and the next
    // problem told would write through it.
    ~heard_problems() { set_data_problem_listener(nullptr); }
    heard_problems(const heard_problems&) = delete;
    heard_problems& operator=(const heard_problems&) = delete;
};

// A later version of a file is another file to tell of, even when it is
// written within the same clock tick.
void write_later(const scratch_home& home, const char* name, std::string_view bytes) {
    home.write_data(name, bytes);
    fs::last_write_time(home.data_dir() / name,
                        fs::last_write_time(home.data_dir() / name) + std::chrono::hours(1));
}

TEST(data_problems, an_unusable_file_is_told_once_per_version_and_again_when_kept_aside) {
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"snippets.json", "\xEF\xBB\xBF[]", "it begins with a byte-order mark"},
        {"snippets.json", "[{\"title\": \"a\", \"content\": \"b\"}]x", "it is not JSON of the expected form"},
        {"settings.json", "\xEF\xBB\xBF{}", "it begins with a byte-order mark"},
        {"settings.json", "{\"shortcut\": 1}", "it is not JSON of the expected form"},
    };
    for (const auto& c : cases) {
        scratch_home home;
        heard_problems heard;
        // The view makes this a comparison of characters; == on two plain char pointers would
        // compare addresses. The flag then picks the load and save that belong to the file.
        const bool snippets = std::string_view(c.name) == "snippets.json";
        // True when the file gives nothing usable: no snippets, or settings equal to the defaults.
        // After the save the same call must turn false.
        const auto read = [&] {
            return snippets ? load_snippets().empty() : load_settings() == default_settings();
        };
        home.write_data(c.name, c.bytes);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(read()) << c.name << ": reads as nothing stored";
        ASSERT_EQ(heard.problems.size(), 1u) << c.name << ": read three times, told once";
        EXPECT_EQ(heard.problems[0].file, home.data_dir() / c.name);
        EXPECT_EQ(heard.problems[0].reason, c.reason);
        EXPECT_FALSE(heard.problems[0].kept);

        // The added space leaves the content as unusable as before but makes it longer, so the
        // copy kept later can be told from the first version.
        write_later(home, c.name, c.bytes + " ");
        EXPECT_TRUE(read());
        ASSERT_EQ(heard.problems.size(), 2u) << c.name << ": another version is told again";

        // These values have to differ from the defaults, because read() recognises a usable
        // settings file only by that difference.
        SettingsUpdate update{"Alt+Space", "rose", {}, {}, {}, {}, {}};
        ASSERT_TRUE(snippets ? save_snippet(Snippet{"t", "c", std::nullopt}).has_value()
                             : save_settings(update).has_value());
        ASSERT_EQ(heard.problems.size(), 3u) << c.name;
        // The reference is good only until the vector grows, so its last use comes before the next
        // read.
        const auto& kept = heard.problems[2];
        EXPECT_EQ(kept.file, home.data_dir() / c.name);
        ASSERT_TRUE(kept.kept);
        EXPECT_EQ(scratch_home::read(*kept.kept), c.bytes + " ") << c.name << ": the original, byte for byte";
        EXPECT_FALSE(read()) << c.name << ": the new file is usable";
        EXPECT_EQ(heard.problems.size(), 3u) << c.name;
    }
}

TEST(data_problems, a_missing_file_or_a_refused_save_keeps_nothing_aside) {
    scratch_home home;
    heard_problems heard;
    EXPECT_TRUE(load_snippets().empty());
    EXPECT_EQ(load_settings(), default_settings());
    EXPECT_TRUE(heard.problems.empty());
    // A file without write permission is refused before anything is renamed.
    home.write_data("snippets.json", "not json");
    // The owner may still read, so the load can find the text unusable, while the save has to give
    // up for lack of write permission.
    fs::permissions(home.data_dir() / "snippets.json", fs::perms::owner_read);
    EXPECT_TRUE(load_snippets().empty());
    EXPECT_FALSE(save_snippet(Snippet{"t", "c", std::nullopt}));
    // One problem covers both calls: the load tells of the file and the refused save adds nothing.
    ASSERT_EQ(heard.problems.size(), 1u) << "told as unusable, and nothing more";
    EXPECT_FALSE(heard.problems[0].kept);
    // Had the save renamed the file before it was refused, a name with a suffix would stand here.
    EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{"snippets.json"});
}

TEST(data_problems, the_notice_names_the_file_and_where_the_original_is) {
    const DataFileProblem in_place{fs::path("/h/.kavri/snippets.json"), "it begins with a byte-order mark", {}};
    const auto before = data_problem_notice(in_place);
    EXPECT_NE(before.summary.find("snippets.json"), std::string::npos);
    EXPECT_NE(before.body.find("/h/.kavri/snippets.json"), std::string::npos);
    EXPECT_NE(before.body.find("it begins with a byte-order mark"), std::string::npos);
    // Nothing has been kept aside yet, but the notice must already say how the name of the kept
    // original will begin.
    EXPECT_NE(before.body.find("snippets.json.unreadable-"), std::string::npos);

    // Now kept is set, so the notice must give the whole path of that copy, down to its number.
    const DataFileProblem kept{in_place.file, in_place.reason, fs::path("/h/.kavri/snippets.json.unreadable-1")};
    const auto after = data_problem_notice(kept);
    EXPECT_NE(after.body.find("/h/.kavri/snippets.json.unreadable-1"), std::string::npos);
}

} // namespace
} // namespace kavri
