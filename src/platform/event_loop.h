// The desktop toolkit's main loop on the main thread.
#pragma once

namespace kavri::platform {

/// Connects to the display; false (with a message on stderr) when there is none.
bool init_desktop(int& argc, char**& argv);

/// Runs until exit_event_loop; returns the exit code.
int run_event_loop();

/// Ends the loop; run_event_loop returns `code`.
void exit_event_loop(int code);

/// The X server time of the latest user event, or 0 when unknown.
unsigned current_event_time();

} // namespace kavri::platform
