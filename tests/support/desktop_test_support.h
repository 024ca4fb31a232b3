// Small helpers for the tests of the desktop services: running the GLib main
// loop until something happened, running X tools, making plain X windows.
#pragma once

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavri::testing {

using namespace std::chrono_literals;

/// Runs the main loop until `done` holds or `timeout` passed; true if done.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline void pump_for(std::chrono::milliseconds time) {
    pump_until([] { return false; }, time);
}

inline std::vector<char*> c_args(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

/// Runs a program to its end and returns its standard output.
inline std::string run(std::vector<std::string> args, const std::string& input = {}) {
    std::string command;
    for (const auto& a : args) {
        gchar* quoted = g_shell_quote(a.c_str());
        command += std::string(quoted) + " ";
        g_free(quoted);
    }
    auto argv = c_args(args);
    GPid pid;
    gint in_fd = -1, out_fd = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &pid, &in_fd, &out_fd, nullptr, &error)) {
        ADD_FAILURE() << command << ": " << error->message;
        g_error_free(error);
        return {};
    }
    if (!input.empty()) (void)!write(in_fd, input.data(), input.size());
    close(in_fd);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(out_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed";
    return out;
}

/// Runs a program that talks back to this process (its clipboard, its
/// D-Bus objects), so the main loop keeps running meanwhile.
inline std::string run_pumping(std::vector<std::string> args, const std::string& input = {}) {
    auto out = std::async(std::launch::async, [args, input] { return run(args, input); });
    pump_until([&] { return out.wait_for(0s) == std::future_status::ready; }, 20s);
    return out.get();
}

/// A program that runs in the background until the object goes.
class Background {
public:
    explicit Background(std::vector<std::string> args, std::vector<std::string> env = {}) {
        auto argv = c_args(args);
        gchar** envp = g_get_environ();
        for (const auto& e : env) {
            const auto eq = e.find('=');
            envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
        }
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, argv.data(), envp,
                           static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                    G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &m_pid, &error)) {
            ADD_FAILURE() << args[0] << ": " << error->message;
            g_error_free(error);
            m_pid = 0;
        }
        g_strfreev(envp);
    }
    ~Background() { stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    GPid pid() const { return m_pid; }
    void stop() {
        if (m_pid == 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        g_spawn_close_pid(m_pid);
        m_pid = 0;
    }

private:
    GPid m_pid = 0;
};

/// The test's own X connection, apart from the toolkit's and the services'.
inline Display* test_display() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

inline Atom atom(const char* name) { return XInternAtom(test_display(), name, False); }

inline std::vector<unsigned long> root_longs(const char* property, Atom type) {
    Display* d = test_display();
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom(property), 0, 4096, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data != nullptr) {
        const auto* longs = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items; ++i) values.push_back(static_cast<unsigned long>(longs[i]));
    }
    if (data) XFree(data);
    return values;
}

inline std::vector<unsigned long> client_list() { return root_longs("_NET_CLIENT_LIST", XA_WINDOW); }

inline unsigned long active_window() {
    const auto v = root_longs("_NET_ACTIVE_WINDOW", XA_WINDOW);
    return v.empty() ? 0 : v[0];
}

struct PlainWindow {
    std::string wm_name;
    std::optional<std::string> net_wm_name;
    std::vector<const char*> types;
    std::vector<const char*> states;
    std::string wm_class = "PlainTest";
};

/// Maps a top-level window with the given properties (set before mapping,
/// as the window manager reads them then). Without _NET_WM_PID.
inline Window make_window(const PlainWindow& p) {
    Display* d = test_display();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0xffffff);
    XStoreName(d, w, p.wm_name.c_str());
    std::string res_name = "plain";
    XClassHint hint{res_name.data(), const_cast<char*>(p.wm_class.c_str())};
    XSetClassHint(d, w, &hint);
    if (p.net_wm_name)
        XChangeProperty(d, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(p.net_wm_name->data()),
                        static_cast<int>(p.net_wm_name->size()));
    auto set_atoms = [&](const char* property, const std::vector<const char*>& names) {
        if (names.empty()) return;
        std::vector<long> atoms;
        for (const char* n : names) atoms.push_back(static_cast<long>(atom(n)));
        XChangeProperty(d, w, atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    };
    set_atoms("_NET_WM_WINDOW_TYPE", p.types);
    set_atoms("_NET_WM_STATE", p.states);
    XMapWindow(d, w);
    XFlush(d);
    return w;
}

inline void destroy_window(Window w) {
    XDestroyWindow(test_display(), w);
    XSync(test_display(), False);
}

inline bool in_client_list(unsigned long w) {
    const auto list = client_list();
    return std::find(list.begin(), list.end(), w) != list.end();
}

/// The X id of a client window whose title is exactly `title` (xmessage
/// and xterm windows are found this way once the window manager has them).
inline unsigned long client_titled(const std::string& title) {
    Display* d = test_display();
    for (unsigned long w : client_list()) {
        char* name = nullptr;
        if (XFetchName(d, static_cast<Window>(w), &name) && name) {
            const bool same = title == name;
            XFree(name);
            if (same) return w;
        }
    }
    return 0;
}

/// The environment this process was started with (setenv does not change it).
inline std::map<std::string, std::string> initial_environment() {
    std::ifstream in("/proc/self/environ", std::ios::binary);
    std::map<std::string, std::string> env;
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (auto eq = entry.find('='); eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    return env;
}

/// The settings the program makes for its own start-up (the web view's
/// renderer), which must not reach the programs it opens or starts.
inline constexpr const char* launcher_only_variables[] = {"WEBKIT_DISABLE_DMABUF_RENDERER",
                                                          "WEBKIT_WEB_RENDER_DEVICE_FILE", "GDK_GL"};

/// Writes an executable shell script that writes what the shell commands
/// `prints` print, then each launcher-only variable as NAME=value (or
/// NAME-unset), to `record`, which appears whole once the script ran.
inline void write_recording_script(const std::filesystem::path& script, const std::filesystem::path& record,
                                   const std::string& prints) {
    std::ofstream out(script);
    out << "#!/bin/sh\n{ " << prints;
    for (const char* name : launcher_only_variables)
        out << " printf '" << name << "%s\\n' \"${" << name << "+=}${" << name << "--unset}\";";
    out << " } > '" << record.string() << ".part' && mv '" << record.string() << ".part' '" << record.string()
        << "'\n";
    out.close();
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

/// What the script writes for the launcher-only variables when a program
/// gets them as this process was started with them.
inline std::string launcher_only_variables_as_started() {
    const auto env = initial_environment();
    std::string text;
    for (const char* name : launcher_only_variables)
        text += std::string(name) + (env.contains(name) ? "=" + env.at(name) : std::string("-unset")) + "\n";
    return text;
}

} // namespace kavri::testing
