// The processors a process may run on, and the one budget of worker threads its stages share.
#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// Runs body pinned to the first `count` processors of this process's own, then restores them.
template <typename Body>
void Pinned(int count, Body body) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (!CPU_ISSET(cpu, &original)) continue;
        CPU_SET(cpu, &pinned);
        ++taken;
    }
    if (taken < count) GTEST_SKIP() << "this process may run on fewer than " << count << " processors";
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    body();
    sched_setaffinity(0, sizeof original, &original);
}

TEST(ThreadBudget, OneLessThanTheProcessorsAtMostTheMost) {
    const struct {
        int processors;
        unsigned workers;
    } cases[] = {{1, 0}, {2, 1}, {4, 3}, {8, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processors);
        Pinned(c.processors, [&] {
            EXPECT_EQ(ProcessorsAvailable(), static_cast<unsigned>(c.processors));
            EXPECT_EQ(CThreadBudget::ForThisProcess().Workers(), c.workers);
        });
    }
}

TEST(ThreadBudget, NoMoreThanTheMostWhateverTheProcessors) {
    Pinned(static_cast<int>(CThreadBudget::kMostWorkers) + 2,
           [] { EXPECT_EQ(CThreadBudget::ForThisProcess().Workers(), CThreadBudget::kMostWorkers); });
}

TEST(ThreadBudget, StagesAtOnceNeverTakeMoreThanTheWhole) {
    CThreadBudget budget(3);
    EXPECT_EQ(budget.Take(1), 1u);
    EXPECT_EQ(budget.Left(), 2u);
    EXPECT_EQ(budget.Take(5), 2u);
    EXPECT_EQ(budget.Take(1), 0u);
    EXPECT_EQ(budget.Workers(), 3u) << "the whole, for a stage that runs alone";

    CThreadBudget none(0);
    EXPECT_EQ(none.Take(1), 0u);
    EXPECT_EQ(none.Left(), 0u);
}

}  // namespace
