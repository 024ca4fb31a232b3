/*
 * Passes texts to record_clipboard_text one after another and looks at the list through
 * clipboard_history_snapshot or clipboard_history_since. The caller owns both the history and the
 * last_seen string and must hand in the same last_seen each time, because a text equal to it does
 * not count as new. The tests fix the order of entries, the limits in number and bytes, the
 * decoding of raw bytes, the version numbers readers rely on, and use from two threads.
 */
#include "core/clipboard_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kavri {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Feeds the texts one look at a time, as the watcher would.
std::vector<std::string> history_after(const std::vector<std::string>& looks) {
    ClipboardHistory history;
    // Has to outlive the loop: it is what tells an unchanged clipboard from a new copy.
    std::string last_seen;
    for (const std::string& text : looks) record_clipboard_text(history, last_seen, text);
    return clipboard_history_snapshot(history);
}

TEST(clipboard_history, keeps_newest_first_without_duplicates) {
    struct example {
        std::vector<std::string> looks;
        std::vector<std::string> history;
    };
    // In the row A, B, C, B the list is C, B, A after three looks. The second B is then taken out
    // of the middle and put in front, which gives B, C, A. The blank row includes U+3000, the wide
    // space, so blank covers more than ASCII white space.
    const example examples[] = {
        {{}, {}},
        {{"A"}, {"A"}},
        {{"A", "B"}, {"B", "A"}},
        {{"A", "B", "A"}, {"A", "B"}},
        {{"A", "A", "A"}, {"A"}},
        {{"A", "B", "C", "B"}, {"B", "C", "A"}},
        // Case and surrounding spaces make different entries.
        {{"a", "A", " A", "A "}, {"A ", " A", "A", "a"}},
        // Blank texts are not recorded.
        {{"", " ", "\t\n", "\xE3\x80\x80\xE3\x80\x80"}, {}},
        // Kept exactly as read: no trimming.
        {{"  padded\n"}, {"  padded\n"}},
    };
    for (const auto& [looks, expected] : examples) {
        EXPECT_EQ(history_after(looks), expected) << testing::PrintToString(looks);
    }
}

TEST(clipboard_history, blank_text_leaves_last_seen_so_the_previous_text_is_not_new_again) {
    ClipboardHistory history;
    std::string last_seen;
    // The result is true when the text was recorded, which includes moving an older entry to the
    // front.
    EXPECT_TRUE(record_clipboard_text(history, last_seen, "A"));
    EXPECT_TRUE(record_clipboard_text(history, last_seen, "B"));
    EXPECT_FALSE(record_clipboard_text(history, last_seen, "   "));
    // Had the blank text replaced last_seen, the next look at "B" would count as a new copy and
    // return true.
    EXPECT_EQ(last_seen, "B");
    // "B" is still the last seen text, so it is not moved or doubled.
    EXPECT_FALSE(record_clipboard_text(history, last_seen, "B"));
    EXPECT_THAT(clipboard_history_snapshot(history), ElementsAre("B", "A"));
}

TEST(clipboard_history, an_older_entry_put_back_moves_to_the_front) {
    ClipboardHistory history;
    std::string last_seen;
    for (const char* text : {"one", "two", "three"}) record_clipboard_text(history, last_seen, text);
    // From three, two, one the oldest entry moves to the front and the others keep their order.
    // The list does not grow.
    EXPECT_TRUE(record_clipboard_text(history, last_seen, "one"));
    EXPECT_THAT(clipboard_history_snapshot(history), ElementsAre("one", "three", "two"));
}

