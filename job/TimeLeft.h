#pragma once

#include <cstdint>
#include <optional>

namespace tolvik {

// The time a command has left, told from how far it has got: a count done
// and in all (cells, or the run's line time) and, while the chip's address
// counter is moved far (to a file's word at 0x1FFF, seconds of Increment
// Address commands under the window's timing), that move's own reports. The
// count alone stands still through such a move, and would tell next to
// nothing left while thousands of increments remain.
class TTimeLeft {
public:
    void Start(std::int64_t nowNs);
    // A count that moved on ends the move under way.
    void Count(long done, long total, std::int64_t nowNs);
    // A report of TIcsp::TMoveReport's.
    void Move(int sent, int planned, std::int64_t nowNs);
    // Nothing until something is done, nor once all is, nor at the start
    // of a move, before its pace is known.
    std::optional<std::int64_t> LeftNs(std::int64_t nowNs) const;

    long Done() const { return Done_; }
    long Total() const { return Total_; }

private:
    std::int64_t StartNs = 0;
    long Done_ = 0;
    long Total_ = 0;
    std::int64_t CountMovedNs = 0; // when the count last changed
    // The move under way: when it started, and the increments sent and in
    // all at its last report.
    bool Moving = false;
    std::int64_t MoveStartNs = 0;
    int Sent = 0;
    int Planned = 0;
    std::int64_t MoveReportNs = 0;
};

} // namespace tolvik
