// Remote control: the running program takes a name of its own on the
// desktop, and `kavri --toggle` and its siblings reach it by that name and
// ask it to act as its hotkey does. Desktops whose own key bindings are the
// only way to reach a program (sessions where no program may grab a key for
// the whole desktop, tiling window managers, input methods that own the
// hotkey) bind these.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace kavri::platform {

enum class RemoteRequest { toggle, show, hide, quit };

/// Starts taking the program's name in the background; start-up never
/// waits for it. Each request reaches `on_request` on the main thread. When
/// the name is held by another process (an earlier copy, or another
/// program), or the desktop offers no way to take one, that is logged and
/// nothing else changes.
void start_remote_control(std::function<void(RemoteRequest)> on_request);

/// Asks the running copy; the error says why it could not (no way to reach
/// one, no copy running, no answer). On Windows a quit returns once the
/// copy has ended, since whoever asked (the installer) replaces its file
/// next.
std::expected<void, std::string> send_remote_request(RemoteRequest request);

/// Lets the name go (a copy waiting for it takes it over) and forgets
/// `on_request`; undoes start_remote_control, which may follow.
void stop_remote_control();

} // namespace kavri::platform
