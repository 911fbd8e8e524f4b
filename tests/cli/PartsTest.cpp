// Every part of every family through tolvik-cli, one table row a part: the
// device ID names it, its example goes in and comes back out whole, a file
// beyond its memory and a wrong part named are refused with the chip
// untouched.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvik::test {
namespace {

using TArgs = std::vector<std::string>;

struct TPartRow {
    std::string Short; // as a user types it: "873a"
    std::string Name;
    std::uint16_t ProgramWords;
    int EepromBytes;
    std::string Other; // a part of the same size that the chip is not
    // Configuration space a read takes: the IDs to 0x2007, a second
    // configuration word, and the 88x calibration word (which a read gives
    // and the example does not hold).
    int ConfigSpaceWords = 8;
    bool Calibration = false;
};
void PrintTo(const TPartRow& row, std::ostream* os) {
    *os << row.Name;
}

const std::vector<TPartRow> AllParts{
    {"870", "PIC16F870", 0x0800, 64, "872"},     {"871", "PIC16F871", 0x0800, 64, "870"},
    {"872", "PIC16F872", 0x0800, 64, "871"},     {"873", "PIC16F873", 0x1000, 128, "874"},
    {"874", "PIC16F874", 0x1000, 128, "873a"},   {"876", "PIC16F876", 0x2000, 256, "877"},
    {"877", "PIC16F877", 0x2000, 256, "876a"},   {"873a", "PIC16F873A", 0x1000, 128, "873"},
    {"874a", "PIC16F874A", 0x1000, 128, "873a"}, {"876a", "PIC16F876A", 0x2000, 256, "877a"},
    {"877a", "PIC16F877A", 0x2000, 256, "876"},
    {"882", "PIC16F882", 0x0800, 128, "628a", 10, true},
    {"883", "PIC16F883", 0x1000, 256, "884", 10, true},
    {"884", "PIC16F884", 0x1000, 256, "88", 10, true},
    {"886", "PIC16F886", 0x2000, 256, "887", 10, true},
    {"887", "PIC16F887", 0x2000, 256, "877", 10, true},
    {"87", "PIC16F87", 0x1000, 256, "88", 9},
    {"88", "PIC16F88", 0x1000, 256, "648a", 9},
    {"627a", "PIC16F627A", 0x0400, 128, "84a"},
    {"628a", "PIC16F628A", 0x0800, 128, "882"},
    {"648a", "PIC16F648A", 0x1000, 256, "87"},
    {"84a", "PIC16F84A", 0x0400, 64, "627a"},
};

class PartsTest : public ::testing::TestWithParam<TPartRow> {
protected:
    // tolvik-cli on the simulated chip of this row's part, in virtual time.
    TRunResult Sim(TArgs args) {
        args.insert(args.begin(),
                    {"--backend", "sim", "--virtual-time", "--sim-chip", GetParam().Short});
        return RunProgram(TOLVIK_CLI_PATH, args, Dir.Path());
    }
    std::string Example() const {
        return std::string(TOLVIK_EXAMPLES_DIR) + "/parts" + GetParam().Short + ".hex";
    }

    TTempDir Dir;
};

TEST_P(PartsTest, AutoNamesThePartFromItsDeviceId) {
    const TRunResult r = Sim({"id"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, GetParam().Name + " rev 0")) << r.Out;
}

// The example reaches the last word and byte the part has: it goes in under
// --device auto, verifies, and a read gives back exactly the file's cells
// plus the device ID, nothing beyond the part's memory.
TEST_P(PartsTest, ExampleRoundTripsWhole) {
    const TPartRow& part = GetParam();
    const std::string chip = Dir / "chip.hex";
    const TRunResult program = Sim({"program", Example(), "--sim-dump", chip});
    ASSERT_EQ(program.Status, 0) << program.Err;
    EXPECT_TRUE(Contains(program.Out, "(" + part.Name + ")")) << program.Out;

    const TRunResult verify =
        Sim({"--device", part.Short, "--sim-load", chip, "verify", Example()});
    EXPECT_EQ(verify.Status, 0) << verify.Err;
    const std::string back = Dir / "back.hex";
    const TRunResult read =
        Sim({"--device", "PIC16F" + part.Short, "--sim-load", chip, "read", back});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_TRUE(Contains(read.Out, "Read " +
                                       std::to_string(part.ProgramWords + part.ConfigSpaceWords) +
                                       " words and " +
                                       std::to_string(part.EepromBytes) + " data EEPROM bytes"))
        << read.Out;
    if (std::string(TOLVIK_SREC_CAT).empty())
        GTEST_SKIP() << "srec_cat not found";
    // Equal over the file's addresses, the device ID (0x400C) and the
    // calibration word (0x4012) being the read's only extras.
    const std::string same = Dir / "same.hex";
    const TRunResult cmp = RunProgram(
        TOLVIK_SREC_CAT, {Example(), "-intel", "-o", Dir / "file.hex", "-intel"}, Dir.Path());
    ASSERT_EQ(cmp.Status, 0) << cmp.Err;
    TArgs crop_args{back, "-intel", "-exclude", "0x400C", "0x400E"};
    if (part.Calibration)
        crop_args.insert(crop_args.end(), {"-exclude", "0x4012", "0x4014"});
    crop_args.insert(crop_args.end(), {"-o", same, "-intel"});
    const TRunResult crop = RunProgram(TOLVIK_SREC_CAT, crop_args, Dir.Path());
    ASSERT_EQ(crop.Status, 0) << crop.Err;
    EXPECT_EQ(ReadFile(same), ReadFile(Dir / "file.hex"));
}

// One cell past the part's program memory (on a 2K or 4K part) or its data
// EEPROM: refused before the erase, with the part's size, chip untouched.
TEST_P(PartsTest, FileBeyondThePartIsRefusedBeforeTheErase) {
    const TPartRow& part = GetParam();
    const std::string before = Dir / "before.hex";
    ASSERT_EQ(Sim({"program", Example(), "--sim-dump", before}).Status, 0);
    struct TCase {
        std::uint32_t ByteAddress;
        std::string Says;
    };
    std::vector<TCase> cases{{0x4200U + 2U * static_cast<std::uint32_t>(part.EepromBytes),
                              "(data EEPROM byte " + std::to_string(part.EepromBytes) + ";"}};
    if (part.ProgramWords < 0x2000)
        cases.push_back(
            {2U * part.ProgramWords,
             "the " + part.Name + " has " + std::to_string(part.ProgramWords) + " program words"});
    for (const TCase& c : cases) {
        const std::string file = Dir / "beyond.hex";
        WriteFile(file, Record(0x0000, {0x05, 0x28}) +
                            Record(static_cast<std::uint16_t>(c.ByteAddress), {0x01, 0x00}) +
                            EndRecord);
        const std::string after = Dir / "after.hex";
        std::filesystem::remove(after);
        const TRunResult r = Sim({"program", file, "--sim-load", before, "--sim-dump", after});
        EXPECT_EQ(r.Status, 2) << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Says)) << r.Err;
        // Beyond every part the file is refused before the port is opened,
        // and the chip, never powered, has no dump; beyond this part only,
        // the chip is identified first and left as it was.
        if (std::filesystem::exists(after)) {
            EXPECT_EQ(ReadFile(after), ReadFile(before));
        }
    }
}

