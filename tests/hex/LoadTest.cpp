// The Open command: the two passes over a file, the count, the buffer, the
// refusals and the enabling of the run command.
#include "HexHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tolvik::test {
namespace {

std::string MakeTempDir() {
    for (unsigned attempt = 0;; ++attempt) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() /
            ("tolvik-hex-" + std::to_string(std::rand()) + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(dir))
            return dir.generic_string();
    }
}

// What the C library says when a directory is opened as a file: Windows
// refuses it as access denied.
#ifdef _WIN32
constexpr const char* DirectoryOpenText = "Permission denied";
#else
constexpr const char* DirectoryOpenText = "Is a directory";
#endif

// Whether taking a file's permissions away stops this process reading it:
// not for root, and not on Windows, where the permission bits only mark a
// file read-only.
bool CanTakeReadingAway() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() != 0;
#endif
}

class TNullPort final : public TPortBackend {
public:
    void Out(std::uint16_t, std::uint8_t) override { ++Accesses; }
    std::uint8_t In(std::uint16_t) override {
        ++Accesses;
        return 0;
    }
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "null"; }
    int Accesses = 0;
};

class LoadTest : public ::testing::Test {
protected:
    LoadTest() { Dir = MakeTempDir(); }
    ~LoadTest() override { std::filesystem::remove_all(Dir); }

    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = Dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    bool Load(const std::string& path) {
        FrontEnd.NextFile = path;
        return Programmer.LoadHexFile();
    }

    std::string Buffered() const {
        return std::string(State->HexBuffer.data(), static_cast<std::size_t>(State->HexLast + 1));
    }

    std::string Dir;
    std::unique_ptr<ProgrammerState> State = std::make_unique<ProgrammerState>();
    TRecordingFrontEnd FrontEnd;
    TNullPort Port;
    TVirtualClock Clock;
    TLineStack Stack{*State, Port, Clock, FrontEnd};
    THexProgrammer Programmer{*State, FrontEnd, Stack.Icsp()};
};

struct TLoadCase {
    const char* Name;
    std::string Content;
    int Count;
    std::string Buffered; // the text as held: up to the first character 26
};

TEST_F(LoadTest, CountsAndBuffersByTheReadingRules) {
    const std::string blink = ":020000000528D1\r\n:00000001FF\r\n";
    const std::vector<TLoadCase> cases = {
        {"empty file", "", 0, ""},
        {"first line empty", "\r\n" + blink, 0, "\r\n" + blink},
        {"first character 26", "\x1A" + blink, 0, ""},
        {"LF first is no line end", "\n" + blink, 1, "\n" + blink},
        {"character 26 inside", blink + "\x1A:1000000000000000000000000000000000000000F0\r\n", 1,
         blink},
        {"extended address counts 1", ":020000040000FA\r\n" + blink, 2,
         ":020000040000FA\r\n" + blink},
        {"configuration word counts 1", ":02400E00313F40\r\n", 1, ":02400E00313F40\r\n"},
        {"ID locations count 0", ":084000000100020003000400AE\r\n", 0,
         ":084000000100020003000400AE\r\n"},
        {"data EEPROM counts 0", ":04420000AA005500BB\r\n", 0, ":04420000AA005500BB\r\n"},
        {"byte count 03 counts 1", ":030000000528D0\r\n", 1, ":030000000528D0\r\n"},
        {"byte count 10 counts 8", ":10000000000001000200030004000500060007007C\r\n", 8,
         ":10000000000001000200030004000500060007007C\r\n"},
        {"lowercase digits", ":0a001000000001000200030004006d\r\n:02400e00313f40\r\n", 6,
         ":0a001000000001000200030004006d\r\n:02400e00313f40\r\n"},
        {"end record counts 0", ":00000001FF", 0, ":00000001FF"},
        {"fields cut by the end of the file", ":0", 0, ":0"},
    };
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FrontEnd = {};
        const std::string path = Write("case.hex", c.Content);
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(FrontEnd.Captions, std::vector<std::string>{"TOLVIK - " + path});
        EXPECT_EQ(FrontEnd.WordCountTexts,
                  std::vector<std::string>{"  " + std::to_string(c.Count)});
        EXPECT_EQ(State->WordTotal, c.Count);
        EXPECT_EQ(State->HexLast, static_cast<std::int32_t>(c.Buffered.size()) - 1);
        EXPECT_EQ(Buffered(), c.Buffered);
        EXPECT_EQ(FrontEnd.RunEnabled, std::vector<bool>{true});
        EXPECT_TRUE(FrontEnd.Messages.empty());
        EXPECT_FALSE(State->HexFile);
    }
    EXPECT_EQ(Port.Accesses, 0);
}

