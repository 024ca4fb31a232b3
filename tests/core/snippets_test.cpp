/*
 * Checks how the snippet list is turned into text and back, and how loading, saving and deleting
 * treat the file on disk. The first tests work on text alone: the exact layout written, what is
 * accepted, and what is refused as a whole. The others go through a scratch home, usually by
 * changing the list and then comparing both the loaded snippets and the raw file. A recurring rule
 * is that an unusable file reads as an empty list but is moved aside, not lost, once a change has
 * to write a new one. If that write fails, the old file returns to its place.
 */
#include "core/snippets.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using namespace std::string_literals;

using tag_list = std::vector<std::string>;

Snippet titled(std::string title) { return Snippet{std::move(title), "text", std::nullopt}; }

// Keeps order and repeats, so a comparison shows where a snippet was added and which of several
// equal titles are left.
std::vector<std::string> titles(const std::vector<Snippet>& snippets) {
    std::vector<std::string> out;
    for (const auto& snippet : snippets) out.push_back(snippet.title);
    return out;
}

std::vector<std::string> kept_contents(const scratch_home& home) { return home.kept_contents("snippets.json"); }

TEST(snippets, file_layout_is_byte_exact) {
    // The three cover tags that are filled, absent and empty, along with text outside ASCII,
    // characters JSON must escape, and empty strings.
    const std::vector<Snippet> snippets = {
        {"Greeting", "Hello", tag_list{"mail", "work space"}},
        {"\xE6\x8C\xA8\xE6\x8B\xB6", "line one\nline \"two\"\t\\end", std::nullopt},
        {"", "", tag_list{}},
    };
    EXPECT_EQ(snippets_to_text(snippets),
              "[\n"
              "  {\n"
              "    \"title\": \"Greeting\",\n"
              "    \"content\": \"Hello\",\n"
              "    \"tags\": [\n"
              "      \"mail\",\n"
              "      \"work space\"\n"
              "    ]\n"
              "  },\n"
              "  {\n"
              "    \"title\": \"\xE6\x8C\xA8\xE6\x8B\xB6\",\n"
              "    \"content\": \"line one\\nline \\\"two\\\"\\t\\\\end\",\n"
              "    \"tags\": null\n"
              "  },\n"
              "  {\n"
              "    \"title\": \"\",\n"
              "    \"content\": \"\",\n"
              "    \"tags\": []\n"
              "  }\n"
              "]");
    EXPECT_EQ(parse_snippets(snippets_to_text(snippets)), snippets);
    EXPECT_EQ(snippets_to_text({}), "[]");
    // The compact form has the same members in the same order, without the white space.
    EXPECT_EQ(snippets_to_json(snippets).dump(),
              "[{\"title\":\"Greeting\",\"content\":\"Hello\",\"tags\":[\"mail\",\"work space\"]},"
              "{\"title\":\"\xE6\x8C\xA8\xE6\x8B\xB6\",\"content\":\"line one\\nline \\\"two\\\"\\t\\\\end\","
              "\"tags\":null},{\"title\":\"\",\"content\":\"\",\"tags\":[]}]");
}

TEST(snippets, reads_usable_files) {
    struct example {
        std::string text;
        std::vector<Snippet> expected;
    };
    // Missing tags and null tags both read as std::nullopt, while [] reads as an empty list.
    // Repeated tags and repeated titles are kept, members may come in a different order, and
    // unknown ones such as id are dropped.
    const example examples[] = {
        {"[]", {}},
        {" \r\n[ ]\t\n", {}},
        {"[{\"title\":\"a\",\"content\":\"b\"}]", {{"a", "b", std::nullopt}}},
        {"[{\"content\":\"b\",\"tags\":null,\"title\":\"a\"}]", {{"a", "b", std::nullopt}}},
        {"[{\"title\":\"a\",\"content\":\"b\",\"tags\":[\"x\",\"x\"],\"id\":7,\"more\":{}}]",
         {{"a", "b", tag_list{"x", "x"}}}},
        {"[{\"title\":\"a\",\"content\":\"b\",\"tags\":[]},{\"title\":\"a\",\"content\":\"c\"}]",
         {{"a", "b", tag_list{}}, {"a", "c", std::nullopt}}},
        // Other members may hold anything, nested as deep as it likes.
        {"[{\"x\":[{\"title\":1,\"tags\":{}},[[\"s\"]]],\"title\":\"a\",\"content\":\"b\",\"y\":{\"content\":null}}"
         "]",
         {{"a", "b", std::nullopt}}},
    };
    for (const auto& e : examples) EXPECT_EQ(parse_snippets(e.text), e.expected) << e.text;
}

