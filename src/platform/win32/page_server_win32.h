// The page's files, served to the launcher's web view under the page's
// origin from the assets built into the program, and the rows' icons.
#pragma once

#include "core/page_assets.h"
#include "platform/win32/web_view_engine_win32.h"

#include <span>
#include <string_view>

namespace kavri::platform {

/// Answers the view's request for `address`: a file of `assets`, a row's
/// icon, or 404 for anything else. An icon not made yet is made on a thread
/// of the system's pool, and answered on the main thread once it is; every
/// other answer is given at once.
void serve_page_request(std::span<const PageAsset> assets, std::string_view address, WebResourceAnswer answer);

} // namespace kavri::platform
