#include "common/orderedwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

struct Job {
    std::size_t index = 0;
    std::vector<std::uint64_t> values;
    std::uint64_t sum = 0;
    std::uint64_t spun = 0;
};

// One thread's context. It can neither be copied nor moved, so the pool has to make it in place.
struct Context {
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::thread::id user;  // the thread that used it first
};

// The values the caller fills job index with, and so the sum its work must come to.
std::size_t ValueCount(std::size_t index) { return index % 37; }
std::uint64_t Value(std::size_t index, std::size_t k) { return index * 1000 + k; }
std::uint64_t ExpectedSum(std::size_t index) {
    const std::uint64_t count = ValueCount(index);
    return count == 0 ? 0 : count * index * 1000 + count * (count - 1) / 2;
}

// Work of very uneven length: mostly short, now and then twenty times longer, so that jobs finish
// out of order.
std::uint64_t Spin(std::size_t index) {
    const std::uint64_t mixed = (index * 0x9E3779B97F4A7C15ull) >> 40;
    std::uint64_t rounds = mixed % 2000;
    if (mixed % 13 == 0) rounds *= 20;
    std::uint64_t x = index;
    for (std::uint64_t r = 0; r < rounds; ++r) x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

// What one run of many jobs saw.
struct Report {
    unsigned workers = 0;                   // Workers() answered
    std::vector<std::size_t> delivered;     // job indices in delivery order
    std::size_t wrongSums = 0;              // delivered jobs whose work did not match their filling
    std::size_t undeliveredAtFinish = 0;    // jobs Finish returned before delivering
    std::size_t overlaps = 0;               // deliveries begun while another was running
    std::size_t contexts = 0;               // contexts made
    std::size_t foreignUses = 0;            // work done with a context another thread used first
    std::set<std::thread::id> workThreads;  // threads that did work
};

constexpr std::size_t kJobs = 2000;

Report RunMany(unsigned workers, std::size_t slots) {
    Report report;
    std::atomic<std::size_t> contexts{0};
    std::atomic<std::size_t> foreignUses{0};
    std::atomic<bool> inside{false};
    std::atomic<std::size_t> overlaps{0};
    std::mutex threadsMutex;
    std::mutex deliveredMutex;
    {
        COrderedWork<Job, Context> work(
            workers, slots,
            [&] {
                ++contexts;
                return Context();
            },
            [&](Job& job, Context& context) {
                const std::thread::id self = std::this_thread::get_id();
                if (context.user == std::thread::id()) {
                    context.user = self;
                    std::lock_guard<std::mutex> lock(threadsMutex);
                    report.workThreads.insert(self);
                } else if (context.user != self) {
                    ++foreignUses;
                }
                job.sum = 0;
                for (std::uint64_t value : job.values) job.sum += value;
                job.spun = Spin(job.index);
            },
            [&](Job& job) {
                if (inside.exchange(true)) ++overlaps;
                // A little longer, so that a second delivery begun alongside would be caught inside.
                const bool wrong = job.sum != ExpectedSum(job.index) || Spin(job.index) != job.spun;
                inside = false;
                // Under its own lock, so that deliveries run together are counted rather than crash.
                std::lock_guard<std::mutex> lock(deliveredMutex);
                report.delivered.push_back(job.index);
                if (wrong) ++report.wrongSums;
            });
        report.workers = work.Workers();
        for (std::size_t n = 0; n < kJobs; ++n) {
            Job& job = work.Next();
            job.index = n;
            job.values.clear();
            for (std::size_t k = 0; k < ValueCount(n); ++k) job.values.push_back(Value(n, k));
            work.Submit();
            // Finish halfway too, and go on afterwards.
            if (n + 1 == kJobs / 2 || n + 1 == kJobs) {
                work.Finish();
                report.undeliveredAtFinish += n + 1 - report.delivered.size();
            }
        }
    }
    report.contexts = contexts;
    report.foreignUses = foreignUses;
    report.overlaps = overlaps;
    return report;
}

class OrderedWorkTest : public ::testing::TestWithParam<std::tuple<unsigned, std::size_t>> {};

TEST_P(OrderedWorkTest, DeliversEveryJobInSubmissionOrder) {
    const auto [workers, slots] = GetParam();
    const Report report = RunMany(workers, slots);
    EXPECT_EQ(report.workers, workers);
    ASSERT_EQ(report.delivered.size(), kJobs);
    for (std::size_t n = 0; n < kJobs; ++n) ASSERT_EQ(report.delivered[n], n) << "delivery " << n;
    EXPECT_EQ(report.wrongSums, 0u);
    EXPECT_EQ(report.undeliveredAtFinish, 0u);
}

TEST_P(OrderedWorkTest, DeliversOneAtATime) {
    const auto [workers, slots] = GetParam();
    EXPECT_EQ(RunMany(workers, slots).overlaps, 0u);
}

TEST_P(OrderedWorkTest, EachThreadWorksWithItsOwnContext) {
    const auto [workers, slots] = GetParam();
    const Report report = RunMany(workers, slots);
    EXPECT_EQ(report.foreignUses, 0u);
    EXPECT_GE(report.contexts, static_cast<std::size_t>(report.workers));
    EXPECT_LE(report.contexts, static_cast<std::size_t>(workers) + 1);
    EXPECT_LE(report.workThreads.size(), report.contexts);
    if (workers == 0) {
        // The caller did every job itself.
        EXPECT_EQ(report.workThreads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkersAndSlots, OrderedWorkTest,
    ::testing::Combine(::testing::Values(0u, 1u, 2u, 3u, 8u),
                       ::testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{7})),
    [](const ::testing::TestParamInfo<OrderedWorkTest::ParamType>& info) {
        const std::string workers = std::to_string(std::get<0>(info.param));
        return workers + "workers_" + std::to_string(std::get<1>(info.param)) + "slots";
    });

TEST(OrderedWorkFinish, ReturnsAtOnceWithNothingSubmitted) {
    for (unsigned workers : {0u, 3u}) {
        for (bool slotTaken : {false, true}) {
            std::atomic<std::size_t> worked{0};
            std::atomic<std::size_t> delivered{0};
            {
                COrderedWork<Job, Context> work(
                    workers, 2, [] { return Context(); }, [&](Job&, Context&) { ++worked; },
                    [&](Job&) { ++delivered; });
                // A slot handed out but never submitted is not waited for.
                if (slotTaken) work.Next().index = 1;
                work.Finish();
                work.Finish();
            }
            EXPECT_EQ(worked, 0u) << workers << " workers, slot taken " << slotTaken;
            EXPECT_EQ(delivered, 0u) << workers << " workers, slot taken " << slotTaken;
        }
    }
}

struct DropCase {
    const char* what;
    unsigned workers;
    std::size_t slots;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.what; }

class OrderedWorkDropTest : public ::testing::TestWithParam<DropCase> {};

// The first job holds its worker until the test lets it go, so the others are queued, or done and waiting
// behind it, when the pool goes away.
TEST_P(OrderedWorkDropTest, GoesAwayBeforeFinishWithoutDeliveringOutOfOrder) {
    const DropCase& c = GetParam();
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> letGo{false};
    std::atomic<std::size_t> worked{0};
    std::vector<std::size_t> delivered;
    {
        COrderedWork<Job, Context> work(
            c.workers, c.slots, [] { return Context(); },
            [&](Job& job, Context&) {
                if (job.index == 0) {
                    firstStarted = true;
                    while (!letGo) std::this_thread::yield();
                }
                ++worked;
            },
            [&](Job& job) { delivered.push_back(job.index); });
        for (std::size_t n = 0; n < c.slots; ++n) {
            work.Next().index = n;
            work.Submit();
        }
        if (c.workers > 0) {
            while (!firstStarted) std::this_thread::yield();
        } else {
            // Nobody takes a job while the caller does not wait.
            EXPECT_FALSE(firstStarted);
        }
        letGo = true;
    }
    for (std::size_t n = 0; n < delivered.size(); ++n) EXPECT_EQ(delivered[n], n) << c.what;
    EXPECT_LE(delivered.size(), worked.load()) << c.what;
    if (c.workers == 0) {
        EXPECT_TRUE(delivered.empty()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, OrderedWorkDropTest,
                         ::testing::Values(DropCase{"no workers, every job queued", 0, 4},
                                           DropCase{"one worker held, the rest queued", 1, 4},
                                           DropCase{"three workers, later ones done behind it", 3, 8}));

// Memory that runs out in a job or a delivery, on whichever thread: the caller gets the exception,
// nothing after the failed job is delivered, and the pool still goes away cleanly. With workers, the
// first job or delivery done on a worker throws; a run whose jobs the caller happened to do all
// itself is run again.
TEST(OrderedWorkFailure, AJobOrDeliveryThatThrowsStopsTheWorkAndReachesTheCaller) {
    constexpr std::size_t kFailing = 5;
    for (unsigned workers : {0u, 1u, 3u}) {
        for (bool inDelivery : {false, true}) {
            SCOPED_TRACE(std::to_string(workers) +
                         (inDelivery ? " workers, a delivery throws" : " workers, a job throws"));
            bool thrownWhereMeant = false;
            for (int attempt = 0; attempt < 200 && !thrownWhereMeant; ++attempt) {
                const std::thread::id caller = std::this_thread::get_id();
                std::atomic<bool> thrown{false};
                // Throws once: at job kFailing without workers, else on the first worker to get here.
                auto failHere = [&](const Job& job) {
                    const bool here = workers == 0 ? job.index == kFailing : std::this_thread::get_id() != caller;
                    if (here && !thrown.exchange(true)) throw std::bad_alloc();
                };
                std::vector<std::size_t> delivered;
                bool caught = false;
                try {
                    COrderedWork<Job, Context> work(
                        workers, 4, [] { return Context(); },
                        [&](Job& job, Context&) {
                            job.spun = Spin(job.index);
                            // On a busy machine the caller could run and deliver every job
                            // itself; its jobs taking longer leaves the workers to deliver.
                            if (workers > 0 && std::this_thread::get_id() == caller)
                                std::this_thread::sleep_for(std::chrono::microseconds(200));
                            if (!inDelivery) failHere(job);
                        },
                        [&](Job& job) {
                            if (inDelivery) failHere(job);
                            delivered.push_back(job.index);
                        });
                    for (std::size_t n = 0; n < 200; ++n) {
                        work.Next().index = n;
                        work.Submit();
                    }
                    work.Finish();
                } catch (const std::bad_alloc&) {
                    caught = true;
                }
                EXPECT_EQ(caught, thrown.load());
                thrownWhereMeant = thrown;
                for (std::size_t n = 0; n < delivered.size(); ++n) ASSERT_EQ(delivered[n], n);
                if (thrown && workers == 0) {
                    EXPECT_EQ(delivered.size(), kFailing);
                }
            }
            EXPECT_TRUE(thrownWhereMeant);
        }
    }
}

TEST(OrderedWorkSlots, ComeBackInTurnWithTheirCapacity) {
    constexpr std::size_t kSlots = 3;
    constexpr std::size_t kReserved = 1000;
    for (unsigned workers : {0u, 2u}) {
        std::atomic<std::size_t> smallAtWork{0};
        std::vector<const Job*> firstRound;
        COrderedWork<Job, Context> work(
            workers, kSlots, [] { return Context(); },
            [&](Job& job, Context&) {
                if (job.values.capacity() < kReserved) ++smallAtWork;
            },
            [&](Job& job) { job.values.clear(); });
        for (std::size_t n = 0; n < 10 * kSlots; ++n) {
            Job& job = work.Next();
            if (n < kSlots) {
                EXPECT_EQ(job.values.capacity(), 0u) << "fresh slot " << n;
                job.values.reserve(kReserved);
                firstRound.push_back(&job);
            } else {
                EXPECT_EQ(&job, firstRound[n % kSlots]) << workers << " workers, job " << n;
                EXPECT_TRUE(job.values.empty()) << workers << " workers, job " << n;
                EXPECT_GE(job.values.capacity(), kReserved) << workers << " workers, job " << n;
            }
            job.values.assign(3, n);
            work.Submit();
        }
        work.Finish();
        EXPECT_EQ(smallAtWork, 0u) << workers << " workers";
    }
}

}  // namespace