TEST(snippets, refuses_unusable_files_as_a_whole) {
    // One bad element spoils the list: a good snippet followed by {"title":"c"} gives a failure,
    // not a list of one. A failure is also not the same as an empty list, since "[]" is usable and
    // "" is not. A member named twice is refused even inside an unknown member.
    const std::string refused[] = {
        "",
        "\xEF\xBB\xBF[]",
        "[] x",
        "{}",
        "null",
        "[{\"title\":\"a\",\"content\":\"b\"},{\"title\":\"c\"}]",               // no content
        "[{\"content\":\"b\"}]",                                                  // no title
        "[{\"title\":1,\"content\":\"b\"}]",
        "[{\"title\":\"a\",\"content\":null}]",
        "[{\"title\":\"a\",\"content\":\"b\",\"tags\":\"x\"}]",
        "[{\"title\":\"a\",\"content\":\"b\",\"tags\":[\"x\",1]}]",
        "[{\"title\":\"a\",\"content\":\"b\",\"tags\":[null]}]",
        "[{\"title\":\"a\",\"content\":\"b\",\"title\":\"c\"}]",                 // named twice
        "[{\"title\":\"a\",\"content\":\"b\"}, \"x\"]",
        "[[]]",
        "[{\"title\":\"a\",\"content\":\"b\",\"tags\":[[\"x\"]]}]",
        "[{\"title\":\"a\",\"content\":\"b\",\"tags\":[],\"tags\":null}]",
        "[{\"title\":\"a\",\"content\":\"b\",\"more\":{\"k\":1,\"k\":2}}]",  // named twice, deeper
        "[{\"title\":\"a\",\"content\":\"b\",\"title\":{}}]",
        "[{\"title\":\"a\",\"content\":\"b\"}]]",
        "[{\"title\":\"a\",\"content\":\"b\"}",
        "[\"x\"]",
        "[1]",
        "[{\"title\":\"\xFF\",\"content\":\"b\"}]",
    };
    for (const auto& text : refused) EXPECT_FALSE(parse_snippets(text)) << text;
}

TEST(snippets, fresh_system_lists_nothing_and_the_first_save_creates_the_file) {
    scratch_home home;
    EXPECT_TRUE(load_snippets().empty());
    // Reading must not create the file; only the save below does.
    EXPECT_FALSE(fs::exists(home.data_dir() / "snippets.json"));
    ASSERT_TRUE(save_snippet(Snippet{"a", "b", std::nullopt}));
    EXPECT_EQ(home.read_data("snippets.json"), snippets_to_text({{"a", "b", std::nullopt}}));
}

TEST(snippets, saving_appends_and_deleting_removes_every_exact_match) {
    scratch_home home;
    // A title already in the list is no obstacle: the second A is added at the end as a snippet of
    // its own.
    for (const char* title : {"A", "B", "A"}) ASSERT_TRUE(save_snippet(titled(title)));
    EXPECT_EQ(titles(load_snippets()), (std::vector<std::string>{"A", "B", "A"}));

    // Both snippets titled A go in one call, so A, B, A becomes B.
    ASSERT_TRUE(delete_snippet("A"));
    EXPECT_EQ(titles(load_snippets()), std::vector<std::string>{"B"});
    ASSERT_TRUE(delete_snippet("B"));
    // Deleting the last snippet leaves a file with an empty list rather than no file.
    EXPECT_EQ(home.read_data("snippets.json"), "[]");
}