TEST_F(LoadTest, CountWrapsAt16Bits) {
    // The count looks only at the byte count and the address: 517 fields of
    // 127 words each make 65659, which wraps to 123.
    std::string text;
    for (int i = 0; i < 517; ++i)
        text += ":FE0000\n";
    ASSERT_TRUE(Load(Write("wrap.hex", text)));
    EXPECT_EQ(State->WordTotal, 123);
    EXPECT_EQ(FrontEnd.WordCountTexts.back(), "  123");
}

TEST_F(LoadTest, CancelChangesNothing) {
    ASSERT_TRUE(Load(Write("a.hex", ":00000001FF")));
    FrontEnd = {};
    FrontEnd.NextFile.reset();
    EXPECT_FALSE(Programmer.LoadHexFile());
    EXPECT_TRUE(FrontEnd.Captions.empty());
    EXPECT_TRUE(FrontEnd.WordCountTexts.empty());
    EXPECT_TRUE(FrontEnd.RunEnabled.empty());
    EXPECT_EQ(Buffered(), ":00000001FF");
    EXPECT_TRUE(Programmer.TextLoaded());
}

TEST_F(LoadTest, ShorterSecondFileMovesHexLastOnly) {
    ASSERT_TRUE(Load(Write("long.hex", ":020000000528D1\r\n:00000001FF\r\n")));
    ASSERT_TRUE(Load(Write("short.hex", ":00000001FF")));
    EXPECT_EQ(State->HexLast, 10);
    EXPECT_EQ(Buffered(), ":00000001FF");
    // What the longer file left beyond HexLast stays, unread.
    EXPECT_EQ(State->HexBuffer[11], '2');
}

TEST_F(LoadTest, FileOfExactlyTheBufferSizeLoads) {
    const std::string text = ":00000001FF" + std::string(HexBufferSize - 11, '\n');
    ASSERT_TRUE(Load(Write("full.hex", text)));
    EXPECT_EQ(State->HexLast, HexBufferSize - 1);
}

TEST_F(LoadTest, LongerFileIsRefusedAndCannotBeRun) {
    ASSERT_TRUE(Load(Write("good.hex", ":00000001FF")));
    const std::string text = ":00000001FF" + std::string(HexBufferSize - 10, '\n');
    FrontEnd = {};
    EXPECT_FALSE(Load(Write("long.hex", text)));
    ASSERT_EQ(FrontEnd.Messages.size(), 1U);
    EXPECT_EQ(FrontEnd.Messages[0].first, TMessageKind::FileTooLong);
    EXPECT_EQ(FrontEnd.Messages[0].second, FileTooLongText());
    EXPECT_NE(FrontEnd.Messages[0].second.find("50001"), std::string::npos);
    EXPECT_EQ(FrontEnd.RunEnabled, std::vector<bool>{false});
    EXPECT_EQ(State->HexLast, -1);
    EXPECT_FALSE(Programmer.TextLoaded());
    EXPECT_FALSE(State->HexFile);

    // A good load enables the command again.
    FrontEnd = {};
    ASSERT_TRUE(Load(Write("good.hex", ":00000001FF")));
    EXPECT_EQ(FrontEnd.RunEnabled, std::vector<bool>{true});
    EXPECT_TRUE(Programmer.TextLoaded());
}

TEST_F(LoadTest, FileErrorsCarryTheSystemText) {
    ASSERT_TRUE(Load(Write("good.hex", ":00000001FF")));

    struct TErrorCase {
        const char* Name;
        std::string Path;
        const char* Text;
    };
    std::vector<TErrorCase> cases = {
        {"missing file", Dir + "/missing.hex", "No such file or directory"},
        {"a directory", Dir, DirectoryOpenText},
    };
    if (CanTakeReadingAway()) {
        const std::string locked = Write("locked.hex", ":00000001FF");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        cases.push_back({"no read permission", locked, "Permission denied"});
    }
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FrontEnd = {};
        EXPECT_FALSE(Load(c.Path));
        EXPECT_EQ(FrontEnd.Captions, std::vector<std::string>{"TOLVIK - " + c.Path});
        ASSERT_EQ(FrontEnd.Messages.size(), 1U);
        EXPECT_EQ(FrontEnd.Messages[0].first, TMessageKind::FileError);
        EXPECT_EQ(FrontEnd.Messages[0].second, c.Text);
        // The run command is off until a load succeeds.
        EXPECT_EQ(FrontEnd.RunEnabled, std::vector<bool>{false});
        EXPECT_FALSE(Programmer.TextLoaded());
        EXPECT_EQ(State->HexLast, -1);
        EXPECT_FALSE(State->HexFile);
    }
}

} // namespace
} // namespace tolvik::test
