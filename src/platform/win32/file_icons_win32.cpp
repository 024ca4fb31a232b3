// The Windows page scheme serves no row icons yet: every file row keeps its
// generic picture.
#include "file_icons.h"

namespace kavri::platform {

std::string file_type_icon(std::string_view) { return {}; }

} // namespace kavri::platform
