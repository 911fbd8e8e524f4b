#include "job/TimeLeft.h"

namespace tolvik {

void TTimeLeft::Start(std::int64_t nowNs) {
    *this = TTimeLeft();
    StartNs = nowNs;
    CountMovedNs = nowNs;
}

void TTimeLeft::Count(long done, long total, std::int64_t nowNs) {
    if (done != Done_) {
        Moving = false;
        CountMovedNs = nowNs;
    }
    Done_ = done;
    Total_ = total;
}

void TTimeLeft::Move(int sent, int planned, std::int64_t nowNs) {
    if (sent < 0 || planned <= sent)
        return;
    if (!Moving || sent < Sent) {
        // A move seen first after its start began when the count last moved on.
        MoveStartNs = sent == 0 ? nowNs : CountMovedNs;
        Moving = true;
    }
    Sent = sent;
    Planned = planned;
    MoveReportNs = nowNs;
}

std::optional<std::int64_t> TTimeLeft::LeftNs(std::int64_t nowNs) const {
    if (Total_ <= 0 || Done_ >= Total_)
        return std::nullopt;
    if (!Moving) {
        if (Done_ <= 0)
            return std::nullopt;
        return (nowNs - StartNs) * (Total_ - Done_) / Done_;
    }
    // The move's increments so far give its pace, the count before it the
    // pace of the rest (the cell the move is for among them).
    if (Sent == 0)
        return std::nullopt;
    const std::int64_t perIncrement = (MoveReportNs - MoveStartNs) / Sent;
    std::int64_t left = (Planned - Sent) * perIncrement - (nowNs - MoveReportNs);
    if (left < 0)
        left = 0;
    if (Done_ > 0)
        left += (CountMovedNs - StartNs) * (Total_ - Done_) / Done_;
    return left;
}

} // namespace tolvik
