// Icons of the Files tab's rows, from what a file's name says it is.
#pragma once

#include <string>
#include <string_view>

namespace kavri::platform {

/// The page path of the icon of the content type `file_name` suggests
/// ("icon/<hash>.png"), guessed from the name alone: no file is read.
/// Empty when the name suggests nothing certain. Any thread.
std::string file_type_icon(std::string_view file_name);

} // namespace kavri::platform
