#pragma once

#include "host/ProgrammingLines.h"
#include "host/ftdi/FtdiAdapter.h"
#include "host/ftdi/FtdiWiring.h"

#include <cstdint>
#include <vector>

namespace tolvik {

// The programming lines on an FTDI bit-bang bus, as a stream of bytes. Each
// byte is one state of the bus held for one byte time; a line held longer
// is the same byte repeated. Nothing reaches the chip until Flush (or until
// the stream grows long), which sends it in transfers of the adapter's size
// and takes the samples back: in synchronous bit-bang the sample that comes back for a
// byte was read just before that byte went out, so the level after byte k
// is the sample of byte k + 1.
//
// Time is bus time: nanoseconds from the first byte, one byte time per
// byte, so a wait is a count of bytes. The gaps between transfers only hold
// the bus longer.
class TFtdiLines final : public TProgrammingLines {
public:
    TFtdiLines(TFtdiTransport& transport, const TFtdiWiring& wiring);

    // The lines at these levels from the next byte on: one byte, or none
    // when no bit changes. Holds count from here either way.
    void Set(std::span<const TLineLevel> levels) override;
    // The bus as it stands for at least us more, counted from the last Set
    // and the holds since.
    void Hold(std::uint32_t us) override;
    void HoldNanoseconds(std::uint32_t ns) override;
    // The bus as it stands until at least busNs (bus time).
    void HoldUntil(std::int64_t busNs);
    // Data in, read once everything queued so far is on the bus.
    void Sample() override;
    // Sends what is queued and gives the samples taken since the last
    // flush. Once the adapter has failed nothing more goes out, every
    // sample reads high (as a line nothing drives) and Failed() says so.
    const TSamples& Flush() override;
    bool Switches(TLine line) const override { return Wiring.Of(line).Present(); }
    bool Failed() const { return Failed_; }

    // Where the next byte goes out, in bus time, and where the last Set or
    // hold left the waits.
    std::int64_t NowNs() const;
    std::int64_t Mark() const { return MarkNs; }
    std::int64_t ByteNs() const { return ByteTimeNs; }
    const std::string& Error() const { return Error_; }
    // Counts, for the benchmark and the tests.
    std::uint64_t BytesSent() const { return Sent; }
    std::uint64_t Transfers() const { return TransferCount; }
    std::uint64_t Flushes() const { return FlushCount; }

private:
    // A stream that grows past this goes out before the next flush (64 ms
    // of bus at 1 MB/s): the chip sees the lines while the protocol is
    // still queuing, a long pass without reads (a program pass) reports
    // its progress as it happens, and the queue stays small.
    static constexpr std::size_t SendAtBytes = 64 * 1024;

    void Append(std::uint8_t byte);
    // Sends every queued byte and keeps the samples that came back.
    void SendQueued();
    bool Send();

    TFtdiTransport& Transport;
    TFtdiWiring Wiring;
    std::int64_t ByteTimeNs;
    std::uint8_t Current;
    std::vector<std::uint8_t> Queue;
    // Where the queued samples sit in the queue, in the order taken.
    std::vector<std::size_t> Pending;
    TSampleHandover Samples;    // the samples that came back
    std::int64_t FlushedNs = 0; // bus time of the bytes already sent
    std::int64_t MarkNs = 0;
    std::uint64_t Sent = 0;
    std::uint64_t TransferCount = 0;
    std::uint64_t FlushCount = 0;
    bool Failed_ = false;
    std::string Error_;
    std::vector<std::uint8_t> ReadBack;
};

} // namespace tolvik
