// The desktop's scale, changed while a test runs: the test's own settings
// manager on its X display (Xvfb runs none). GDK takes the windows' scale
// from its Gdk/WindowScalingFactor, unless GDK_SCALE fixes it, as it does
// when the desktop's scaling setting changes.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace kavri::testing {

class ScaleSettings {
public:
    explicit ScaleSettings(Display* x_display) : m_display(x_display) {
        m_owner = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        const std::string selection_name = "_XSETTINGS_S" + std::to_string(DefaultScreen(m_display));
        const Atom selection = XInternAtom(m_display, selection_name.c_str(), False);
        XSetSelectionOwner(m_display, selection, m_owner, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = DefaultRootWindow(m_display);
        manager.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(m_owner);
        XSendEvent(m_display, DefaultRootWindow(m_display), False, StructureNotifyMask, &manager);
    }
    ScaleSettings(const ScaleSettings&) = delete;
    ScaleSettings& operator=(const ScaleSettings&) = delete;
    ~ScaleSettings() {
        XDestroyWindow(m_display, m_owner);
        XFlush(m_display);
    }

    // One integer setting, in the XSETTINGS layout, little-endian.
    void set_scale(int scale) {
        std::string bytes;
        const auto card32 = [&](std::uint32_t value) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        const std::string name = "Gdk/WindowScalingFactor";
        bytes += std::string("\0\0\0\0", 4); // byte order, then unused
        card32(++m_serial);
        card32(1);
        bytes += std::string("\0\0", 2); // integer, unused
        bytes.push_back(static_cast<char>(name.size() & 0xff));
        bytes.push_back(static_cast<char>(name.size() >> 8));
        bytes += name;
        bytes.append((4 - (name.size() % 4)) % 4, '\0');
        card32(m_serial);
        card32(static_cast<std::uint32_t>(scale));
        const Atom settings = XInternAtom(m_display, "_XSETTINGS_SETTINGS", False);
        XChangeProperty(m_display, m_owner, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        XFlush(m_display);
    }

private:
    Display* m_display;
    Window m_owner = 0;
    std::uint32_t m_serial = 0;
};

} // namespace kavri::testing