TEST(clipboard_history, holds_the_newest_twenty) {
    ClipboardHistory history;
    std::string last_seen;
    // One text more than fits: "text 1" is dropped, leaving "text 21" down to "text 2".
    for (int i = 1; i <= 21; ++i) record_clipboard_text(history, last_seen, "text " + std::to_string(i));
    const std::vector<std::string> entries = clipboard_history_snapshot(history);
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries.front(), "text 21");
    EXPECT_EQ(entries.back(), "text 2");
    // Re-copying an entry in a full list does not push another one out.
    record_clipboard_text(history, last_seen, "text 10");
    const std::vector<std::string> after = clipboard_history_snapshot(history);
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(after.front(), "text 10");
    EXPECT_EQ(after.back(), "text 2");
}

TEST(clipboard_history, is_bounded_in_bytes_oldest_dropped_first) {
    const std::size_t mib = std::size_t{1} << 20;
    // A different letter for each text matters, as equal texts would be merged into one entry and
    // the byte limit would not be reached.
    auto text_of = [](char c, std::size_t size) { return std::string(size, c); };
    ClipboardHistory history;
    std::string last_seen;
    // Three texts of 3 MiB: the third pushes the first out (9 MiB > 8 MiB).
    for (char c : {'a', 'b', 'c'}) EXPECT_TRUE(record_clipboard_text(history, last_seen, text_of(c, 3 * mib)));
    EXPECT_EQ(clipboard_history_snapshot(history),
              (std::vector<std::string>{text_of('c', 3 * mib), text_of('b', 3 * mib)}));
    // Small texts still fit beside them.
    EXPECT_TRUE(record_clipboard_text(history, last_seen, "small"));
    // The two large texts take 6 MiB, so five more bytes stay below 8 MiB and nothing is dropped.
    EXPECT_EQ(clipboard_history_snapshot(history).size(), 3u);
    // A text at the entry limit fits alone with what leaves room for it.
    EXPECT_TRUE(record_clipboard_text(history, last_seen, text_of('d', clipboard_entry_byte_limit)));
    const auto entries = clipboard_history_snapshot(history);
    // Before this the list was small, c, b. Making room costs the oldest entry, b, and dropping
    // stops as soon as the rest fits, so c stays.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0][0], 'd');
    EXPECT_EQ(entries[1], "small");
    EXPECT_EQ(entries[2][0], 'c');
    std::size_t total = 0;
    for (const auto& e : entries) total += e.size();
    EXPECT_LE(total, clipboard_history_byte_limit);
}

TEST(clipboard_history, a_text_over_the_entry_limit_is_not_recorded) {
    ClipboardHistory history;
    std::string last_seen;
    EXPECT_TRUE(record_clipboard_text(history, last_seen, "kept"));
    // One byte over the limit is enough. Such a text is treated like a blank one: the result is
    // false, and neither the list nor last_seen changes.
    EXPECT_FALSE(record_clipboard_text(history, last_seen, std::string(clipboard_entry_byte_limit + 1, 'x')));
    EXPECT_THAT(clipboard_history_snapshot(history), ElementsAre("kept"));
    EXPECT_EQ(last_seen, "kept");
}

