/*
 * Tests the hotkeys from the names to the key press: first the mapping of key names and modifiers,
 * then registering and releasing with Windows, last real presses. The mapping tests need no
 * window, while both fixtures open the desktop and call init_hotkeys before a combination is
 * registered. For a press, a test registers the combination, takes the focus, has xdotool press
 * the keys and pumps messages until the callback has stored the event time in the fixture. Counts
 * are compared before and after, so one test can press many times.
 */
#include "platform/hotkey.h"

#include "platform/win32/hotkey_keys_win32.h"
#include "shortcut_presses.h"
#include "win32_test_support.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kavri::platform {
namespace {

using namespace kavri::testing;

struct KeyCase {
    std::string text; // as a user writes it in a shortcut
    UINT virtual_key;
};

// Every key name the shortcut parser knows; what the punctuation keys type
// is checked against the layout below.
std::vector<KeyCase> every_key() {
    // Two spellings of one key, such as Enter and Return, have a row each with the same code,
    // since each has to get through the parser by itself.
    std::vector<KeyCase> keys = {
        {"Space", VK_SPACE},
        {"Enter", VK_RETURN},
        {"Return", VK_RETURN},
        {"Tab", VK_TAB},
        {"Escape", VK_ESCAPE},
        {"Esc", VK_ESCAPE},
        {"Backspace", VK_BACK},
        {"Delete", VK_DELETE},
        {"Del", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"PageUp", VK_PRIOR},
        {"PageDown", VK_NEXT},
        {"Up", VK_UP},
        {"ArrowUp", VK_UP},
        {"Down", VK_DOWN},
        {"ArrowDown", VK_DOWN},
        {"Left", VK_LEFT},
        {"ArrowLeft", VK_LEFT},
        {"Right", VK_RIGHT},
        {"ArrowRight", VK_RIGHT},
        {"PrintScreen", VK_SNAPSHOT},
        {"Pause", VK_PAUSE},
        {"Minus", VK_OEM_MINUS},
        {"Equal", VK_OEM_PLUS},
        {"Comma", VK_OEM_COMMA},
        {"Period", VK_OEM_PERIOD},
        {"Slash", VK_OEM_2},
        {"Backslash", VK_OEM_5},
        {"Semicolon", VK_OEM_1},
        {"Quote", VK_OEM_7},
        {"Backquote", VK_OEM_3},
        {"BracketLeft", VK_OEM_4},
        {"BracketRight", VK_OEM_6},
    };
    // The virtual-key codes of letters and digits are their ASCII codes, 0x41 for 'A', so a cast
    // is enough.
    for (char c = 'A'; c <= 'Z'; ++c) keys.push_back({std::string(1, c), static_cast<UINT>(c)});
    for (char c = '0'; c <= '9'; ++c) keys.push_back({std::string(1, c), static_cast<UINT>(c)});
    // Appended: `"F" + std::to_string(n)` trips GCC 12's false -Wrestrict at -O3 (bug 105329).
    for (UINT n = 1; n <= 24; ++n) keys.push_back({std::string("F").append(std::to_string(n)), VK_F1 + n - 1});
    return keys;
}

TEST(win32_hotkey_keys, every_key_name_of_a_shortcut_has_its_virtual_key) {
    for (const auto& k : every_key()) {
        // The parser's result is looked up below, not k.text: a spelling passes only when the
        // parser turns it into a name that virtual_key_for knows.
        const auto combination = parse_shortcut("Ctrl+" + k.text);
        ASSERT_TRUE(combination) << k.text;
        EXPECT_EQ(virtual_key_for(combination->key), k.virtual_key) << k.text;
    }
    // every_key counts up from VK_F1, which is right only if the codes have no gap: n = 24 gives
    // VK_F1 + 23.
    EXPECT_EQ(VK_F1 + 23, VK_F24) << "F1..F24 are consecutive";
    // The lookup is exact: a lower-case letter, a leading zero as in "F01" and numbers outside 1
    // to 24 find nothing.
    for (const char* unknown : {"", "F0", "F25", "F01", "a", "Spacebar", "Ctrl", "AB"})
        EXPECT_FALSE(virtual_key_for(unknown)) << unknown;
}

TEST(win32_hotkey_keys, punctuation_and_letter_keys_type_what_they_are_named_after) {
    const struct {
        const char* key;
        wchar_t typed;
    } cases[] = {
        {"Minus", L'-'},        {"Equal", L'='},     {"Comma", L','},  {"Period", L'.'},    {"Slash", L'/'},
        {"Backslash", L'\\'},   {"Semicolon", L';'}, {"Quote", L'\''}, {"Backquote", L'`'}, {"BracketLeft", L'['},
        {"BracketRight", L']'}, {"A", L'A'},         {"Z", L'Z'},      {"0", L'0'},         {"9", L'9'},
    };
    for (const auto& c : cases) {
        const auto virtual_key = virtual_key_for(c.key);
        ASSERT_TRUE(virtual_key) << c.key;
        // MapVirtualKeyW answers for the active keyboard layout, so these characters hold for a US
        // one. The cast keeps the low 16 bits, which drops the dead-key flag in the top bit.
        EXPECT_EQ(static_cast<wchar_t>(MapVirtualKeyW(*virtual_key, MAPVK_VK_TO_CHAR)), c.typed) << c.key;
    }
}

TEST(win32_hotkey_keys, modifiers_map_to_their_hotkey_bits) {
    // Compared as a whole, so a flag mixed in by hotkey_modifiers itself, such as MOD_NOREPEAT,
    // would fail here.
    EXPECT_EQ(hotkey_modifiers(0), 0u);
    EXPECT_EQ(hotkey_modifiers(modifier_control), static_cast<UINT>(MOD_CONTROL));
    EXPECT_EQ(hotkey_modifiers(modifier_alt), static_cast<UINT>(MOD_ALT));
    EXPECT_EQ(hotkey_modifiers(modifier_shift), static_cast<UINT>(MOD_SHIFT));
    EXPECT_EQ(hotkey_modifiers(modifier_super), static_cast<UINT>(MOD_WIN));
    EXPECT_EQ(hotkey_modifiers(modifier_control | modifier_alt | modifier_shift | modifier_super),
              static_cast<UINT>(MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN));
}

class win32_hotkey : public ::testing::Test {
protected:
    void SetUp() override {
        open_desktop();
        // These tests look at registration alone, so a press has nothing to do.
        init_hotkeys([](UserEventTime) {});
    }
};

// The tests of this program run side by side on one wine desktop, where a
// hotkey is the whole desktop's: each test keeps to combinations of its own.
constexpr unsigned all_four = modifier_control | modifier_alt | modifier_shift | modifier_super;

TEST_F(win32_hotkey, every_key_can_be_registered_and_released) {
    for (const auto& k : every_key()) {
        const KeyCombination combination{all_four, parse_shortcut(k.text).value().key};
        const auto registered = register_hotkey(combination);
        EXPECT_TRUE(registered) << k.text << ": " << (registered ? "" : registered.error());
        // Released inside the loop because Enter and Return, like other pairs, share a virtual
        // key: the second would otherwise meet the registration of the first.
        EXPECT_TRUE(unregister_hotkey(combination)) << k.text;
    }
}

TEST_F(win32_hotkey, an_unknown_key_is_refused_with_its_name) {
    // Built by hand rather than parsed, so the refusal has to come from register_hotkey and not
    // from the parser.
    const auto registered = register_hotkey({modifier_control, "Hyper"});
    ASSERT_FALSE(registered);
    EXPECT_NE(registered.error().find("Hyper"), std::string::npos) << registered.error();
}

// Another holder of the combination, as another program would be: the
// test's own registration, on the thread's queue rather than our window.
struct OtherHolder {
    // Names the registration within this thread's queue; release() has to give the same one.
    static constexpr int id = 0xB000;
    bool held = false;
    OtherHolder(UINT modifiers, UINT key) : held(RegisterHotKey(nullptr, id, modifiers, key) != 0) {}
    ~OtherHolder() { release(); }
    // Clearing held lets a test release early and the destructor then do nothing. It has to run on
    // the thread that registered, as the hotkey belongs to that thread.
    void release() {
        if (held) UnregisterHotKey(nullptr, id);
        held = false;
    }
    // A copy would release the same id when it goes, while the original still counts itself as the
    // holder.
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;
};

TEST_F(win32_hotkey, a_combination_held_elsewhere_is_refused_with_that_text_and_not_kept) {
    const KeyCombination combination{modifier_control | modifier_shift | modifier_super, "F7"};
    // The same combination in Windows' own terms, registered without the code under test.
    OtherHolder other(MOD_CONTROL | MOD_SHIFT | MOD_WIN, VK_F7);
    ASSERT_TRUE(other.held) << "error " << GetLastError();

    const auto refused = register_hotkey(combination);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("another program"), std::string::npos) << refused.error();
    EXPECT_FALSE(unregister_hotkey(combination)) << "a refused combination is not registered";

