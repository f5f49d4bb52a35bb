#pragma once
// Runs a test body with the calling thread held to fewer processors, so that what a run
// decides from the processors it may use (its thread budget) can be tested for any count.
#include <gtest/gtest.h>
#include <sched.h>

// Runs body pinned to the first `count` processors of this thread's own, then restores them;
// skips the test when there are fewer.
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
