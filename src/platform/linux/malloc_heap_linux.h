// How much of what malloc holds stays resident: few arenas, and the free
// pages given back after a burst of work that allocated much and kept little.
#pragma once

#include <string_view>

namespace kavri::platform {

/// Caps the malloc arenas of the process; call before the first thread.
void limit_malloc_arenas();

/// Returns the free pages of every malloc arena to the system (glibc's
/// malloc_trim); `after` names the work, for the log. Any thread.
void trim_heap(std::string_view after);

} // namespace kavri::platform