    // Had the refusal been kept as a registration, this would answer "already
    // registered" without asking Windows, and the other holder would still
    // get the combination.
    other.release();
    ASSERT_TRUE(register_hotkey(combination));
    const OtherHolder second(MOD_CONTROL | MOD_SHIFT | MOD_WIN, VK_F7);
    // Read at once, before another call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    EXPECT_FALSE(second.held) << "the program holds it now";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
}

TEST_F(win32_hotkey, a_released_combination_is_free_for_others_and_released_once) {
    const KeyCombination combination{modifier_alt | modifier_shift | modifier_super, "F6"};
    ASSERT_TRUE(register_hotkey(combination));
    // The second call succeeds but adds no second hold: the one release below frees the
    // combination, and the next one fails.
    EXPECT_TRUE(register_hotkey(combination)) << "registering a held combination again is no failure";
    ASSERT_TRUE(unregister_hotkey(combination));
    const auto again = unregister_hotkey(combination);
    ASSERT_FALSE(again) << "nothing left to release";
    EXPECT_NE(again.error().find("not registered"), std::string::npos) << again.error();
    // The temporary holder lives to the end of this statement, so its own registration is gone
    // again after it.
    EXPECT_TRUE(OtherHolder(MOD_ALT | MOD_SHIFT | MOD_WIN, VK_F6).held) << "Windows let it go";
}

