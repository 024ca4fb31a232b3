// The Win32 clipboard under wine, against the X clipboard of the private
// display: texts that X programs copy reach the history through wine, and
// what the program writes is what X programs paste.
#include "platform/clipboard.h"

#include "host_side.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kavri::platform {
namespace {

using namespace std::chrono_literals;
using testing::host_file;
using testing::HostFile;
using testing::run_on_host;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// X programs that own the clipboard for a test, stopped when it ends (each
// also ends by itself once another program takes the clipboard).
class XOwners {
public:
    ~XOwners() {
        for (const auto& pid : m_pids)
            if (auto text = pid.read())
                run_on_host("kill " + std::to_string(std::atoi(text->c_str())) + " 2>/dev/null; true");
        for (const auto& file : m_files) file.remove();
    }

    /// xclip offers `bytes` as `target` alone (and TARGETS); returns its log,
    /// in which it reports each transfer it is asked for.
    HostFile xclip(const std::string& bytes, const std::string& target = "UTF8_STRING") {
        const HostFile data = keep(host_file("data"));
        data.write(bytes);
        return xclip_file(data, target);
    }

    HostFile xclip_file(const HostFile& data, const std::string& target = "UTF8_STRING") {
        const HostFile log = keep(host_file("xclip.log"));
        const HostFile pid = keep(host_file("pid"));
        m_pids.push_back(pid);
        EXPECT_EQ(run_on_host("xclip -quiet -selection clipboard -t " + target + " -i " + data.unix_path + " 2>" +
                              log.unix_path + " & echo $! > " + pid.unix_path + "\n" + wait_for_line(log)),
                  0);
        return log;
    }

    /// Tk's clipboard offers the text (as STRING and UTF8_STRING) and, when
    /// given, one more target with a small value, as a password manager's
    /// marker comes from X programs.
    void wish(const std::string& text, const std::string& extra_target) {
        const HostFile data = keep(host_file("text"));
        data.write(text);
        const HostFile script = keep(host_file("owner.tcl"));
        const HostFile ready = keep(host_file("ready"));
        std::string tcl =
            "wm withdraw .\n"
            "set f [open " +
            data.unix_path +
            " r]\nfconfigure $f -encoding utf-8\n"
            "set text [read $f]\nclose $f\n"
            "clipboard clear\nclipboard append -- $text\n";
        if (!extra_target.empty()) tcl += "clipboard append -type " + extra_target + " -- 1\n";
        tcl += "update\nclose [open " + ready.unix_path + " w]\nafter 60000 exit\n";
        script.write(tcl);
        const HostFile pid = keep(host_file("pid"));
        m_pids.push_back(pid);
        EXPECT_EQ(run_on_host("wish " + script.unix_path + " >/dev/null 2>&1 & echo $! > " + pid.unix_path +
                              "\nfor i in $(seq 500); do [ -e " + ready.unix_path +
                              " ] && break; sleep 0.02; done\n"
                              "[ -e " +
                              ready.unix_path + " ]"),
                  0);
    }

private:
    // xclip writes its first "Waiting for selection request" once it owns
    // the clipboard.
    static std::string wait_for_line(const HostFile& log) {
        return "for i in $(seq 500); do grep -q 'selection request' " + log.unix_path +
               " 2>/dev/null && break; sleep 0.02; done\ngrep -q 'selection request' " + log.unix_path;
    }

    HostFile keep(HostFile file) {
        m_files.push_back(file);
        return file;
    }

