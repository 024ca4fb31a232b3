#include "platform/linux/startup_environment_linux.h"

#include <cstddef>
#include <cstdlib>
#include <iterator>

namespace kavri::platform {
namespace {

struct Setting {
    const char* name;
    const char* value;
    // Read only while gtk_init runs, so it is taken back right after.
    bool toolkit_startup_only;
};

// Start-up is faster and a little smaller with these, and the page looks the
// same: it is drawn in software whatever they say.
constexpr Setting settings[] = {
    // Without WebKit's DMA-BUF renderer the web process hands its frames over
    // in shared memory instead of GPU buffers, all that software drawing needs.
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1", false},
    // Otherwise WebKit starts EGL in this process (mesa, and LLVM with it)
    // only to find the GPU it would hand the web process for GPU buffers,
    // which software drawing never asks for: about 50 ms of the main thread
    // at start-up and some 50 MB resident for good. A device that is no GPU
    // says there is none.
    {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", false},
    // GTK otherwise starts OpenGL (mesa, LLVM) on the display only to choose a
    // visual for OpenGL drawing, which this program never does.
    {"GDK_GL", "disable", true},
    // The script engine stops threads for its collector with a signal, by
    // default SIGUSR1, whose handler then crashes the program when anyone
    // else sends it (kill -USR1 is a common "reload" or "status" request).
    // A real-time signal that nobody sends from outside keeps both apart.
    {"JSC_SIGNAL_FOR_GC", "40", false},
};

bool made_here[std::size(settings)] = {};

} // namespace

void set_startup_environment() {
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        if (std::getenv(settings[i].name) != nullptr) continue;
        setenv(settings[i].name, settings[i].value, 0);
        made_here[i] = true;
    }
}

void end_toolkit_startup_environment() {
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        if (!made_here[i] || !settings[i].toolkit_startup_only) continue;
        unsetenv(settings[i].name);
        made_here[i] = false;
    }
}

void remove_startup_environment(GAppLaunchContext* context) {
    for (std::size_t i = 0; i < std::size(settings); ++i)
        if (made_here[i]) g_app_launch_context_unsetenv(context, settings[i].name);
}

} // namespace kavri::platform
