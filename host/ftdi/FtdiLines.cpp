#include "host/ftdi/FtdiLines.h"

#include <algorithm>

namespace tolvik {

TFtdiLines::TFtdiLines(TFtdiTransport& transport, const TFtdiWiring& wiring)
    : Transport(transport), Wiring(wiring),
      ByteTimeNs(std::max<std::int64_t>(1, 1'000'000'000LL /
                                               std::max<std::uint32_t>(1, transport.ByteRateHz()))),
      Current(FtdiRestingByte(wiring)) {}

std::int64_t TFtdiLines::NowNs() const {
    return FlushedNs + static_cast<std::int64_t>(Queue.size()) * ByteTimeNs;
}

void TFtdiLines::Append(std::uint8_t byte) {
    Queue.push_back(byte);
    Current = byte;
    if (Queue.size() >= SendAtBytes)
        SendQueued();
}

void TFtdiLines::Set(std::span<const TLineLevel> levels) {
    std::uint8_t next = Current;
    for (const TLineLevel& level : levels)
        next = FtdiApply(Wiring, next, level.Line, level.High);
    MarkNs = NowNs();
    if (next != Current)
        Append(next);
}

void TFtdiLines::HoldUntil(std::int64_t busNs) {
    // The next byte goes out at NowNs(): repeat this one until that is late enough.
    while (NowNs() < busNs)
        Append(Current);
    MarkNs = std::max(MarkNs, busNs);
}

void TFtdiLines::Hold(std::uint32_t us) {
    HoldUntil(MarkNs + std::int64_t{us} * 1000);
}

void TFtdiLines::HoldNanoseconds(std::uint32_t ns) {
    HoldUntil(MarkNs + std::int64_t{ns});
}

void TFtdiLines::Sample() {
    Pending.push_back(Queue.size());
}

const TSamples& TFtdiLines::Flush() {
    // A sample of the bus as it stands needs one more byte to come back with.
    if (!Pending.empty() && Pending.back() == Queue.size())
        Append(Current);
    SendQueued();
    return Samples.HandOver();
}

void TFtdiLines::SendQueued() {
    const std::size_t size = Queue.size();
    if (size == 0)
        return;
    const bool sent = !Failed_ && Send();
    // A sample after the last byte sent waits for the next byte.
    std::size_t waiting = 0;
    for (const std::size_t index : Pending) {
        if (index < size)
            Samples.Add(sent ? FtdiDataInLevel(Wiring, ReadBack[index]) : true);
        else
            ++waiting;
    }
    Pending.assign(waiting, 0);
    if (sent)
        Sent += size;
    FlushedNs += static_cast<std::int64_t>(size) * ByteTimeNs;
    Queue.clear();
}

bool TFtdiLines::Send() {
    ++FlushCount;
    ReadBack.resize(Queue.size());
    const std::size_t chunk = Transport.TransferBytes();
    for (std::size_t start = 0; start < Queue.size(); start += chunk) {
        const std::size_t size = std::min(chunk, Queue.size() - start);
        ++TransferCount;
        if (!Transport.Exchange(std::span(Queue).subspan(start, size),
                                std::span(ReadBack).subspan(start, size))) {
            Failed_ = true;
            Error_ = Transport.Error();
            return false;
        }
    }
    return true;
}

} // namespace tolvik
