// Global key combinations on X11: passive grabs on the root window of a
// private connection, whose events reach the GLib main loop through its fd.
#include "platform/hotkey.h"

#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/x11_error_trap_linux.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <glib-unix.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace kavri::platform {

namespace {

unsigned modifier_mask_of(Display* display, KeySym keysym) {
    KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) return 0;
    const std::unique_ptr<XModifierKeymap, Releaser<XFreeModifiermap>> owned_map(XGetModifierMapping(display));
    const XModifierKeymap* map = owned_map.get();
    unsigned mask = 0;
    for (int mod = 0; mod < 8 && mask == 0; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == keycode) {
                mask = 1u << mod;
                break;
            }
    return mask;
}

// Which modifier bits Alt, Super and the lock keys sit on in the keymap of
// the moment.
struct ModifierBits {
    unsigned alt = Mod1Mask;
    unsigned super = Mod4Mask;
    unsigned num_lock = 0;
    unsigned scroll_lock = 0;
};

ModifierBits read_modifier_bits(Display* d) {
    ModifierBits bits;
    if (unsigned m = modifier_mask_of(d, XK_Alt_L)) bits.alt = m;
    if (unsigned m = modifier_mask_of(d, XK_Super_L)) bits.super = m;
    bits.num_lock = modifier_mask_of(d, XK_Num_Lock);
    bits.scroll_lock = modifier_mask_of(d, XK_Scroll_Lock);
    return bits;
}

unsigned x_modifiers(const ModifierBits& bits, unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & modifier_control) mask |= ControlMask;
    if (modifiers & modifier_shift) mask |= ShiftMask;
    if (modifiers & modifier_alt) mask |= bits.alt;
    if (modifiers & modifier_super) mask |= bits.super;
    return mask;
}

unsigned significant_modifiers(const ModifierBits& bits) { return ShiftMask | ControlMask | bits.alt | bits.super; }

// Every state of Caps Lock, Num Lock and Scroll Lock, so that none of them
// stops the combination; a lock the keymap lacks adds no variants.
std::vector<unsigned> lock_variants(const ModifierBits& bits, unsigned modifiers) {
    const unsigned locks[3] = {LockMask, bits.num_lock, bits.scroll_lock};
    std::vector<unsigned> variants;
    for (unsigned set = 0; set < 8; ++set) {
        unsigned m = modifiers;
        bool usable = true;
        for (int i = 0; i < 3; ++i)
            if (set & (1u << i)) {
                if (locks[i] == 0) usable = false;
                m |= locks[i];
            }
        if (usable) variants.push_back(m);
    }
    return variants;
}

struct Grab {
    KeyCombination combination;
    KeyCode keycode = 0;
    unsigned modifiers = 0; // X modifier bits
    bool down = false;      // pressed and not yet released
};

struct HotkeyState {
    OwnedDisplay display;
    std::function<void(UserEventTime)> on_press;
    std::vector<Grab> grabs;
    ModifierBits bits;
    bool detectable_repeat = false;
};

HotkeyState& state() {
    static HotkeyState s;
    return s;
}

KeySym keysym_for(const std::string& key) {
    static const std::pair<const char*, KeySym> names[] = {
        {"Space", XK_space},
        {"Enter", XK_Return},
        {"Tab", XK_Tab},
        {"Escape", XK_Escape},
        {"Backspace", XK_BackSpace},
        {"Delete", XK_Delete},
        {"Insert", XK_Insert},
        {"Home", XK_Home},
        {"End", XK_End},
        {"PageUp", XK_Prior},
        {"PageDown", XK_Next},
        {"Up", XK_Up},
        {"Down", XK_Down},
        {"Left", XK_Left},
        {"Right", XK_Right},
        {"Minus", XK_minus},
        {"Equal", XK_equal},
        {"Comma", XK_comma},
        {"Period", XK_period},
        {"Slash", XK_slash},
        {"Backslash", XK_backslash},
        {"Semicolon", XK_semicolon},
        {"Quote", XK_apostrophe},
        {"Backquote", XK_grave},
        {"BracketLeft", XK_bracketleft},
        {"BracketRight", XK_bracketright},
        {"PrintScreen", XK_Print},
        {"Pause", XK_Pause},
    };
    for (const auto& [name, sym] : names)
        if (key == name) return sym;
    if (key.size() == 1) {
        // "A".."Z", "0".."9": the key's unshifted symbol.
        const char lower[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))), '\0'};
        return XStringToKeysym(lower);
    }
    return XStringToKeysym(key.c_str()); // "F1".."F24"
}

bool grab(Display* d, KeyCode keycode, unsigned modifiers) {
    Window root = DefaultRootWindow(d);
    const auto variants = lock_variants(state().bits, modifiers);
    X11ErrorTrap trap(d);
    for (unsigned m : variants) XGrabKey(d, keycode, m, root, False, GrabModeAsync, GrabModeAsync);
    if (trap.sync() == 0) return true;
    // BadAccess: another client holds one of the variants; take back the
    // variants that did succeed so that nothing half-registered remains.
    for (unsigned m : variants) XUngrabKey(d, keycode, m, root);
    trap.sync();
    return false;
}