// Real key presses from the X server, which wine turns into WM_HOTKEY while
// the test's window has the focus. ctest runs the suites named *_with_focus
// one at a time: they share the X focus and the desktop's Ctrl+Space.
class win32_hotkey_with_focus : public ::testing::Test {
protected:
    void SetUp() override {
        open_desktop();
        init_hotkeys([this](UserEventTime event_time) {
            // The vector grows before the counter, so a thread that reads 3 from m_count knows
            // that three times are stored.
            m_times.push_back(event_time);
            ++m_count;
            // Once false it stays false, so a single call on another thread is still seen at the
            // end of the test.
            m_on_main = m_on_main && std::this_thread::get_id() == m_main_thread;
            // Compared inside the callback, as the time of the event being handled can only be
            // asked for while it is handled.
            m_event_times_agree = m_event_times_agree && current_event_time() == event_time;
        });
    }
    // Runs after a failed assertion too, so the next test finds the shared combinations free.
    void TearDown() override {
        for (const auto& c : m_registered) (void)unregister_hotkey(c);
    }

    // A combination is noted only once it is registered, so TearDown releases what is really held.
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    void registered(const char* text) {
        const auto combination = parse_shortcut(text).value();
        const auto result = register_hotkey(combination);
        ASSERT_TRUE(result) << text << ": " << (result ? "" : result.error());
        m_registered.push_back(combination);
    }

