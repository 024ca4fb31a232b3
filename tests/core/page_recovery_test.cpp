#include "core/page_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavri {
namespace {

struct death {
    std::int64_t at_ms;
    std::int64_t delay_ms;
    bool tell;
};

// Each death is answered by a reload after its delay; the reload's time
// decides whether the next death starts a new row.
void expect_plans(const std::vector<death>& deaths) {
    PageRecovery recovery;
    for (std::size_t i = 0; i < deaths.size(); ++i) {
        const ReloadPlan plan = plan_page_reload(recovery, deaths[i].at_ms);
        EXPECT_EQ(plan.delay_ms, deaths[i].delay_ms) << "death " << i + 1;
        EXPECT_EQ(plan.tell_delay, deaths[i].tell) << "death " << i + 1;
        page_reloaded(recovery, deaths[i].at_ms + plan.delay_ms);
    }
}

TEST(page_recovery, three_at_once_then_doubling_delays_up_to_a_minute_told_once) {
    expect_plans({{1'000, 0, false},
                  {2'000, 0, false},
                  {3'000, 0, false},
                  {4'000, 2'000, true},
                  {7'000, 4'000, false},
                  {12'000, 8'000, false},
                  {21'000, 16'000, false},
                  {38'000, 32'000, false},
                  {71'000, 60'000, false},
                  {132'000, 60'000, false}});
}

TEST(page_recovery, a_page_that_stayed_up_starts_a_new_row) {
    expect_plans({{1'000, 0, false},
                  {2'000, 0, false},
                  {3'000, 0, false},
                  {4'000, 2'000, true},
                  // Up for 30 s after the last reload: at once again, and a
                  // later delay is told again.
                  {36'001, 0, false},
                  {36'100, 0, false},
                  {36'200, 0, false},
                  {36'300, 2'000, true}});
}

TEST(page_recovery, many_deaths_never_overflow_the_delay) {
    PageRecovery recovery;
    ReloadPlan plan;
    for (int i = 0; i < 10'000; ++i) plan = plan_page_reload(recovery, i);
    EXPECT_EQ(plan.delay_ms, longest_page_reload_delay_ms);
}

} // namespace
} // namespace kavri
