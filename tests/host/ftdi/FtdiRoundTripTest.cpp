// Every FTDI board preset drives the simulated chip through the stand-in of
// libftdi1: the example with IDs and data EEPROM programmed, verified and
// read back with no violation of the chip's timing. The stand-in is wired
// from the table below, taken from each board's published wiring, not from
// the preset.
#include "host/ftdi/FtdiBoards.h"
#include "host/ftdi/FtdiHost.h"
#include "icsp/ChipReader.h"
#include "icsp/LineStack.h"
#include "job/WholeChipJob.h"
#include "sim/ftdi/FtdiStandIn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tolvik {
namespace {

using namespace ftdi_standin;

// The boards as their sources draw them: bus bit numbers, '/' where the
// board inverts, "a+b" for bits tied to one line, hold for a bit the board
// needs at a level (CTS to PGM for the low-voltage entry; usbprog's /MCLR
// high and power-down discharge off).
const std::pair<const char*, const char*> PublishedWirings[] = {
    {"ft232r-lvp", "vpp=0,clock=4,data=1,data-in=1,hold=3"},
    {"ft245r-usbprog", "vpp=0,clock=3,vdd=/4,data=6+5,data-in=7,hold=1,hold=/2"},
};

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TRoundTrip {
    TJobResult Program;
    TWordImage ReadBack;
    std::vector<TSimViolation> Violations;
    std::vector<std::string> Faults;
    std::uint64_t ReadBackFlushes = 0;
};

TRoundTrip RunBoard(const TFtdiBoard& board, const char* publishedWiring, const TPart& part,
                    const TChipImage& image, TStandInAdapter adapter = TStandInAdapter::FT232R) {
    TStandInSetup setup;
    setup.Adapter = adapter;
    EXPECT_TRUE(ParseStandInBoard(publishedWiring, setup, nullptr));
    setup.Chip.Chip = *SimChipNamed(part.Name);
    SetUpFtdiStandIn(setup);

    TRoundTrip trip;
    const TFtdiHost::TOpened opened = TFtdiHost::Open("", board.Wiring);
    EXPECT_TRUE(opened.Host) << opened.Refusal;
    if (!opened.Host)
        return trip;
    const TFixedDevice device(part);
    TLineStack stack(opened.Host->Lines(), opened.Host->Clock(), device, {}, FastTimingProfile());
    stack.Icsp().ExitProgramMode();
    TJobRequest request;
    request.Device = {TDevicePolicy::Named, &part};
    trip.Program = TWholeChipJob(stack.Icsp()).Program(image, request);
    const std::uint64_t before = opened.Host->Lines().Flushes();
    trip.ReadBack = TChipReader(stack.Icsp(), {}).Read(TReadPlan::Everything(part));
    trip.ReadBackFlushes = opened.Host->Lines().Flushes() - before;
    stack.Icsp().ReleaseLines();
    EXPECT_FALSE(opened.Host->Lines().Failed()) << opened.Host->Lines().Error();
    trip.Violations = FtdiStandInChip()->Violations();
    trip.Faults = FtdiStandInStats().Faults;
    return trip;
}

TEST(FtdiRoundTrip, EveryPresetProgramsVerifiesAndReadsBackTheEepromExample) {
    const std::pair<const char*, const char*> examples[] = {
        {"PIC16F877A", TOLVIK_EEPROM877A_HEX},
        {"PIC16F877", TOLVIK_EEPROM877_HEX},
    };
    ASSERT_EQ(std::size(PublishedWirings), FtdiBoardPresets().size());
    for (const auto& [boardName, published] : PublishedWirings) {
        const TFtdiBoard* board = FindFtdiBoardPreset(boardName);
        ASSERT_NE(board, nullptr) << boardName;
        for (const auto& [partName, file] : examples) {
            SCOPED_TRACE(std::string(boardName) + " " + partName);
            const TPart& part = PartNamed(partName);
            const TChipImageText text =
                ParseChipImage(ReadFile(file), 0xFF, {part.ProgramWords, part.EepromBytes});
            ASSERT_TRUE(text.EndRecord) << text.Detail;
            const TChipImage& image = text.Image;
            ASSERT_FALSE(image.Eeprom.empty());

            // The FT232R the boards carry, and an FT232H on the same bits:
            // its other rate factor and buffer.
            for (const TStandInAdapter adapter :
                 {TStandInAdapter::FT232R, TStandInAdapter::FT232H}) {
                SCOPED_TRACE(adapter == TStandInAdapter::FT232R ? "FT232R" : "FT232H");
                const TRoundTrip trip = RunBoard(*board, published, part, image, adapter);
                EXPECT_EQ(trip.Program.Outcome, TJobOutcome::Completed);
                for (const auto& [address, value] : image.Words) {
                    if (address == 0x2006) // the device ID: the chip's own
                        continue;
                    const auto read = trip.ReadBack.find(address);
                    ASSERT_NE(read, trip.ReadBack.end()) << std::hex << address;
                    EXPECT_EQ(read->second, value) << std::hex << address;
                }
                for (const auto& [cell, byte] : image.Eeprom) {
                    const auto key = static_cast<std::uint16_t>(EepromWordBase + cell);
                    ASSERT_TRUE(trip.ReadBack.contains(key)) << cell;
                    EXPECT_EQ(trip.ReadBack.at(key), byte) << cell;
                }
                // Reads go in runs: no round trip per word.
                EXPECT_LE(trip.ReadBackFlushes, trip.ReadBack.size() / TIcsp::ReadRunWords + 4);
                for (const TSimViolation& v : trip.Violations)
                    ADD_FAILURE() << v.TimeNs << " ns: " << v.Reason;
                for (const std::string& fault : trip.Faults)
                    ADD_FAILURE() << "library rule broken: " << fault;
            }
        }
    }
}

// The same board wired otherwise than the preset says (data in on another
// bit) cannot read the chip: the round trip is not a mirror of the preset.
TEST(FtdiRoundTrip, ABoardWiredOtherwiseThanThePresetFailsTheDeviceCheck) {
    const TPart& part = PartNamed("PIC16F877A");
    TChipImage image;
    image.Words[0] = 0x1234;
    const TRoundTrip trip = RunBoard(*FindFtdiBoardPreset("ft232r-lvp"),
                                     "vpp=0,clock=4,data=1,data-in=3,hold=3", part, image);
    EXPECT_EQ(trip.Program.Outcome, TJobOutcome::DeviceRefused);
}

} // namespace
} // namespace tolvik