TEST(clipboard_history, texts_are_decoded_by_the_owner_encoding) {
    struct example {
        std::string bytes;
        ClipboardEncoding encoding;
        std::string text;
    };
    // Latin-1 bytes become the code points of the same number, so E9 turns into U+00E9, two bytes
    // in UTF-8, and 80 into the control character U+0080. In UTF-8 input the invalid bytes FF and
    // FE each become one U+FFFD, and the text around them is kept.
    const example examples[] = {
        {"caf\xE9 cr\xE8me", ClipboardEncoding::latin1, "caf\u00e9 cr\u00e8me"},
        {"\xFF\x80", ClipboardEncoding::latin1, "\u00ff\u0080"},
        {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8C\x8F", ClipboardEncoding::utf8, "日本 🌏"},
        {"ok \xFF\xFE end", ClipboardEncoding::utf8, "ok \uFFFD\uFFFD end"},
        // A UTF-8 text read as Latin-1 is converted byte by byte, as sent.
        {"\xC3\xA9", ClipboardEncoding::latin1, "\u00c3\u00a9"},
    };
    for (const auto& [bytes, encoding, text] : examples)
        EXPECT_EQ(decode_clipboard_text(bytes, encoding), text) << testing::PrintToString(bytes);
}

TEST(clipboard_history, snapshot_is_a_copy) {
    ClipboardHistory history;
    std::string last_seen;
    EXPECT_THAT(clipboard_history_snapshot(history), IsEmpty());
    record_clipboard_text(history, last_seen, "A");
    std::vector<std::string> copy = clipboard_history_snapshot(history);
    // Changing the returned vector must not reach the history behind it.
    copy.clear();
    EXPECT_THAT(clipboard_history_snapshot(history), ElementsAre("A"));
}

// A reader that holds the entries of one version gets them again exactly
// when the history has changed since, and then as they are now.
TEST(clipboard_history, a_reader_gets_the_entries_again_only_after_a_change) {
    ClipboardHistory history;
    std::string last_seen;
    const auto start = clipboard_history_since(history, 0);
    EXPECT_EQ(start.version, 0u);
    EXPECT_FALSE(start.entries) << "version 0 is the empty history of the start";

    std::uint32_t held_version = 0;
    std::vector<std::string> held;
    // Mixes looks that change the list with looks that do not: a repeat, a blank and a text over
    // the limit. The list changes at A, B, the later A, C and the A after it, and ends as A, C, B.
    const std::vector<std::string> looks = {
        "A", "B", "B", "  ", "B", "A", std::string(clipboard_entry_byte_limit + 1, 'x'), "C", "A", "A"};
    for (const std::string& text : looks) {
        // Eight bytes are enough to tell the looks apart and keep the megabytes of the long text
        // out of a failure message.
        SCOPED_TRACE(text.substr(0, 8));
        const auto before = clipboard_history_snapshot(history);
        record_clipboard_text(history, last_seen, text);
        // Compares the lists themselves instead of using the returned bool, so the version is
        // checked against what a reader would really see.
        const bool changed = clipboard_history_snapshot(history) != before;
        const auto answer = clipboard_history_since(history, held_version);
        EXPECT_EQ(answer.entries.has_value(), changed);
        EXPECT_EQ(answer.version != held_version, changed);
        if (answer.entries) held = *answer.entries;
        // Checked after looks without a change too: what the reader already holds must then still
        // be right.
        EXPECT_EQ(held, clipboard_history_snapshot(history));
        held_version = answer.version;
    }
    // A reader many changes behind gets the entries of now.
    const auto late = clipboard_history_since(history, 1);
    ASSERT_TRUE(late.entries);
    EXPECT_THAT(*late.entries, ElementsAre("A", "C", "B"));
    EXPECT_EQ(late.version, held_version);
}

TEST(clipboard_history, reader_and_writer_threads_share_it_safely) {
    ClipboardHistory history;
    std::thread watcher([&history] {
        // Belongs to the writing thread alone; the history is the one object both threads touch.
        std::string last_seen;
        // With 37 texts going round and room for 20, each one has been pushed out before it comes
        // back. So each call inserts an entry and, once the list is full, drops one while the
        // other thread reads.
        for (int i = 0; i < 20000; ++i) record_clipboard_text(history, last_seen, std::to_string(i % 37));
    });
    for (int i = 0; i < 20000; ++i) {
        const std::vector<std::string> entries = clipboard_history_snapshot(history);
        ASSERT_LE(entries.size(), clipboard_history_limit);
    }
    // The final checks need the writer to be done; before the join the list could still change.
    watcher.join();
    const std::vector<std::string> entries = clipboard_history_snapshot(history);
    ASSERT_EQ(entries.size(), 20u);
    // 19999 is 540 times 37 plus 19, so the newest entry is "19".
    EXPECT_EQ(entries.front(), std::to_string(19999 % 37));
}

} // namespace
} // namespace kavri
