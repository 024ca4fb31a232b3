#include "platform/clipboard.h"

#include "desktop_test_support.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace kavri::platform {
namespace {

using namespace kavri::testing;

std::filesystem::path file_with(const std::string& bytes) {
    static int n = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("kavri-clip-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// xclip in the foreground owns the clipboard until it is stopped.
std::unique_ptr<Background> xclip_owner(const std::string& bytes, const char* target = "UTF8_STRING") {
    return std::make_unique<Background>(std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t",
                                                                 target, "-i", file_with(bytes).string()});
}

// xclip holding a file as `target`, with its report of the selection
// requests it answered kept in a log.
struct LoggedOwner {
    std::unique_ptr<Background> process;
    std::filesystem::path log;

    // xclip writes "Waiting for selection request number N" before each
    // transfer of its data; a request for TARGETS is not counted, and a
    // transfer in increments counts once it has ended.
    int answered() const {
        std::ifstream in(log);
        std::string line;
        int waits = 0;
        while (std::getline(in, line)) waits += line.find("selection request number") != std::string::npos;
        return std::max(waits - 1, 0);
    }
};

LoggedOwner logged_xclip_owner(const std::filesystem::path& file, const char* target) {
    const auto log = file_with("");
    const std::string command = std::string("exec xclip -quiet -selection clipboard -t ") + target + " -i " +
                                file.string() + " 2>" + log.string();
    return {std::make_unique<Background>(std::vector<std::string>{"sh", "-c", command}), log};
}

// A real PNG image, as an image viewer or a browser puts it on the clipboard.
std::filesystem::path png_file() {
    const auto path = file_with("");
    GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(pixels, 0x3366ccff);
    GError* error = nullptr;
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), "png", &error, nullptr)) << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(pixels);
    return path;
}

// A clipboard owner of this process with the targets a password manager
// offers, counting how often its text is asked for.
struct Owner {
    std::string text;
    bool secret = false;
    int text_reads = 0;
};

void serve(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
    auto* owner = static_cast<Owner*>(user);
    if (info == 0) {
        ++owner->text_reads;
        gtk_selection_data_set(data, gdk_atom_intern_static_string("UTF8_STRING"), 8,
                               reinterpret_cast<const guchar*>(owner->text.data()),
                               static_cast<gint>(owner->text.size()));
    } else {
        gtk_selection_data_set(data, gdk_atom_intern_static_string("x-kde-passwordManagerHint"), 8,
                               reinterpret_cast<const guchar*>("secret"), 6);
    }
}

void own_clipboard(Owner& owner) {
    GtkTargetEntry text_target{const_cast<gchar*>("UTF8_STRING"), 0, 0};
    GtkTargetEntry hint_target{const_cast<gchar*>("x-kde-passwordManagerHint"), 0, 1};
    GtkTargetEntry targets[] = {text_target, hint_target};
    gtk_clipboard_set_with_data(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, owner.secret ? 2 : 1, serve,
        [](GtkClipboard*, gpointer) {}, &owner);
}

// Each test has a history of its own and a watcher that is stopped before
// the history goes.
class clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = start_clipboard_watcher(history);
        ASSERT_TRUE(started);
        watcher.emplace(std::move(*started));
    }

    std::string front() const {
        const auto entries = clipboard_history_snapshot(history);
        return entries.empty() ? std::string() : entries.front();
    }

    std::size_t count_of(const std::string& text) const {
        const auto entries = clipboard_history_snapshot(history);
        return static_cast<std::size_t>(std::ranges::count(entries, text));
    }

    // The watcher reads at once; the bound is for a machine under load.
    bool recorded(const std::string& text) const {
        return pump_until([&] { return front() == text; }, 4s);
    }

    ClipboardHistory history;
    std::optional<ClipboardWatcher> watcher;
};

TEST_F(clipboard, texts_are_recorded_newest_first_without_duplicates) {
    auto a = xclip_owner("こんにちは、世界 🌏");
    ASSERT_TRUE(recorded("こんにちは、世界 🌏"));
    auto b = xclip_owner("  second text\n");
    ASSERT_TRUE(recorded("  second text\n"));
    auto again = xclip_owner("こんにちは、世界 🌏");
    ASSERT_TRUE(recorded("こんにちは、世界 🌏"));
    const auto entries = clipboard_history_snapshot(history);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[1], "  second text\n");
    EXPECT_EQ(count_of("こんにちは、世界 🌏"), 1u);
}

TEST_F(clipboard, blank_texts_are_not_recorded) {
    auto text = xclip_owner("before the blanks");
    ASSERT_TRUE(recorded("before the blanks"));
    for (const char* blank : {"   ", "\u3000\u3000", "\t\n"}) {
        auto owner = xclip_owner(blank);
        pump_for(2500ms);
        EXPECT_EQ(front(), "before the blanks");
        EXPECT_EQ(count_of(blank), 0u);
    }
}

TEST_F(clipboard, latin1_strings_and_broken_utf8_become_utf8) {
    auto latin1 = xclip_owner("caf\xE9 cr\xE8me", "STRING");
    EXPECT_TRUE(recorded("caf\u00e9 cr\u00e8me"));
    auto broken = xclip_owner("ok \xFF\xFE end");
    EXPECT_TRUE(recorded("ok \uFFFD\uFFFD end"));
}