TEST_P(PartsTest, WrongPartNamedIsRefusedUntouched) {
    const TPartRow& part = GetParam();
    const std::string before = Dir / "before.hex";
    ASSERT_EQ(Sim({"program", Example(), "--sim-dump", before}).Status, 0);
    for (const char* command : {"program", "erase"}) {
        const std::string after = Dir / "after.hex";
        TArgs args{"--device", part.Other, "--sim-load", before, "--sim-dump", after, command};
        if (std::string(command) == "program")
            args.push_back(Example());
        const TRunResult r = Sim(args);
        EXPECT_EQ(r.Status, 1) << command << r.Err;
        EXPECT_TRUE(Contains(r.Err, "the chip is a " + part.Name + " rev 0")) << r.Err;
        EXPECT_EQ(ReadFile(after), ReadFile(before)) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPart, PartsTest, ::testing::ValuesIn(AllParts),
                         [](const auto& info) { return info.param.Name; });

// tolvik-cli parts: one line a part, with its sizes and device ID.
TEST(PartsListTest, ListsEveryPartWithItsSizesAndDeviceId) {
    TTempDir dir;
    const TRunResult r = RunProgram(TOLVIK_CLI_PATH, {"parts"}, dir.Path());
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> rows{
        "PIC16F870   PIC16F87X            2048           64  0x0D00",
        "PIC16F873   PIC16F87X            4096          128  0x0960",
        "PIC16F876   PIC16F87X            8192          256  0x09E0",
        "PIC16F873A  PIC16F87XA           4096          128  0x0E40",
        "PIC16F876A  PIC16F87XA           8192          256  0x0E00",
        "PIC16F887   PIC16F88X            8192          256  0x2080",
        "PIC16F88    PIC16F87/88          4096          256  0x0760",
        "PIC16F627A  PIC16F62XA           1024          128  0x1040",
        "PIC16F84A   PIC16F84A            1024           64  0x0560",
    };
    for (const std::string& row : rows)
        EXPECT_TRUE(Contains(r.Out, row)) << row << "\n" << r.Out;
    for (const TPartRow& part : AllParts)
        EXPECT_TRUE(Contains(r.Out, part.Name + " ")) << part.Name;
}

// The names as users type them: with or without the family's prefix, any case.
TEST(PartsListTest, DeviceNamesAsUsersTypeThem) {
    TTempDir dir;
    for (const char* name : {"876a", "16F876A", "pic16f876a", "PIC16F876A", "16f876a"}) {
        const TRunResult r = RunProgram(
            TOLVIK_CLI_PATH,
            {"--backend", "sim", "--virtual-time", "--sim-chip", name, "--device", name, "id"},
            dir.Path());
        EXPECT_EQ(r.Status, 0) << name << r.Err;
        EXPECT_TRUE(Contains(r.Out, "PIC16F876A rev 0")) << name << r.Out;
    }
    for (const char* name : {"878", "16F877B", "PIC876A", "f876a", ""}) {
        const TRunResult r = RunProgram(TOLVIK_CLI_PATH, {"--device", name, "id"}, dir.Path());
        EXPECT_EQ(r.Status, 2) << name;
        EXPECT_TRUE(Contains(r.Err, "870, 871, 872")) << r.Err;
    }
}

} // namespace
} // namespace tolvik::test