TEST(snippets, deleting_compares_titles_exactly) {
    scratch_home home;
    // Compact on disk: even a delete that removes nothing rewrites it pretty.
    const std::vector<Snippet> stored = {titled("A"), titled(" a"), titled("\xC3\xA9"), titled("e\xCC\x81")};
    home.write_data("snippets.json", snippets_to_json(stored).dump());
    // Each title is near a stored one but differs in case, in a space at the end, or by being
    // empty. Nothing matches, and the delete still counts as a success.
    for (const char* title : {"a", "A ", "\xC3\x89", ""}) {
        ASSERT_TRUE(delete_snippet(title));
        EXPECT_EQ(load_snippets(), stored) << title;
    }
    // The file started out compact, so the indented text shows that the deletes above did write it
    // again.
    EXPECT_EQ(home.read_data("snippets.json"), snippets_to_text(stored));
    // The letter e with a combining accent looks like the single character \xC3\xA9 but has other
    // bytes. Only the snippet with the same bytes goes, so titles are not normalised before they
    // are compared.
    ASSERT_TRUE(delete_snippet("e\xCC\x81"));
    EXPECT_EQ(titles(load_snippets()), (std::vector<std::string>{"A", " a", "\xC3\xA9"}));
}

TEST(snippets, tags_absent_and_empty_are_stored_as_given) {
    scratch_home home;
    ASSERT_TRUE(save_snippet(Snippet{"none", "x", std::nullopt}));
    ASSERT_TRUE(save_snippet(Snippet{"empty", "x", tag_list{}}));
    // Looks at the raw text, because the two forms must already differ on disk for a later load to
    // tell them apart.
    const std::string text = home.read_data("snippets.json");
    EXPECT_NE(text.find("\"tags\": null"), std::string::npos);
    EXPECT_NE(text.find("\"tags\": []"), std::string::npos);
}

