// A loop whose only events are the tasks other threads post to it. It ends
// when exit_event_loop is asked for (before it runs, or by a task), or when
// a stop signal arrives.
#include "platform/event_loop.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

namespace kavri::platform {
namespace {

// Static objects are made before main() runs, on the thread that runs it.
const std::thread::id main_thread_id = std::this_thread::get_id();

int exit_code = 0;
bool exit_requested = false;

std::mutex tasks_mutex;
std::condition_variable tasks_posted;
std::deque<std::function<void()>> tasks;

// A signal handler may only set a flag of this type; the loop looks at it.
volatile std::sig_atomic_t stop_signalled = 0;

extern "C" void on_stop_signal(int) { stop_signalled = 1; }

} // namespace

void connect_standard_streams() {}

bool init_desktop(int&, char**&) { return true; }

int run_event_loop() {
    while (!exit_requested) {
        if (stop_signalled != 0) {
            stop_signalled = 0;
            exit_event_loop(0);
            break;
        }
        std::unique_lock lock(tasks_mutex);
        // A handler cannot portably wake a condition variable, so the wait
        // is cut short every tenth of a second to look at the flag.
        tasks_posted.wait_for(lock, std::chrono::milliseconds(100), [] { return !tasks.empty(); });
        if (tasks.empty()) continue;
        auto task = std::move(tasks.front());
        tasks.pop_front();
        lock.unlock();
        task();
    }
    exit_requested = false;
    return exit_code;
}

void exit_event_loop(int code) {
    exit_code = code;
    exit_requested = true;
}

void run_on_main_thread_later(std::function<void()> task) {
    {
        std::lock_guard lock(tasks_mutex);
        tasks.push_back(std::move(task));
    }
    tasks_posted.notify_one();
}

void run_on_main_thread(std::function<void()> task) {
    if (std::this_thread::get_id() == main_thread_id) {
        task();
        return;
    }
    run_on_main_thread_later(std::move(task));
}

void exit_on_stop_signals() {
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
#ifdef SIGHUP
    std::signal(SIGHUP, on_stop_signal);
#endif
}

void shutdown_desktop() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
#ifdef SIGHUP
    std::signal(SIGHUP, SIG_DFL);
#endif
}

UserEventTime current_event_time() { return 0; }

} // namespace kavri::platform
