#include "IcspHarness.h"
#include "icsp/StepCosts.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvik::test {
namespace {

using TLines = std::vector<std::string>;
const TPart* const P877 = &PartNamed("PIC16F877");
const TPart* const P877A = &PartNamed("PIC16F877A");

struct TWriteCase {
    const char* Name;
    const TPart* Variant;
    bool ConfigWordMode;
    std::uint8_t High, Low;
    TLines Expected; // decoded
};

void PrintTo(const TWriteCase& c, std::ostream* os) {
    *os << c.Name;
}

class WriteWord : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(WriteWord, SendsTheVariantsSequence) {
    const TWriteCase& c = GetParam();
    TIcspHarness h;
    h.Device.Variant = c.Variant;
    h.CounterAt(0x0123);
    h.Icsp.WriteWord(c.High, c.Low, c.ConfigWordMode);
    EXPECT_EQ(h.Decoded(), c.Expected);
    // A program word leaves the counter; the configuration word's path ends
    // at 0x2007, and the cursor says so.
    EXPECT_EQ(h.Icsp.GetCounter().Address(), c.ConfigWordMode ? 0x2007 : 0x0123);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceOperations, WriteWord,
    ::testing::Values(
        TWriteCase{
            "ProgramWord877", P877, false, 0x3F, 0xFF, {"cmd 02 3fff", "cmd 18", "wait 5000"}},
        TWriteCase{"ProgramWord877A",
                   P877A,
                   false,
                   0x3F,
                   0xFF,
                   {"cmd 02 3fff", "cmd 18", "wait 2000", "cmd 17"}},
        // The top two bits never reach the wire.
        TWriteCase{"ProgramWordTopBitsDropped",
                   P877,
                   false,
                   0xC0,
                   0x00,
                   {"cmd 02 0000", "cmd 18", "wait 5000"}},
        TWriteCase{"ConfigWord877", P877, true, 0x3F, 0x32,
                   Concat({{"cmd 00 3f32"}, Repeat("cmd 06", 7), {"cmd 18", "wait 9000"}})},
        // The 87XA programs 0x2007 from its own latch: Load Data after the
        // seventh increment fills it.
        TWriteCase{"ConfigWord877A", P877A, true, 0x3F, 0x32,
                   Concat({{"cmd 00 3f32", "wait 10000"},
                           Repeat("cmd 06", 7),
                           {"cmd 02 3f32", "cmd 08", "wait 10000"}})}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DeviceSelection, IsReadAtEveryOperation) {
    TIcspHarness h;
    h.Icsp.WriteWord(0x12, 0x34, false);
    EXPECT_EQ(h.Decoded(), (TLines{"cmd 02 1234", "cmd 18", "wait 5000"}));
    h.ClearTrace();
    h.Device.Variant = P877A;
    h.Icsp.WriteWord(0x12, 0x34, false);
    EXPECT_EQ(h.Decoded(), (TLines{"cmd 02 1234", "cmd 18", "wait 2000", "cmd 17"}));
    h.ClearTrace();
    h.Icsp.EraseDevice();
    h.Device.Variant = P877;
    h.ClearTrace();
    const int reads = h.Device.Reads;
    h.Icsp.EraseDevice();
    EXPECT_GT(h.Device.Reads, reads);
    EXPECT_EQ(h.Decoded().at(1), "wait 90");
}

struct TVerifyCase {
    std::uint8_t High, Low;
    std::uint16_t ReadBack;
    bool Expected;
};

TEST(VerifyWord, ComparesAllSixteenBits) {
    for (const TVerifyCase& c :
         {TVerifyCase{0x3F, 0xFF, 0x3FFF, true}, TVerifyCase{0x12, 0x34, 0x1234, true},
          TVerifyCase{0x12, 0x34, 0x1235, false}, TVerifyCase{0x00, 0x00, 0x0000, true},
          // Bits 14 and 15 can never come back.
          TVerifyCase{0xC0, 0x00, 0x0000, false}, TVerifyCase{0x40, 0x00, 0x0000, false},
          TVerifyCase{0x80, 0x01, 0x0001, false}, TVerifyCase{0xFF, 0xFF, 0x3FFF, false}}) {
        TIcspHarness h;
        h.Port.ScriptWord(c.ReadBack, 0x87);
        h.CounterAt(0x0042);
        EXPECT_EQ(h.Icsp.VerifyWord(c.High, c.Low), c.Expected)
            << std::hex << int(c.High) << ' ' << int(c.Low) << " read " << c.ReadBack;
        char read[16];
        std::snprintf(read, sizeof read, "read %04x", c.ReadBack);
        EXPECT_EQ(h.Decoded(), (TLines{"cmd 04", read}));
        EXPECT_EQ(h.Icsp.GetCounter().Address(), 0x0042);
    }
}

struct TAdvanceCase {
    const char* Name;
    std::uint16_t Device, Target;
    TLines Expected;
};

void PrintTo(const TAdvanceCase& c, std::ostream* os) {
    *os << c.Name;
}

class AdvanceAddress : public ::testing::TestWithParam<TAdvanceCase> {};

TEST_P(AdvanceAddress, StepsTheCounterToTheRecord) {
    const TAdvanceCase& c = GetParam();
    TIcspHarness h;
    h.CounterAt(c.Device);
    EXPECT_TRUE(h.Icsp.AdvanceAddress(c.Target));
    EXPECT_EQ(h.Decoded(), c.Expected);
    EXPECT_EQ(h.Icsp.GetCounter().Address(), c.Target);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceOperations, AdvanceAddress,
    ::testing::Values(TAdvanceCase{"ByThree", 5, 8, Repeat("cmd 06", 3)},
                      TAdvanceCase{"ByZero", 8, 8, {}},
                      TAdvanceCase{"FromZero", 0, 2, Repeat("cmd 06", 2)},
                      // A record below the counter: back to 0 by re-entering
                      // programming mode, then up to the record.
                      TAdvanceCase{"Backwards", 10, 4,
                                   Concat({EnterProgramModeLines(), Repeat("cmd 06", 4)})},
                      TAdvanceCase{"BackwardsToZero", 0x1FFF, 0, EnterProgramModeLines()},
                      // After the configuration word the counter is at 0x2007.
                      TAdvanceCase{"AfterConfigWord", 0x2007, 5,
                                   Concat({EnterProgramModeLines(), Repeat("cmd 06", 5)})}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TEraseCase {
    const char* Name;
    const TPart* Variant;
    TLines Expected;
};

void PrintTo(const TEraseCase& c, std::ostream* os) {
    *os << c.Name;
}

class EraseDevice : public ::testing::TestWithParam<TEraseCase> {};

TEST_P(EraseDevice, ErasesAndLeavesProgramModeAtZero) {
    TIcspHarness h;
    h.Device.Variant = GetParam().Variant;
    h.CounterAt(7);
    h.Icsp.EraseDevice();
    EXPECT_EQ(h.Decoded(), GetParam().Expected);
    EXPECT_EQ(h.Icsp.GetCounter().Address(), 0); // the last entry into programming mode
    EXPECT_TRUE(h.Icsp.ModeVdd());
    EXPECT_TRUE(h.Icsp.ModeVpp());
}

INSTANTIATE_TEST_SUITE_P(
    DeviceOperations, EraseDevice,
    ::testing::Values(TEraseCase{"PIC16F877", P877,
                                 Concat({{"out 0x037a 0x01", "wait 90"},
                                         EnterProgramModeLines(),
                                         {"cmd 00 3fff"},
                                         Repeat("cmd 06", 7),
                                         {"cmd 01", "cmd 07", "cmd 08", "wait 10000", "cmd 01",
                                          "cmd 07", "wait 10000"},
                                         ExitProgramModeLines(),
                                         {"wait 10000"},
                                         EnterProgramModeLines(),
                                         {"wait 900"}})},
                      TEraseCase{"PIC16F877A", P877A,
                                 Concat({{"out 0x037a 0x01"},
                                         EnterProgramModeLines(),
                                         {"wait 2000", "cmd 1f", "wait 9000", "cmd 17"}})}),
    [](const auto& info) { return std::string(info.param.Name); });

// The waits of each operation add up to its nominal duration.
struct TDurationCase {
    const char* Name;
    const TPart* Variant;
    std::function<void(TIcspHarness&)> Run;
    std::uint64_t Us;
};

void PrintTo(const TDurationCase& c, std::ostream* os) {
    *os << c.Name;
}

class NominalDuration : public ::testing::TestWithParam<TDurationCase> {};

TEST_P(NominalDuration, WaitsAddUp) {
    TIcspHarness h;
    h.Device.Variant = GetParam().Variant;
    GetParam().Run(h);
    EXPECT_EQ(h.TotalWaitUs(), GetParam().Us);
    EXPECT_EQ(h.Virtual.NowNanoseconds(), static_cast<std::int64_t>(GetParam().Us) * 1000);
}

// A port that takes 1 us per access: each wait counts from the write it
// follows, so the access time passes inside the waits; only an access that
// another one follows at once (or that ends the operation) adds its time.
TEST_P(NominalDuration, PortAccessTimePassesInsideTheWaits) {
    TIcspHarness h;
    h.Device.Variant = GetParam().Variant;
    h.Port.OnAccess = [&h] { h.Virtual.AdvanceNanoseconds(1000); };
    GetParam().Run(h);
    const std::vector<std::string> lines = h.Lines();
    std::int64_t unhidden = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].starts_with("wait ") &&
            (i + 1 == lines.size() || !lines[i + 1].starts_with("wait ")))
            ++unhidden;
    EXPECT_EQ(h.Virtual.NowNanoseconds(),
              (static_cast<std::int64_t>(GetParam().Us) + unhidden) * 1000);
}

void ConfigWord(TIcspHarness& h) {
    h.Icsp.WriteWord(0x3F, 0x32, true);
}

void OneStep(TIcspHarness& h) {
    EXPECT_TRUE(h.Icsp.AdvanceAddress(1));
}

// A command with its data word: the Load Data added to the 87XA's
// configuration-word write.
constexpr std::uint64_t CommandWithDataUs = 3450;

INSTANTIATE_TEST_SUITE_P(
    DeviceOperations, NominalDuration,
    ::testing::Values(
        TDurationCase{"Erase877", P877, [](TIcspHarness& h) { h.Icsp.EraseDevice(); }, 69840},
        TDurationCase{"Erase877A", P877A, [](TIcspHarness& h) { h.Icsp.EraseDevice(); }, 22900},
        TDurationCase{"WriteWord877", P877,
                      [](TIcspHarness& h) { h.Icsp.WriteWord(0x12, 0x34, false); }, 9400},
        TDurationCase{"WriteWord877A", P877A,
                      [](TIcspHarness& h) { h.Icsp.WriteWord(0x12, 0x34, false); }, 7350},
        TDurationCase{"ConfigWord877", P877, ConfigWord, 20050},
        TDurationCase{"ConfigWord877A", P877A, ConfigWord, 31050 + CommandWithDataUs},
        TDurationCase{"VerifyWord877", P877, [](TIcspHarness& h) { h.Icsp.VerifyWord(0x12, 0x34); },
                      3950},
        TDurationCase{"VerifyWord877A", P877A,
                      [](TIcspHarness& h) { h.Icsp.VerifyWord(0x12, 0x34); }, 3950},
        TDurationCase{"IncrementAddress877", P877, OneStep, 950},
        TDurationCase{"IncrementAddress877A", P877A, OneStep, 950},
        TDurationCase{"EnterProgramMode", P877, [](TIcspHarness& h) { h.Icsp.EnterProgramMode(); },
                      10000},
        TDurationCase{"ExitProgramMode", P877, [](TIcspHarness& h) { h.Icsp.ExitProgramMode(); },
                      4000},
        TDurationCase{"ResetTarget", P877, [](TIcspHarness& h) { h.Icsp.ResetTarget(); }, 4000},
        TDurationCase{"ReleaseLines", P877, [](TIcspHarness& h) { h.Icsp.ReleaseLines(); }, 0},
        TDurationCase{"WordWrittenVerifiedStepped877", P877,
                      [](TIcspHarness& h) {
                          h.Icsp.WriteWord(0x12, 0x34, false);
                          h.Icsp.VerifyWord(0x12, 0x34);
                          h.Icsp.IcspSend(0x06, 0, 2);
                      },
                      14300},
        TDurationCase{"WordWrittenVerifiedStepped877A", P877A,
                      [](TIcspHarness& h) {
                          h.Icsp.WriteWord(0x12, 0x34, false);
                          h.Icsp.VerifyWord(0x12, 0x34);
                          h.Icsp.IcspSend(0x06, 0, 2);
                      },
                      12250}),
    [](const auto& info) { return std::string(info.param.Name); });

// A long move tells how far it has got as it starts and between its
// increments, and its lines are those of the move told nothing; a short
// move tells nothing. Without a report of its own it tells the watcher.
TEST(AdvanceAddressReports, LongMovesReportBetweenIncrementsAndDriveTheSameLines) {
    struct TCase {
        std::uint16_t From, To;
        std::vector<std::pair<int, int>> Reports;
    };
    const std::vector<TCase> cases{
        {0, TIcsp::MoveReportEvery, {}},
        {0, TIcsp::MoveReportEvery + 1, {{0, 65}, {64, 65}}},
        {3, 3 + 3 * TIcsp::MoveReportEvery, {{0, 192}, {64, 192}, {128, 192}}},
        {0x2007, 200, {{0, 200}, {64, 200}, {128, 200}, {192, 200}}}, // after the re-entry
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To);
        TIcspHarness told;
        told.CounterAt(c.From);
        std::vector<std::pair<int, int>> reports;
        EXPECT_TRUE(told.Icsp.AdvanceAddress(c.To, [&](int sent, int planned) {
            reports.emplace_back(sent, planned);
            // Called between two increments: the counter has moved as many.
            EXPECT_EQ(told.Icsp.GetCounter().Address(), c.To - planned + sent);
        }));
        EXPECT_EQ(reports, c.Reports);
        TIcspHarness untold;
        untold.CounterAt(c.From);
        EXPECT_TRUE(untold.Icsp.AdvanceAddress(c.To));
        EXPECT_EQ(told.Lines(), untold.Lines());
        EXPECT_EQ(told.Icsp.GetCounter().Address(), c.To);

        TIcspHarness watched;
        watched.CounterAt(c.From);
        std::vector<std::pair<int, int>> seen;
        watched.Icsp.WatchMoves([&](int sent, int planned) { seen.emplace_back(sent, planned); });
        EXPECT_TRUE(watched.Icsp.MoveCounterTo(c.To));
        EXPECT_EQ(seen, c.Reports);
        seen.clear();
        EXPECT_TRUE(watched.Icsp.MoveCounterTo(0, [](int, int) {}));
        EXPECT_TRUE(watched.Icsp.MoveCounterTo(c.To, [](int, int) {}));
        EXPECT_TRUE(seen.empty()); // told to the caller's report instead
    }
}

// The run's step costs are what the lines are held for by the operations
// they stand for (the nominal durations above).
TEST(RunStepCosts, AreTheNominalDurationsOfTheRunsSteps) {
    struct TCase {
        const TPart* Part;
        TStepCosts Costs; // in ns
    };
    for (const TCase& c : {TCase{P877, {69'840'000, 950'000, 14'300'000}},
                           TCase{P877A, {22'900'000, 950'000, 12'250'000}}}) {
        SCOPED_TRACE(c.Part->Name);
        const TStepCosts costs = RunStepCosts(SpecTimingProfile, *c.Part);
        EXPECT_EQ(costs.EraseNs, c.Costs.EraseNs);
        EXPECT_EQ(costs.IncrementNs, c.Costs.IncrementNs);
        EXPECT_EQ(costs.WordNs, c.Costs.WordNs);
    }
    // Finer than a microsecond under the fast timing, and still counted.
    const TStepCosts fast = RunStepCosts(FastTimingProfile(), *P877A);
    EXPECT_GT(fast.IncrementNs, 0);
    EXPECT_LT(fast.IncrementNs, 950'000 / 10);
}

TEST(CounterCursor, PlansTheFewestCommands) {
    struct TCase {
        std::uint16_t From, To;
        bool Reenter, LoadConfiguration;
        int Increments;
    };
    for (const TCase& c : {
             TCase{0, 0, false, false, 0},
             TCase{5, 8, false, false, 3},
             TCase{8, 5, true, false, 5}, // below: start over from the entry
             TCase{0x1FFF, 0x2000, false, true,
                   0}, // configuration space only by Load Configuration
             TCase{0x0010, 0x2006, false, true, 6}, // Load Configuration is shorter
             TCase{0x2007, 0x2003, true, true, 3},
             TCase{0x2007, 0x0004, true, false, 4},
             TCase{0x2001, 0x2007, false, false, 6},
         }) {
        const TCounterCursor::TMove move = TCounterCursor(c.From).PlanMove(c.To);
        EXPECT_EQ(move.Reenter, c.Reenter) << c.From << " to " << c.To;
        EXPECT_EQ(move.LoadConfiguration, c.LoadConfiguration) << c.From << " to " << c.To;
        EXPECT_EQ(move.Increments, c.Increments) << c.From << " to " << c.To;
    }
}

TEST(CounterCursor, FollowsEveryCommandThatMovesTheCounter) {
    TIcspHarness h;
    h.CounterAt(0x2005);
    EXPECT_TRUE(h.Icsp.MoveCounterTo(0x2002));
    EXPECT_EQ(h.Decoded(), Concat({EnterProgramModeLines(), {"cmd 00 3fff"}, Repeat("cmd 06", 2)}));
    EXPECT_EQ(h.Icsp.GetCounter().Address(), 0x2002);
    h.Icsp.IncrementAddress();
    EXPECT_EQ(h.Icsp.GetCounter().Address(), 0x2003);
    h.Icsp.LoadConfiguration(0x3FFF);
    EXPECT_EQ(h.Icsp.GetCounter().Address(), 0x2000);
}

} // namespace
} // namespace tolvik::test
