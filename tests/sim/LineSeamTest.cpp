// The protocol over a host whose transport batches: nothing reaches the chip
// and no sample is known until a flush, as with a USB bit-bang adapter.
#include "host/ParallelPortLines.h"
#include "icsp/ChipReader.h"
#include "icsp/ProgramMemoryWriter.h"
#include "icsp/Icsp.h"
#include "record/VcdLines.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tolvik::test {
namespace {

// Queues every step and carries the queue out on the lines behind it at
// Flush; the samples come back only then.
class TQueuedLines final : public TProgrammingLines {
public:
    explicit TQueuedLines(TProgrammingLines& inner) : Inner(inner) {}

    void Set(std::span<const TLineLevel> levels) override {
        Queue.push_back({TStep::Set, {levels.begin(), levels.end()}, 0});
    }
    void Hold(std::uint32_t us) override { Queue.push_back({TStep::Hold, {}, us * 1000}); }
    void HoldNanoseconds(std::uint32_t ns) override { Queue.push_back({TStep::Hold, {}, ns}); }
    void Sample() override { Queue.push_back({TStep::Sample, {}, 0}); }
    const TSamples& Flush() override {
        for (const TStep& step : Queue) {
            if (step.Kind == TStep::Set)
                Inner.Set(step.Levels);
            else if (step.Kind == TStep::Hold)
                Inner.HoldNanoseconds(step.Ns);
            else
                Inner.Sample();
        }
        Queue.clear();
        ++Flushes;
        return Inner.Flush();
    }
    bool Switches(TLine line) const override { return Inner.Switches(line); }

    int Flushes = 0;

private:
    struct TStep {
        enum TKind { Set, Hold, Sample } Kind;
        std::vector<TLineLevel> Levels;
        std::uint32_t Ns;
    };
    TProgrammingLines& Inner;
    std::vector<TStep> Queue;
};

// The simulated chip on a parallel port, acting at once; Queued in front of
// it for the protocol.
TSimSettings SettingsFor(const TPart& part) {
    TSimSettings settings;
    settings.Chip = *SimChipNamed(part.Name);
    return settings;
}

struct TBatchingBench {
    explicit TBatchingBench(const TPart& part) : Device(part), Chip(SettingsFor(part), Clock) {}

    const std::uint16_t Base = 0x378;
    TVirtualClock Clock;
    TFixedDevice Device;
    TSimulatedTarget Chip;
    TParallelPortLines Port{Chip, Base, Clock, DefaultWiring};
    TQueuedLines Queued{Port};
};

std::uint16_t ValueAt(std::uint16_t address) {
    return static_cast<std::uint16_t>((address * 0x2F1B + 0x155) & WordMask);
}

TEST(LineSeam, ProgramsAndReadsBackOverABatchingHost) {
    for (const char* name : {"PIC16F877", "PIC16F877A"}) {
        for (const TTimingProfile& timing : {SpecTimingProfile, FastTimingProfile()}) {
            SCOPED_TRACE(name);
            const TPart& part = PartNamed(name);
            TBatchingBench bench(part);
            TIcsp icsp(bench.Queued, bench.Device, timing);
            icsp.ExitProgramMode();
            icsp.EraseWholeChip(part, false);
            constexpr std::uint16_t Words = 40;
            for (std::uint16_t a = 0; a < Words; ++a) {
                EXPECT_TRUE(icsp.MoveCounterTo(a));
                icsp.ProgramCycle(part, ValueAt(a));
                EXPECT_EQ(icsp.ReadProgramWord(), ValueAt(a)) << a;
            }
            // One flush per word read back after its write.
            EXPECT_GE(bench.Queued.Flushes, Words);
            TReadPlan plan(part);
            for (std::uint16_t a = 0; a < Words + 2; ++a)
                plan.Program[a] = true;
            const long beforeRead = bench.Queued.Flushes;
            const TWordImage read = TChipReader(icsp, {}).Read(plan);
            for (std::uint16_t a = 0; a < Words + 2; ++a)
                EXPECT_EQ(read.at(a), a < Words ? ValueAt(a) : BlankWord) << a;
            EXPECT_TRUE(bench.Chip.Violations().empty());
            // A pass of reads is one run: one flush for its words, one for the
            // reset that hands the chip back.
            EXPECT_LE(bench.Queued.Flushes - beforeRead, 2);
        }
    }
}

// The VCD in front of a host that queues shows what the chip saw: the same
// dump as in front of a host that acts at once, samples included.
TEST(LineSeam, VcdInFrontOfABatchingHostMatchesTheImmediateOne) {
    const TPart& part = PartNamed("PIC16F877A");
    const auto dump = [&part](bool queued) {
        TBatchingBench bench(part);
        std::ostringstream out;
        TProgrammingLines& host = queued ? static_cast<TProgrammingLines&>(bench.Queued)
                                         : static_cast<TProgrammingLines&>(bench.Port);
        TVcdLines vcd(host, bench.Clock, out);
        TIcsp icsp(vcd, bench.Device, FastTimingProfile());
        icsp.ExitProgramMode();
        EXPECT_EQ(icsp.ReadDeviceId() & ~part.RevisionMask, part.DeviceIdBase);
        icsp.ResetTarget();
        vcd.Finish();
        return out.str();
    };
    const std::string immediate = dump(false);
    EXPECT_NE(immediate.find("1#"), std::string::npos); // the chip drove data in high
    EXPECT_EQ(dump(true), immediate);
}

// A port whose writes reach the chip late: every other write is held up for
// a while before its line changes (the process preempted inside it), and it
// says the allowance it is given.
class TLatePort final : public TPortBackend {
public:
    TLatePort(TSimulatedTarget& chip, TVirtualClock& clock, std::int64_t lateNs,
              std::int64_t allowanceNs)
        : Chip(chip), Clock(clock), LateNs(lateNs), AllowanceNs(allowanceNs) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        Late = !Late;
        if (Late)
            Clock.AdvanceNanoseconds(LateNs);
        Chip.Out(address, value);
    }
    std::uint8_t In(std::uint16_t address) override { return Chip.In(address); }
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "late"; }
    std::int64_t WriteAllowanceNs() const override { return AllowanceNs; }

