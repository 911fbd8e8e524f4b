// The time left a front end shows, from a count and the reports of a far
// move of the chip's counter.
#include "job/TimeLeft.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

constexpr std::int64_t Ms = 1'000'000;

// Ten of twenty cells at 100 ms each, then the eleventh cell's counter move
// of 6400 increments at 1 ms each: the count alone would say 1 s left
// throughout the move's 6.4 s.
TEST(TimeLeft, CountsAFarMoveByItsOwnPace) {
    TTimeLeft left;
    EXPECT_EQ(left.LeftNs(0), std::nullopt);
    left.Start(0);
    left.Count(0, 20, 0);
    EXPECT_EQ(left.LeftNs(50 * Ms), std::nullopt); // nothing done yet
    left.Count(10, 20, 1000 * Ms);
    EXPECT_EQ(left.LeftNs(1000 * Ms), 1000 * Ms);

    left.Move(0, 6400, 1000 * Ms);
    EXPECT_EQ(left.LeftNs(1000 * Ms), std::nullopt); // its pace not known yet
    left.Move(64, 6400, 1064 * Ms);
    EXPECT_EQ(left.LeftNs(1064 * Ms), (6336 + 1000) * Ms);
    // Between two reports the clock counts down.
    EXPECT_EQ(left.LeftNs(1100 * Ms), (6336 - 36 + 1000) * Ms);
    left.Move(3200, 6400, 4200 * Ms);
    EXPECT_EQ(left.LeftNs(4200 * Ms), (3200 + 1000) * Ms);

    // The cell is done: the count's pace again, the move's time in it.
    left.Count(11, 20, 7500 * Ms);
    EXPECT_EQ(left.LeftNs(7500 * Ms), 7500 * Ms * 9 / 11);
    left.Count(20, 20, 8400 * Ms);
    EXPECT_EQ(left.LeftNs(8400 * Ms), std::nullopt);
}

// A move seen first after its start (a watcher set late) is timed from the
// count's last step; a new move after a count that did not change starts
// over.
TEST(TimeLeft, AMoveSeenLateOrAnotherMoveIsTimedFromItsStart) {
    TTimeLeft left;
    left.Start(0);
    left.Count(1, 3, 100 * Ms);
    left.Move(100, 1000, 200 * Ms);
    EXPECT_EQ(left.LeftNs(200 * Ms), (900 + 200) * Ms);
    left.Move(0, 500, 1100 * Ms);
    left.Move(250, 500, 1350 * Ms);
    EXPECT_EQ(left.LeftNs(1350 * Ms), (250 + 200) * Ms);
}

} // namespace
} // namespace tolvik::test
