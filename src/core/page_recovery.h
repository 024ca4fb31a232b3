// When the page is loaded again after its web process died. A view without
// its process stays blank, so the page must always come back; but a page
// that kills its process at once, or a process that cannot start, must not
// be restarted in a tight loop. The first deaths in a row are answered at
// once, later ones after a delay that doubles up to a bound, and a showing
// of the launcher loads a page that is waiting at once.
#pragma once

#include <cstdint>

namespace kavri {

inline constexpr int page_reloads_at_once = 3;
inline constexpr std::int64_t first_page_reload_delay_ms = 2'000;
inline constexpr std::int64_t longest_page_reload_delay_ms = 60'000;
/// A page that stayed up this long after it was loaded again starts the
/// count afresh.
inline constexpr std::int64_t page_steady_after_ms = 30'000;

/// The one desktop notification of a row of deaths whose reload waits.
inline constexpr const char* page_reload_delay_title = "kavri のランチャー画面の再読み込みを待っています";
inline constexpr const char* page_reload_delay_text =
    "ランチャーの画面を表示するプロセスが続けて終了したため、再読み込みの間隔を"
    "空けています。ランチャーを開くと、すぐに読み込みます。";

struct PageRecovery {
    int deaths_in_a_row = 0;
    std::int64_t last_reload_ms = 0;
    bool delay_told = false; // the user was told of a delay in this row
};

struct ReloadPlan {
    std::int64_t delay_ms = 0; // 0: at once
    int death = 0;             // which death in a row this is, from 1
    bool tell_delay = false;   // the first delayed reload of the row
};

/// A death of the page's process at `now_ms` (a monotonic clock).
ReloadPlan plan_page_reload(PageRecovery& recovery, std::int64_t now_ms);

/// The page was loaded again at `now_ms`.
void page_reloaded(PageRecovery& recovery, std::int64_t now_ms);

} // namespace kavri
