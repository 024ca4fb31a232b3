// The page's files, served to the launcher's web view under the page's
// origin from the assets built into the program, and the rows' icons.
#pragma once

#include "core/page_assets.h"
#include "platform/win32/web_view_engine_win32.h"

#include <span>
#include <string_view>

namespace kavri::platform {

/// The answer to the view's request for `address`: a file of `assets`, a
/// row's icon, or 404 for anything else.
WebResource serve_page_request(std::span<const PageAsset> assets, std::string_view address);

} // namespace kavri::platform
