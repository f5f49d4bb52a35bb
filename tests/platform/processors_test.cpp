// The processors a process may run on, and the one budget of worker threads its stages share.
#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "tests/support/pinned.h"

namespace {

TEST(ThreadBudget, OneLessThanTheProcessorsAtMostTheMost) {
    // A single processor gives 0 workers, so a stage must be able to do its work without any.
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
    // Two above the most, because one less than the processors is then still kMostWorkers + 1, and
    // the cap has to act.
    Pinned(static_cast<int>(CThreadBudget::kMostWorkers) + 2,
           [] { EXPECT_EQ(CThreadBudget::ForThisProcess().Workers(), CThreadBudget::kMostWorkers); });
}

TEST(ThreadBudget, StagesAtOnceNeverTakeMoreThanTheWhole) {
    // Take grants what is left when asked for more: after 1 of 3 is taken, asking for 5 yields 2,
    // and the next request 0. Callers must go by the number returned.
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