TEST_F(clipboard, large_texts_arrive_whole_in_increments) {
    // Far above what one X request carries, so xclip sends it with INCR.
    std::string large;
    for (int i = 0; large.size() < 3'000'000; ++i) large += "line " + std::to_string(i) + " テキスト\n";
    auto owner = xclip_owner(large);
    ASSERT_TRUE(pump_until([&] { return front().size() == large.size(); }, 8s));
    EXPECT_TRUE(front() == large);
}

TEST_F(clipboard, owners_that_change_ten_times_a_second_are_each_recorded) {
    auto before = xclip_owner("before the quick copies");
    ASSERT_TRUE(recorded("before the quick copies"));
    // A watcher that looks now and then sees one of these at most: each
    // stays on the clipboard a tenth of a second.
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 10; ++i) {
        owners.push_back(std::make_unique<Owner>(Owner{"quick copy " + std::to_string(i), false, 0}));
        own_clipboard(*owners.back());
        pump_for(100ms);
    }
    ASSERT_TRUE(recorded("quick copy 9"));
    std::vector<std::string> expected;
    for (int i = 9; i >= 0; --i) expected.push_back("quick copy " + std::to_string(i));
    expected.push_back("before the quick copies");
    EXPECT_EQ(clipboard_history_snapshot(history), expected);
    for (const auto& owner : owners) EXPECT_EQ(owner->text_reads, 1) << owner->text;
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)); // it serves from `owners`
}

TEST_F(clipboard, unchanged_content_is_read_once) {
    Owner owner{"read me once", false, 0};
    own_clipboard(owner);
    ASSERT_TRUE(recorded("read me once"));
    pump_for(3500ms);
    EXPECT_EQ(owner.text_reads, 1);
}

TEST_F(clipboard, content_marked_secret_is_never_recorded) {
    Owner secret{"hunter2-password", true, 0};
    own_clipboard(secret);
    pump_for(2500ms);
    EXPECT_EQ(count_of("hunter2-password"), 0u);
    EXPECT_EQ(secret.text_reads, 0) << "the secret text is not even transferred";

    // The same text without the mark is recorded: the owner was readable.
    Owner plain{"hunter2-password", false, 0};
    own_clipboard(plain);
    EXPECT_TRUE(recorded("hunter2-password"));
}

TEST_F(clipboard, an_image_is_not_recorded_as_text) {
    auto before = xclip_owner("text before the image");
    ASSERT_TRUE(recorded("text before the image"));
    // xclip hands its bytes over for any target asked, so only asking for
    // the targets it lists keeps the PNG out.
    const auto image = logged_xclip_owner(png_file(), "image/png");
    pump_for(2500ms);
    EXPECT_EQ(image.answered(), 0) << "only the list of targets was asked for";
    auto after = xclip_owner("text after the image");
    ASSERT_TRUE(recorded("text after the image"));
    EXPECT_EQ(clipboard_history_snapshot(history),
              (std::vector<std::string>{"text after the image", "text before the image"}));
}

TEST_F(clipboard, a_text_over_the_entry_limit_is_not_recorded) {
    auto before = xclip_owner("text before the large one");
    ASSERT_TRUE(recorded("text before the large one"));
    std::string large;
    while (large.size() <= clipboard_entry_byte_limit) large += "a line of a large log file\n";
    const auto owner = logged_xclip_owner(file_with(large), "UTF8_STRING");
    ASSERT_TRUE(pump_until([&] { return owner.answered() >= 1; }, 8s)) << "the watcher asked for the text";
    auto after = xclip_owner("text after the large one");
    ASSERT_TRUE(recorded("text after the large one"));
    EXPECT_EQ(clipboard_history_snapshot(history),
              (std::vector<std::string>{"text after the large one", "text before the large one"}));
}

TEST_F(clipboard, a_stopped_watcher_records_nothing_more) {
    auto first = xclip_owner("seen while watching");
    ASSERT_TRUE(recorded("seen while watching"));
    watcher.reset();
    auto later = xclip_owner("copied after the stop");
    pump_for(2500ms);
    EXPECT_EQ(clipboard_history_snapshot(history), std::vector<std::string>{"seen while watching"});
}

TEST_F(clipboard, an_owner_that_never_answers_holds_nothing_up) {
    Display* d = test_display();
    Window silent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atom("CLIPBOARD"), silent, CurrentTime);
    XSync(d, False);
    // Requests to `silent` queue up on the test's connection unanswered.
    pump_for(3s);
    auto next = xclip_owner("after the silent owner");
    EXPECT_TRUE(recorded("after the silent owner"));
    XDestroyWindow(d, silent);
    XSync(d, False);
}

TEST_F(clipboard, written_text_stays_on_the_clipboard_and_is_recorded) {
    const std::string text = "書いたテキスト with \"quotes\" and $(shell)";
    ASSERT_TRUE(write_clipboard_text(text));
    EXPECT_EQ(run_pumping({"xclip", "-o", "-selection", "clipboard"}), text);
    EXPECT_TRUE(recorded(text));
    pump_for(1500ms);
    EXPECT_EQ(run_pumping({"xclip", "-o", "-selection", "clipboard"}), text) << "still there later";
}

} // namespace
} // namespace kavri::platform
