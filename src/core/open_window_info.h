// One open application window of the desktop, as the Apps tab lists it.
#pragma once

#include <cstdint>
#include <string>

namespace kavri {

struct OpenWindowInfo {
    std::uint32_t id = 0;
    std::string title;
    std::string app_name;
    std::string icon; // page path of its icon ("icon/<hash>.png"), empty for none

    bool operator==(const OpenWindowInfo&) const = default;
};

} // namespace kavri