    std::vector<HostFile> m_pids;
    std::vector<HostFile> m_files;
};

// How many times xclip handed over its data (a TARGETS request is not
// counted; a transfer in increments counts once it has ended).
int transfers(const HostFile& log) {
    const std::string text = log.read().value_or("");
    int waits = 0;
    for (std::size_t at = text.find("selection request number"); at != std::string::npos;
         at = text.find("selection request number", at + 1))
        ++waits;
    return std::max(waits - 1, 0);
}

class win32_clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = start_clipboard_watcher(history);
        ASSERT_TRUE(started) << started.error();
        watcher.emplace(std::move(*started));
    }

    std::vector<std::string> entries() const { return clipboard_history_snapshot(history); }

    bool recorded(const std::string& text) {
        return wait_until([&] {
            const auto now = entries();
            return !now.empty() && now.front() == text;
        });
    }

    // Something the watcher must pass over has been offered; give it the
    // time to look (it reads within milliseconds of a change), then show that
    // it is still watching with a plain text.
    void expect_passed_over(const std::vector<std::string>& before, XOwners& owners) {
        std::this_thread::sleep_for(1500ms);
        const std::string after = "a text after skipped one number " + std::to_string(++m_skipped);
        owners.xclip(after);
        ASSERT_TRUE(recorded(after));
        std::vector<std::string> expected{after};
        expected.insert(expected.end(), before.begin(), before.end());
        EXPECT_EQ(entries(), expected);
    }

    ClipboardHistory history;
    std::optional<ClipboardWatcher> watcher;

private:
    int m_skipped = 0;
};

TEST_F(win32_clipboard, texts_copied_on_the_x_side_are_recorded_newest_first) {
    XOwners owners;
    const std::vector<std::string> texts{"こんにちは、世界", "emoji 📋🎉 and \u00e9", "  spaced\r\nlines\t "};
    for (const auto& text : texts) {
        owners.xclip(text);
        ASSERT_TRUE(recorded(text)) << text;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{texts[2], texts[1], texts[0]}));
    owners.xclip(texts[0]);
    ASSERT_TRUE(recorded(texts[0])) << "copied again, it moves to the front";
    EXPECT_EQ(entries(), (std::vector<std::string>{texts[0], texts[2], texts[1]}));
}

TEST_F(win32_clipboard, a_written_text_is_what_x_programs_paste_and_enters_the_history) {
    const std::string text = "書き戻し 🔁 text\twith a tab";
    ASSERT_TRUE(write_clipboard_text(text));
    const HostFile pasted = host_file("pasted");
    ASSERT_EQ(run_on_host("xclip -o -selection clipboard > " + pasted.unix_path), 0);
    EXPECT_EQ(pasted.read().value_or(""), text);
    pasted.remove();
    EXPECT_TRUE(recorded(text)) << "the watcher sees the program's own writes too";
}

TEST_F(win32_clipboard, an_owner_without_text_records_nothing) {
    XOwners owners;
    owners.xclip("the text before");
    ASSERT_TRUE(recorded("the text before"));
    const std::string png_start("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const auto& [bytes, target] :
         std::vector<std::pair<std::string, std::string>>{{png_start + "not really an image", "image/png"},
                                                          {"bytes of no text type", "application/x-kavri-test"}}) {
        const auto before = entries();
        owners.xclip(bytes, target);
        expect_passed_over(before, owners);
    }
}

TEST_F(win32_clipboard, an_x_owner_marking_its_text_for_no_history_is_passed_over) {
    XOwners owners;
    owners.xclip("the text before");
    ASSERT_TRUE(recorded("the text before"));
    // Tk's owner, unmarked, is recorded: the mark is what keeps it out.
    owners.wish("from Tk, unmarked", "");
    ASSERT_TRUE(recorded("from Tk, unmarked"));
    owners.wish("hunter2 from a password manager", "ExcludeClipboardContentFromMonitorProcessing");
    expect_passed_over({"from Tk, unmarked", "the text before"}, owners);
}

// A Windows program's clipboard content with a text and one more format
// holding a DWORD, as password managers mark what they copy.
void put_marked_text(const std::wstring& text, const wchar_t* format_name, DWORD value) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    HGLOBAL text_memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(text_memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(text_memory);
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, text_memory), nullptr);
    HGLOBAL mark_memory = GlobalAlloc(GMEM_MOVEABLE, sizeof value);
    std::memcpy(GlobalLock(mark_memory), &value, sizeof value);
    GlobalUnlock(mark_memory);
    EXPECT_NE(SetClipboardData(RegisterClipboardFormatW(format_name), mark_memory), nullptr);
    CloseClipboard();
    DestroyWindow(window);
}

