#include "platform/linux/malloc_heap_linux.h"

#include "core/log.h"

#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavri::platform {

// glibc gives each thread that allocates an arena of its own, up to eight
// per core, and an arena's freed pages serve only the threads that use it.
// Here a handful of short-lived workers (the application listing, icon
// decoding, GIO's helpers) would each keep megabytes of their last burst.
// Two arenas: the main thread keeps one for itself in practice, and the
// workers, which seldom run together, share the other.
void limit_malloc_arenas() {
#if defined(__GLIBC__)
    if (mallopt(M_ARENA_MAX, 2) == 0) log_warning("the malloc arenas could not be limited");
#endif
}

// glibc gives back on its own only what lies at an arena's end. Reading a
// thousand desktop files or decoding a thousand icons frees megabytes in
// the middle of one, which stay resident unless trimmed.
void trim_heap(std::string_view after) {
#if defined(__GLIBC__)
    if (malloc_trim(0) == 0) log_info("no free memory to give back after " + std::string(after));
#else
    static_cast<void>(after);
#endif
}

} // namespace kavri::platform
