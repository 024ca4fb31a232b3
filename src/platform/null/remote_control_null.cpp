// No session bus: the handler is kept, and no other copy can be reached.
#include "platform/remote_control.h"

#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

void start_remote_control(std::function<void(RemoteRequest)> on_request) {
    null_desktop().on_remote_request = std::move(on_request);
}

void stop_remote_control() { null_desktop().on_remote_request = nullptr; }

std::expected<void, std::string> send_remote_request(RemoteRequest) {
    return std::unexpected(std::string("this build has no session bus to reach a running copy"));
}

} // namespace kavri::platform