private:
    TSimulatedTarget& Chip;
    TVirtualClock& Clock;
    std::int64_t LateNs;
    std::int64_t AllowanceNs;
    bool Late = false;
};

// The fast profile's half bits are 500 ns, 400 ns over the chips' setup and
// hold: a write held up longer than that before its line changed must not
// count from its start, or the wait after it is eaten. Within the simulated
// chip's own allowance a late write still counts from its start and keeps
// the margin; past it the wait counts from the write's end. A port that
// allowed the whole 1.5 us of a bus access here would break the chip's limits.
TEST(LineSeam, AWriteHeldUpPastItsAllowanceDoesNotEatTheHoldAfterIt) {
    const TPart& part = PartNamed("PIC16F877A");
    struct TCase {
        std::int64_t LateNs;
        std::int64_t AllowanceNs;
        bool Violates;
    };
    TVirtualClock probe;
    const std::int64_t simAllowance = TSimulatedTarget(SettingsFor(part), probe).WriteAllowanceNs();
    for (const TCase& c : {TCase{simAllowance, simAllowance, false},
                           TCase{450, simAllowance, false}, TCase{450, 1500, true}}) {
        SCOPED_TRACE(c.LateNs);
        SCOPED_TRACE(c.AllowanceNs);
        TVirtualClock clock;
        TSimulatedTarget chip(SettingsFor(part), clock);
        TLatePort port(chip, clock, c.LateNs, c.AllowanceNs);
        const std::uint16_t base = 0x378;
        TParallelPortLines lines(port, base, clock, DefaultWiring);
        const TFixedDevice device(part);
        TIcsp icsp(lines, device, FastTimingProfile());
        icsp.ExitProgramMode();
        icsp.EraseWholeChip(part, false);
        TWordImage image;
        for (std::uint16_t a = 0; a < 16; ++a)
            image[a] = ValueAt(a);
        EXPECT_TRUE(icsp.MoveCounterTo(0));
        // Broken limits lose bits: the write then fails its read-back too.
        EXPECT_EQ(TProgramMemoryWriter(icsp, part).Write(image).Passed(), !c.Violates);
        icsp.ResetTarget();
        EXPECT_EQ(!chip.Violations().empty(), c.Violates)
            << (chip.Violations().empty() ? "" : chip.Violations().front().Reason);
    }
}

} // namespace
} // namespace tolvik::test
