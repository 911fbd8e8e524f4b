#pragma once

#include "host/ftdi/FtdiAdapter.h"
#include "host/ftdi/FtdiWiring.h"
#include "host/ProgrammingLines.h"

#include <cstdint>
#include <vector>

namespace tolvik {

// The programming lines on an FTDI bit-bang bus, as a stream of bytes. Each
// byte is one state of the bus held for one byte time; a line held longer
// is the same byte repeated. Nothing reaches the chip until Flush, which
// sends the stream in transfers of at most the chip's buffer and takes the
// samples back: in synchronous bit-bang the sample that comes back for a
// byte was read just before that byte went out, so the level after byte k
// is the sample of byte k + 1.
//
// Time is bus time: nanoseconds from the first byte, one byte time per
// byte, so a wait is a count of bytes. The gaps between transfers only hold
// the bus longer. An adapter that fails stops the stream: nothing more goes
// out, and Error says why.
class TFtdiLines final : public TProgrammingLines {
public:
    TFtdiLines(TFtdiTransport& transport, const TFtdiWiring& wiring);

    // The lines at these levels from the next byte on: one byte, or none
    // when no bit changes. Waits count from here either way.
    void Set(std::span<const TLineLevel> levels) override;
    // The bus as it stands until at least busNs (bus time).
    void HoldUntil(std::int64_t busNs);
    // The bus as it stands for at least ns more, counted from the last Set
    // and the holds since.
    void HoldNs(std::int64_t ns);
    void Hold(std::uint32_t us) override { HoldNs(std::int64_t{us} * 1000); }
    // Data in, read once everything queued so far is on the bus. The level
    // is known after the Send that sends it (SampleLevel).
    std::size_t QueueSample();
    bool SampleLevel(std::size_t sample) const { return Samples.at(sample); }
    void Sample() override { QueueSample(); }
    // Sends what is queued; false (and nothing more goes out) when the
    // adapter fails: Error says why.
    bool Send();
    // Sends what is queued and returns the samples since the last flush.
    const TSamples& Flush() override;
    bool Switches(TLine line) const override { return Wiring.Of(line).Present(); }
    // Samples and sends at once, for a caller that needs the level now.
    bool DataIn();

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
    void Append(std::uint8_t byte);

    TFtdiTransport& Transport;
    TFtdiWiring Wiring;
    std::int64_t ByteTimeNs;
    std::uint8_t Current;
    std::vector<std::uint8_t> Queue;
    // Queued samples: where they sit in the queue, and the sample list entry they fill.
    struct TPendingSample {
        std::size_t QueueIndex;
        std::size_t Sample;
    };
    std::vector<TPendingSample> Pending;
    std::vector<bool> Samples;
    std::size_t Undelivered = 0; // the first sample no Flush has returned yet
    TSamples Delivered;
    std::int64_t FlushedNs = 0; // bus time of the bytes already sent
    std::int64_t MarkNs = 0;
    std::uint64_t Sent = 0;
    std::uint64_t TransferCount = 0;
    std::uint64_t FlushCount = 0;
    bool Failed = false;
    std::string Error_;
    std::vector<std::uint8_t> ReadBack;
};

} // namespace tolvik
