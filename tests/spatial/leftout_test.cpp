#include "spatial/leftout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Records(const CLeftOutLog& log) {
    std::vector<int> records;
    for (const LeftOutRecord& r : log.First()) records.push_back(r.record);
    return records;
}

// A tiled archive meets its features tile by tile: the log still names the lowest records,
// in record order, and counts them all.
TEST(LeftOutLog, KeepsTheLowestRecordsWhateverOrderTheyComeIn) {
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {4, 7, 0, 6, 2, 5, 1, 3}};
    for (const std::vector<int>& order : orders) {
        CLeftOutLog log;
        for (const int record : order) log.Add(record, "why");
        EXPECT_EQ(log.Count(), 8);
        EXPECT_EQ(Records(log), (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

}  // namespace
