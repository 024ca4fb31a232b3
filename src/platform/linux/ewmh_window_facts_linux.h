// The window manager's EWMH properties of a window, read as the facts the
// Apps tab's rule asks about.
#pragma once

#include "core/window_rules.h"

#include <string>
#include <vector>

namespace kavri::platform {

/// `types` and `states` are the atom names of _NET_WM_WINDOW_TYPE and
/// _NET_WM_STATE; `own` says whether _NET_WM_PID is this process.
WindowFacts ewmh_window_facts(const std::vector<std::string>& types, const std::vector<std::string>& states,
                              bool own);

} // namespace kavri::platform