void ungrab(Display* d, KeyCode keycode, unsigned modifiers) {
    Window root = DefaultRootWindow(d);
    X11ErrorTrap trap(d);
    for (unsigned m : lock_variants(state().bits, modifiers)) XUngrabKey(d, keycode, m, root);
    trap.sync();
}

// Keycodes and modifier bits may have moved: take the old grabs back with
// the bits they were made with, then grab again under the new keymap.
void regrab_all(Display* d) {
    auto& s = state();
    for (auto& g : s.grabs) ungrab(d, g.keycode, g.modifiers);
    s.bits = read_modifier_bits(d);
    for (auto& g : s.grabs) {
        const KeyCode keycode = XKeysymToKeycode(d, keysym_for(g.combination.key));
        g.down = g.down && keycode == g.keycode;
        g.keycode = keycode;
        g.modifiers = x_modifiers(s.bits, g.combination.modifiers);
        if (g.keycode != 0) grab(d, g.keycode, g.modifiers);
    }
}

// Without detectable auto-repeat the server sends a release and a press with
// the same time stamp for every repeat; such a pair is no real release.
bool is_repeat_release(Display* d, const XKeyEvent& release) {
    if (state().detectable_repeat || XEventsQueued(d, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(d, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
}

void handle(Display* d, XEvent& event) {
    auto& s = state();
    switch (event.type) {
    case KeyPress: {
        const unsigned mods = event.xkey.state & significant_modifiers(s.bits);
        for (auto& g : s.grabs) {
            if (g.keycode != event.xkey.keycode || g.modifiers != mods) continue;
            if (!g.down) {
                g.down = true;
                if (s.on_press) s.on_press(static_cast<UserEventTime>(event.xkey.time));
            }
            return;
        }
        break;
    }
    case KeyRelease:
        if (is_repeat_release(d, event.xkey)) {
            XEvent repeat;
            XNextEvent(d, &repeat);
            break;
        }
        for (auto& g : s.grabs)
            if (g.keycode == event.xkey.keycode) g.down = false;
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request != MappingPointer) regrab_all(d);
        break;
    default: break;
    }
}

void drain(Display* d) {
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        handle(d, event);
    }
}

gboolean on_readable(gint, GIOCondition condition, gpointer) {
    auto& s = state();
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        // The server went away; the rest of the program notices on its own.
        s.grabs.clear();
        return G_SOURCE_REMOVE;
    }
    drain(s.display.get());
    return G_SOURCE_CONTINUE;
}

} // namespace

void init_hotkeys(std::function<void(UserEventTime event_time)> on_press) {
    auto& s = state();
    s.on_press = std::move(on_press);
    if (s.display != nullptr) return;
    s.display.reset(XOpenDisplay(nullptr));
    if (s.display == nullptr) return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(s.display.get(), True, &supported);
    s.detectable_repeat = supported;
    s.bits = read_modifier_bits(s.display.get());
    g_unix_fd_add(ConnectionNumber(s.display.get()), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                  on_readable, nullptr);
    // Xlib may already hold events read off the socket, which would leave
    // the fd quiet; the requests above read replies, so look once now.
    drain(s.display.get());
}

std::expected<void, std::string> register_hotkey(const KeyCombination& combination) {
    auto& s = state();
    if (s.display == nullptr) return std::unexpected("no X display for hotkeys");
    if (std::ranges::any_of(s.grabs, [&](const Grab& g) { return g.combination == combination; })) return {};
    Grab g{combination, XKeysymToKeycode(s.display.get(), keysym_for(combination.key)),
           x_modifiers(s.bits, combination.modifiers)};
    if (g.keycode == 0) return std::unexpected("the key " + combination.key + " is not on the keyboard");
    if (!grab(s.display.get(), g.keycode, g.modifiers))
        return std::unexpected("the key combination is held by another program");
    s.grabs.push_back(std::move(g));
    drain(s.display.get());
    return {};
}

std::expected<void, std::string> unregister_hotkey(const KeyCombination& combination) {
    auto& s = state();
    auto it = std::ranges::find_if(s.grabs, [&](const Grab& g) { return g.combination == combination; });
    if (it == s.grabs.end()) return std::unexpected("the key combination is not registered");
    ungrab(s.display.get(), it->keycode, it->modifiers);
    s.grabs.erase(it);
    drain(s.display.get());
    return {};
}

// The connection to the X server stays, with its watch: a later
// init_hotkeys uses it again.
void shutdown_hotkeys() {
    auto& s = state();
    for (const Grab& g : s.grabs) ungrab(s.display.get(), g.keycode, g.modifiers);
    s.grabs.clear();
    s.on_press = nullptr;
}

} // namespace kavri::platform
