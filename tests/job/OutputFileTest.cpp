// The one output-file writer: an old file is replaced only by a complete
// new one, and no failure passes for success.
#include "job/OutputFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tolvik::test {
namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("tolvik-output-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

TEST_F(OutputFileTest, OldFileStaysUntilTheNewOneIsComplete) {
    const fs::path path = Dir / "chip.hex";
    Write(path, "old\n");
    {
        TOutputFile file(path.string());
        ASSERT_EQ(file.Open(), "");
        file.Write("new, ");
        file.Stream() << "streamed\n";
        EXPECT_EQ(Read(path), "old\n") << "replaced before the commit";
        // Never committed: a stopped read.
    }
    EXPECT_EQ(Read(path), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"chip.hex"}) << "a temporary is left behind";
    TOutputFile file(path.string());
    ASSERT_EQ(file.Open(), "");
    file.Write("new\n");
    EXPECT_EQ(file.Commit(), "");
    EXPECT_EQ(Read(path), "new\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"chip.hex"});
}

TEST_F(OutputFileTest, DirectoryIsRefusedBeforeAnythingIsWritten) {
    TOutputFile file(Dir.string());
    EXPECT_FALSE(file.Open().empty());
}

TEST_F(OutputFileTest, GrowingFileIsWrittenInPlace) {
    const fs::path path = Dir / "run.trace";
    TOutputFile file(path.string(), TOutputKind::Growing);
    ASSERT_EQ(file.Open(), "");
    file.Stream() << "out 0x0378 0x00\n" << std::flush;
    EXPECT_EQ(Names(), std::vector<std::string>{"run.trace"});
    EXPECT_EQ(file.Commit(), "");
    EXPECT_EQ(Read(path), "out 0x0378 0x00\n");
}

#ifndef _WIN32
TEST_F(OutputFileTest, LinkTargetIsReplacedAndModeKept) {
    const fs::path target = Dir / "backup.hex";
    const fs::path link = Dir / "latest.hex";
    Write(target, "old\n");
    fs::permissions(target, fs::perms(0640));
    fs::create_symlink("backup.hex", link);
    ASSERT_EQ(WriteOutputFile(link.string(), "new\n"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
}

// Renaming over a file would get past its mode: one the user may not
// write is refused as writing it in place would be.
TEST_F(OutputFileTest, FileTheUserMayNotWriteIsRefused) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const fs::path path = Dir / "locked.hex";
    Write(path, "old\n");
    fs::permissions(path, fs::perms(0444));
    EXPECT_EQ(WriteOutputFile(path.string(), "new\n"), "Permission denied");
    EXPECT_EQ(Read(path), "old\n");
}

// A device cannot be renamed over: it is written directly, and a full one
// is an error, not a success.
TEST_F(OutputFileTest, FullDeviceIsAnError) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (const TOutputKind kind : {TOutputKind::Replaced, TOutputKind::Growing}) {
        TOutputFile file("/dev/full", kind);
        ASSERT_EQ(file.Open(), "");
        file.Write(std::string(100000, 'x'));
        EXPECT_EQ(file.Commit(), "No space left on device");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}
#endif

} // namespace
} // namespace tolvik::test
