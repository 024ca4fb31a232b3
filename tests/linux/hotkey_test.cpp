#include "platform/hotkey.h"

#include "desktop_test_support.h"
#include "platform/linux/x11_error_trap_linux.h"
#include "shortcut_presses.h"

namespace kavri::platform {
namespace {

using namespace kavri::testing;

std::vector<unsigned> presses;

class hotkey : public ::testing::Test {
protected:
    void SetUp() override {
        init_hotkeys([](unsigned event_time) { presses.push_back(event_time); });
        presses.clear();
    }
    void TearDown() override {
        for (const auto& c : m_registered) (void)unregister_hotkey(c);
    }

    KeyCombination registered(const char* text) {
        const auto combination = parse_shortcut(text).value();
        EXPECT_TRUE(register_hotkey(combination)) << text;
        m_registered.push_back(combination);
        return combination;
    }

    // A press reaches the handler through the main loop; give it the time a
    // press needs, and then a little more to catch a second call.
    static std::size_t presses_after(const std::vector<std::string>& xdotool_args) {
        const std::size_t before = presses.size();
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), xdotool_args.begin(), xdotool_args.end());
        run(args);
        pump_until([&] { return presses.size() > before; }, 1s);
        pump_for(100ms);
        return presses.size() - before;
    }

private:
    std::vector<KeyCombination> m_registered;
};

TEST_F(hotkey, each_press_of_each_registered_text_is_reported_once_with_its_time) {
    for (const auto& c : shortcut_presses) {
        registered(c.shortcut);
        EXPECT_EQ(presses_after({"key", c.keys}), 1u) << c.shortcut;
        EXPECT_EQ(presses_after({"key", c.keys}), 1u) << c.shortcut << ", second press";
    }
    for (unsigned time : presses) EXPECT_NE(time, 0u);
    EXPECT_GT(presses.back(), presses.front()) << "times are the server's, growing";
}

TEST_F(hotkey, other_modifiers_do_not_trigger_but_lock_keys_do_not_matter) {
    registered("Ctrl+Space");
    EXPECT_EQ(presses_after({"key", "space"}), 0u);
    EXPECT_EQ(presses_after({"key", "ctrl+shift+space"}), 0u);
    EXPECT_EQ(presses_after({"key", "ctrl+alt+space"}), 0u);
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        run({"xdotool", "key", lock});
        EXPECT_EQ(presses_after({"key", "ctrl+space"}), 1u) << lock << " on";
        run({"xdotool", "key", lock});
    }
    run({"xdotool", "key", "Num_Lock", "key", "Caps_Lock"});
    EXPECT_EQ(presses_after({"key", "ctrl+space"}), 1u) << "both locks on";
    run({"xdotool", "key", "Num_Lock", "key", "Caps_Lock"});
}

TEST_F(hotkey, holding_the_combination_is_one_press) {
    registered("Ctrl+Space");
    run({"xdotool", "keydown", "ctrl+space"});
    // Well past the server's auto-repeat delay (660 ms on Xvfb).
    pump_for(1500ms);
    run({"xdotool", "keyup", "space", "keyup", "ctrl"});
    pump_for(100ms);
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses_after({"key", "ctrl+space"}), 1u) << "the next press after the release counts";
}

TEST_F(hotkey, unregistered_combinations_do_nothing) {
    const auto combination = registered("Alt+K");
    ASSERT_TRUE(unregister_hotkey(combination));
    EXPECT_EQ(presses_after({"key", "alt+k"}), 0u);
    EXPECT_FALSE(unregister_hotkey(combination)) << "it is no longer registered";
    // Registered again, it works again.
    registered("Alt+K");
    EXPECT_EQ(presses_after({"key", "alt+k"}), 1u);
}

TEST_F(hotkey, registering_twice_then_unregistering_once_leaves_nothing) {
    const auto combination = registered("Ctrl+Space");
    ASSERT_TRUE(register_hotkey(combination));
    EXPECT_EQ(presses_after({"key", "ctrl+space"}), 1u) << "one report for one press";
    ASSERT_TRUE(unregister_hotkey(combination));
    EXPECT_EQ(presses_after({"key", "ctrl+space"}), 0u);
}

// Another client's passive grab, on its own connection.
struct ForeignGrab {
    Display* display = XOpenDisplay(nullptr);
    KeyCode keycode;
    unsigned modifiers;
    ForeignGrab(KeySym key, unsigned mods) : keycode(XKeysymToKeycode(display, key)), modifiers(mods) {
        XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
    }
    ~ForeignGrab() { XCloseDisplay(display); }
};

TEST_F(hotkey, a_combination_held_by_another_program_is_refused_and_others_keep_working) {
    registered("Ctrl+Space");
    {
        ForeignGrab other(XK_k, Mod1Mask);
        const auto alt_k = parse_shortcut("Alt+K").value();
        EXPECT_FALSE(register_hotkey(alt_k));
        EXPECT_FALSE(unregister_hotkey(alt_k)) << "a refused combination is not registered";
        EXPECT_EQ(presses_after({"key", "alt+k"}), 0u);
        EXPECT_EQ(presses_after({"key", "ctrl+space"}), 1u);
    }
    // Once the other program is gone the combination can be had.
    registered("Alt+K");
    EXPECT_EQ(presses_after({"key", "alt+k"}), 1u);
}

TEST_F(hotkey, a_refused_registration_keeps_none_of_its_lock_variants) {
    const auto super_space = parse_shortcut("Super+Space").value();
    {
        // The other program holds only the Caps Lock variant.
        ForeignGrab other(XK_space, Mod4Mask | LockMask);
        EXPECT_FALSE(register_hotkey(super_space));
    }
    // Had the variants granted before the refusal stayed ours, a third
    // program could not have the plain combination now.
    Display* third = XOpenDisplay(nullptr);
    {
        X11ErrorTrap trap(third);
        XGrabKey(third, XKeysymToKeycode(third, XK_space), Mod4Mask, DefaultRootWindow(third), False, GrabModeAsync,
                 GrabModeAsync);
        EXPECT_EQ(trap.sync(), 0);
    }
    EXPECT_EQ(presses_after({"key", "super+space"}), 0u);
    XCloseDisplay(third);
}

TEST_F(hotkey, keyboard_mapping_changes_keep_the_grab) {
    registered("Ctrl+Space");
    // Typing a character the keymap lacks makes xdotool remap a spare
    // keycode for a moment, which sends MappingNotify to every client.
    run({"xdotool", "type", "\u00e6\u0101"});
    pump_for(200ms);
    EXPECT_EQ(presses_after({"key", "ctrl+space"}), 1u);
}

} // namespace
} // namespace kavri::platform
