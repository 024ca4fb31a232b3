// The in-memory desktop draws nothing, so it has no icons to give.
#include "platform/file_icons.h"

namespace kavri::platform {

std::string file_type_icon(std::string_view) { return {}; }

} // namespace kavri::platform