TEST(snippets, awkward_text_comes_back_unchanged) {
    scratch_home home;
    const Snippet awkward{"\"quoted\" \\ \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                          "tab\there\r\nnew line \x01 \xF0\x9F\x98\x80", tag_list{" ", "\xE3\x82\xBF\xE3\x82\xB0"}};
    ASSERT_TRUE(save_snippet(awkward));
    EXPECT_EQ(load_snippets(), std::vector<Snippet>{awkward});
    const std::string text = home.read_data("snippets.json");
    EXPECT_NE(text.find("\\\"quoted\\\" \\\\ \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos);
    EXPECT_NE(text.find("tab\\there\\r\\nnew line \\u0001 \xF0\x9F\x98\x80"), std::string::npos);
}

TEST(snippets, an_unusable_file_reads_as_empty_and_is_left_alone_by_reading) {
    scratch_home home;
    // Well-formed JSON, but without a content, so it is unusable by its members rather than by its
    // syntax.
    const std::string broken = "[{\"title\":\"kept\"}]";
    home.write_data("snippets.json", broken);
    EXPECT_TRUE(load_snippets().empty());
    EXPECT_EQ(home.read_data("snippets.json"), broken);
    EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{"snippets.json"});
}

// Writing a list built from an unusable file would lose what it holds.
TEST(snippets, changing_an_unusable_file_first_keeps_it_under_a_new_name) {
    // Four kinds of unusable: empty, starting with a byte order mark, lacking a content, and cut
    // off before the closing bracket.
    const std::string broken[] = {"", "\xEF\xBB\xBF[]", "[{\"title\":\"only a title\"}]", "[{\"title\":\"a\"}"};
    for (const bool deleting : {false, true}) {
        for (const auto& content : broken) {
            scratch_home home;
            home.write_data("snippets.json", content);
            ASSERT_TRUE(deleting ? delete_snippet("a") : save_snippet(titled("new")));
            EXPECT_EQ(kept_contents(home), std::vector<std::string>{content});
            // The two names are the new file and the one kept aside.
            EXPECT_EQ(home.data_dir_names().size(), 2u);
            // The new list starts from nothing: a save leaves just its own snippet, and a delete
            // leaves an empty list even where the broken text had the title a.
            EXPECT_EQ(home.read_data("snippets.json"), deleting ? "[]" : snippets_to_text({titled("new")}));
        }
    }
}

TEST(snippets, each_unusable_file_is_kept_under_its_own_name) {
    scratch_home home;
    home.write_data("snippets.json", "first");
    ASSERT_TRUE(save_snippet(titled("x")));
    // Overwrites the usable list from the save above, so the next save has a second unusable file
    // to keep; it must not replace the first one.
    home.write_data("snippets.json", "second");
    ASSERT_TRUE(save_snippet(titled("y")));
    auto kept = kept_contents(home);
    // Sorted because the order in which the kept files are listed does not matter here.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

// A file-size limit makes the write of the new list fail after the old
// file was moved aside; it is then put back where it was.
#if !defined(_WIN32)
TEST(snippets, an_unusable_file_kept_aside_comes_back_when_the_write_fails) {
    scratch_home home;
    home.write_data("snippets.json", "not json");
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the save can report.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit is lowered, so it can be raised again without privileges. The 100000
    // bytes of content below are far beyond 4096.
    small.rlim_cur = 4096;
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    const auto saved = save_snippet(Snippet{"big", std::string(100000, 'x'), std::nullopt});
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
    // Checked only after the limit and the handler are restored: a failed ASSERT returns at once
    // and would leave the limit on the tests that follow.
    ASSERT_TRUE(limited);

    EXPECT_EQ(saved, std::unexpected("File too large (os error 27)"s));
    // A single name means that neither the half-written new file nor the kept-aside name is left
    // behind.
    EXPECT_EQ(home.data_dir_names(), std::vector<std::string>{"snippets.json"});
    EXPECT_EQ(home.read_data("snippets.json"), "not json");
}
#endif

TEST(snippets, write_snippets_writes_the_given_path) {
    scratch_home home;
    const fs::path target = home.root() / "elsewhere.json";
    ASSERT_TRUE(write_snippets(target, {titled("A")}));
    EXPECT_EQ(scratch_home::read(target), snippets_to_text({titled("A")}));
    // The byte FF cannot occur in UTF-8, so the text cannot be written as JSON. The error must
    // come before the target is touched, which still holds A afterwards.
    const auto refused = write_snippets(target, {Snippet{"bad \xFF", "", std::nullopt}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("invalid UTF-8"), std::string::npos) << refused.error();
    EXPECT_EQ(scratch_home::read(target), snippets_to_text({titled("A")}));
}

TEST(snippets, a_save_clears_what_crashed_writes_left_and_nothing_else) {
    scratch_home home;
    home.write_data("snippets.json", snippets_to_text({titled("A")}));
    // The two numbers at the end differ from the next file's, yet both files go: the name in front
    // of them decides. Leftovers of settings.json and the .bak file do not match and stay.
    home.write_data(".snippets.json.tmp-123-0", "[{\"half\": ");
    home.write_data(".snippets.json.tmp-99999-41", std::string(1000, 'x'));
    home.write_data(".settings.json.tmp-123-0", "settings' own");
    home.write_data("snippets.json.bak", "user's copy");
    ASSERT_TRUE(save_snippet(titled("B")));
    EXPECT_EQ(home.data_dir_names(),
              (std::vector<std::string>{".settings.json.tmp-123-0", "snippets.json", "snippets.json.bak"}));
    EXPECT_EQ(titles(load_snippets()), (std::vector<std::string>{"A", "B"}));
}

} // namespace
} // namespace kavri