TEST_F(win32_clipboard, the_formats_password_managers_set_keep_a_text_out) {
    XOwners owners;
    struct Case {
        const wchar_t* format;
        DWORD value;
        bool kept_out;
    };
    for (const Case& c :
         {Case{L"CanIncludeInClipboardHistory", 1, false}, Case{L"CanIncludeInClipboardHistory", 0, true},
          Case{L"ExcludeClipboardContentFromMonitorProcessing", 0, true}}) {
        const auto before = entries();
        const std::string text = "marked " + std::to_string(before.size()) + (c.kept_out ? " secret" : " plain");
        put_marked_text(std::wstring(text.begin(), text.end()), c.format, c.value);
        if (c.kept_out)
            expect_passed_over(before, owners);
        else
            EXPECT_TRUE(recorded(text));
    }
}

TEST_F(win32_clipboard, a_windows_text_with_a_lone_surrogate_is_recorded_repaired) {
    std::wstring text = L"before ";
    text += static_cast<wchar_t>(0xD83D); // the first half of an emoji alone
    text += L" after";
    put_marked_text(text, L"CanIncludeInClipboardHistory", 1);
    EXPECT_TRUE(recorded("before \xEF\xBF\xBD after"));
}

// Another program holding the clipboard open, from a thread of its own.
class ClipboardHolder {
public:
    explicit ClipboardHolder(std::chrono::milliseconds time) {
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([opened, time] {
            HWND window =
                CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            const bool held = OpenClipboard(window) != FALSE;
            SetEvent(opened);
            std::this_thread::sleep_for(time);
            if (held) CloseClipboard();
            DestroyWindow(window);
        });
        WaitForSingleObject(opened, INFINITE);
        CloseHandle(opened);
    }
    ~ClipboardHolder() { m_thread.join(); }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

private:
    std::thread m_thread;
};

TEST_F(win32_clipboard, writing_waits_a_moment_for_a_busy_clipboard_and_then_says_why_it_failed) {
    ASSERT_TRUE(write_clipboard_text("a first text")); // the writing window is there before the hold
    {
        const ClipboardHolder briefly(30ms);
        EXPECT_TRUE(write_clipboard_text("written once the clipboard was free"));
    }
    EXPECT_TRUE(recorded("written once the clipboard was free"));
    const ClipboardHolder long_enough(3s);
    const auto written = write_clipboard_text("never written");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().rfind("the clipboard is held by another program: ", 0), 0u) << written.error();
    EXPECT_GT(written.error().size(), std::string("the clipboard is held by another program: ").size());
}

TEST_F(win32_clipboard, a_text_over_the_limit_is_not_recorded_and_watching_goes_on) {
    XOwners owners;
    owners.xclip("the text before the large one");
    ASSERT_TRUE(recorded("the text before the large one"));
    const HostFile large = host_file("large");
    ASSERT_EQ(run_on_host("head -c 10485760 /dev/zero | tr '\\0' a > " + large.unix_path), 0);
    const HostFile log = owners.xclip_file(large);
    // Wine fetches the text from X only when the watcher asks for it.
    EXPECT_TRUE(wait_until([&] { return transfers(log) >= 1; }, 30s)) << "the watcher never read the large text";
    expect_passed_over({"the text before the large one"}, owners);
    large.remove();
}

TEST_F(win32_clipboard, a_text_already_there_at_the_start_is_the_first_entry) {
    watcher.reset();
    XOwners owners;
    owners.xclip("there before the watcher");
    auto started = start_clipboard_watcher(history);
    ASSERT_TRUE(started);
    EXPECT_TRUE(recorded("there before the watcher"));
}

// A stop that waited for a clock, or for a message that never comes, would
// hang here; the figure itself is measured in bench/.
TEST_F(win32_clipboard, the_watcher_stops_when_destroyed_at_any_moment) {
    for (const auto idle : {0ms, 50ms, 1500ms}) {
        std::this_thread::sleep_for(idle);
        auto stopped = std::async(std::launch::async, [&] { watcher.reset(); });
        EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready) << "after " << idle.count() << " ms";
        stopped.wait();
        auto started = start_clipboard_watcher(history);
        ASSERT_TRUE(started);
        watcher.emplace(std::move(*started));
    }
}

} // namespace
} // namespace kavri::platform
