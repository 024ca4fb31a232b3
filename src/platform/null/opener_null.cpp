// Opening only records the target: there is no handler to start.
#include "platform/opener.h"

#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

std::expected<void, std::string> open_with_default_handler(std::string_view target) {
    null_desktop().opened.emplace_back(target);
    return {};
}

// As the Linux backend, whose wiring the null tests stand in for.
bool opener_needs_main_thread() { return true; }

} // namespace kavri::platform
