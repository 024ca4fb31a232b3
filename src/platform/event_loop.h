// The desktop toolkit's main loop on the main thread.
#pragma once

#include <cstdint>
#include <functional>

namespace kavri::platform {

/// When a user event (a key press, a click) happened, in the desktop's own
/// clock; 0 when unknown. Window managers grant the focus to a window whose
/// request carries the time of the user's act, and refuse stale ones.
using UserEventTime = std::uint32_t;

/// First of all, before anything is written: where standard output and
/// error go when the process has none of its own. A program started from a
/// console then writes to that console; where every process is given its
/// streams, this does nothing.
void connect_standard_streams();

/// Connects to the desktop; false (with a message on stderr) when there is
/// none, or none the program can work in.
bool init_desktop(int& argc, char**& argv);

/// Runs until exit_event_loop; returns the exit code. An exit asked for
/// before the loop runs ends it at once; each exit ends one run.
int run_event_loop();

/// Ends the loop; run_event_loop returns `code`.
void exit_event_loop(int code);

/// Safe from any thread: runs `task` on the main thread, at once when called
/// there, else at a later turn of the loop (tasks posted from one thread run
/// in the order given).
void run_on_main_thread(std::function<void()> task);

/// Safe from any thread: runs `task` on the main thread at a later turn of
/// the loop, after the work the loop already has waiting (on Linux the
/// toolkit's redraws and the web view's own deferred messages to its page).
void run_on_main_thread_later(std::function<void()> task);

/// From now on a request to stop from outside (the session ending, a
/// request to terminate, or Ctrl+C in a terminal) ends the loop as
/// exit_event_loop(0) does, instead of killing the process.
void exit_on_stop_signals();

/// Undoes init_desktop and exit_on_stop_signals, last of the shutdowns:
/// a request to stop from outside ends the process again, and the
/// connection to the desktop is let go. init_desktop may follow.
void shutdown_desktop();

/// The time of the user event being handled now, or 0 when unknown.
UserEventTime current_event_time();

} // namespace kavri::platform