    // The presses xdotool's keys give, `expected` of them: waits for those
    // (for a second where none is expected), then a little longer to catch
    // one more.
    std::size_t presses_after(const std::string& keys, std::size_t expected) {
        const std::size_t before = m_times.size();
        m_focus.take_focus();
        EXPECT_EQ(run_host_command("xdotool key " + keys), 0) << keys;
        // With 0 expected the condition would hold at once and prove nothing. Waiting for at least
        // one makes it last the full second unless an unwanted press arrives.
        pump_until([&] { return m_times.size() >= before + std::max<std::size_t>(expected, 1); },
                   expected > 0 ? 5s : 1s);
        pump_for(150ms);
        return m_times.size() - before;
    }

    FocusedWindow m_focus;
    std::vector<UserEventTime> m_times;
    std::atomic<std::size_t> m_count = 0; // m_times.size(), for other threads
    std::vector<KeyCombination> m_registered;
    const std::thread::id m_main_thread = std::this_thread::get_id();
    bool m_on_main = true;
    bool m_event_times_agree = true;
};

// The combinations stay registered as the loop goes on, so a press that also set off an earlier
// one would count as 2.
TEST_F(win32_hotkey_with_focus, each_press_of_each_registered_combination_is_one_call) {
    for (const auto& c : shortcut_presses) {
        registered(c.shortcut);
        EXPECT_EQ(presses_after(c.keys, 1), 1u) << c.shortcut;
        EXPECT_EQ(presses_after(c.keys, 1), 1u) << c.shortcut << ", second press";
    }
    EXPECT_TRUE(m_on_main);
}

TEST_F(win32_hotkey_with_focus, other_modifiers_and_released_combinations_give_nothing) {
    registered("Ctrl+Space");
    EXPECT_EQ(presses_after("space", 0), 0u);
    EXPECT_EQ(presses_after("ctrl+shift+space", 0), 0u);
    EXPECT_EQ(presses_after("ctrl+alt+space", 0), 0u);
    // The one press that must arrive shows that focus and xdotool work, so the zeros around it are
    // not those of a broken setup.
    EXPECT_EQ(presses_after("ctrl+space", 1), 1u);
    ASSERT_TRUE(unregister_hotkey(parse_shortcut("Ctrl+Space").value()));
    // Already released above, so TearDown has nothing left to do.
    m_registered.clear();
    EXPECT_EQ(presses_after("ctrl+space", 0), 0u);
}

TEST_F(win32_hotkey_with_focus, presses_reach_the_running_loop_with_their_time) {
    registered("Ctrl+Space");
    m_focus.take_focus();
    // Written by the presser and read only after join(), which is why they need no atomics.
    DWORD before = 0, after = 0;
    // The main thread is busy in run_event_loop, so the keys have to be pressed from a second one.
    std::thread presser([&] {
        before = GetTickCount();
        // The delay sets the presses apart, so the first and last times differ by more than the
        // clock's coarse steps, as the strict comparison below needs.
        EXPECT_EQ(run_host_command("xdotool key --delay 120 ctrl+space ctrl+space ctrl+space"), 0);
        after = GetTickCount();
        // The presses are on their way through the X server to the loop.
        for (int i = 0; i < 500 && m_count < 3; ++i) Sleep(10);
        Sleep(150);
        // Reached even if no press arrives, after at most about five seconds of waiting, so a
        // failure shows as a wrong count and not as a loop that never ends.
        exit_event_loop(0);
    });
    EXPECT_EQ(run_event_loop(), 0);
    presser.join();
    // Stops the test here on a wrong count, since front() and back() must not be called on an
    // empty vector.
    ASSERT_EQ(m_times.size(), 3u);
    for (UserEventTime t : m_times) {
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
    }
    EXPECT_LT(m_times.front(), m_times.back());
    EXPECT_TRUE(m_on_main);
    EXPECT_TRUE(m_event_times_agree) << "current_event_time() is the press's time while the loop handles it";
}

} // namespace
} // namespace kavri::platform
