// A script the web view runs in the page to wait until it has drawn.
#pragma once

namespace kavri {

/// The body of an async function. The load event comes before the page's
/// modules have started the app, and the app then fetches its data. Settled
/// means: fonts loaded, the document unchanged for 300 ms, then two
/// animation frames (which a hidden page does not get), so that it has
/// painted at the shown size.
extern const char* const page_settled_script;

} // namespace kavri
