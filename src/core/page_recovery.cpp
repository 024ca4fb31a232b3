#include "core/page_recovery.h"

#include <algorithm>

namespace kavri {

ReloadPlan plan_page_reload(PageRecovery& recovery, std::int64_t now_ms) {
    if (recovery.deaths_in_a_row > 0 && now_ms - recovery.last_reload_ms > page_steady_after_ms) {
        recovery.deaths_in_a_row = 0;
        recovery.delay_told = false;
    }
    ReloadPlan plan;
    plan.death = ++recovery.deaths_in_a_row;
    if (plan.death <= page_reloads_at_once) return plan;
    const int doublings = std::min(plan.death - page_reloads_at_once - 1, 16);
    plan.delay_ms = std::min(first_page_reload_delay_ms << doublings, longest_page_reload_delay_ms);
    plan.tell_delay = !recovery.delay_told;
    recovery.delay_told = true;
    return plan;
}

void page_reloaded(PageRecovery& recovery, std::int64_t now_ms) { recovery.last_reload_ms = now_ms; }

} // namespace kavri
