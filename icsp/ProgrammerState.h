#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tolvik {

constexpr int HexBufferSize = 50001;

struct TFileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f != nullptr)
            std::fclose(f);
    }
};
// The file of a load pass. A copy of the state (the dry run's scratch copy)
// never shares it: a copy starts with no file open.
class THexFile : public std::unique_ptr<std::FILE, TFileCloser> {
public:
    using unique_ptr::unique_ptr;
    THexFile() = default;
    THexFile(const THexFile& /*other*/) noexcept : unique_ptr() {}
    THexFile& operator=(const THexFile& other) noexcept {
        if (this != &other)
            reset();
        return *this;
    }
    THexFile(THexFile&&) noexcept = default;
    THexFile& operator=(THexFile&&) noexcept = default;
    ~THexFile() = default;
};

// The one record of programmer state, owned by the front end (main window or
// command line) and read and written directly by the layers below it. Every
// field starts at zero; the front end then sets the start-up defaults
// (LptNumber 1, LptBase 0x378, and the line shadows through ExitProgramMode).
// The loaded text. A copy of the state starts with an empty text, as it
// starts with no open file: a copy is made only for the run's dry check,
// which reads the text where it was loaded, and copying 50001 bytes would
// read well past a short text.
class THexText {
public:
    THexText() = default;
    THexText(const THexText& /*other*/) noexcept {}
    THexText& operator=(const THexText& /*other*/) noexcept { return *this; }
    ~THexText() = default;

    char& operator[](std::size_t i) { return Bytes[i]; }
    const char& operator[](std::size_t i) const { return Bytes[i]; }
    char* data() { return Bytes.data(); }
    const char* data() const { return Bytes.data(); }
    char* begin() { return Bytes.data(); }
    char* end() { return Bytes.data() + Bytes.size(); }
    static constexpr std::size_t size() { return HexBufferSize; }

private:
    std::array<char, HexBufferSize> Bytes{};
};

struct ProgrammerState {
    std::int32_t LptNumber = 0;     // parallel port in use: 1 or 2
    std::int32_t HexPos = 0;        // index into HexBuffer of the character being processed
    std::int32_t HexLast = 0;       // index of the last character loaded; -1 for an empty text
    std::int32_t WordTotal = 0;     // words counted by the load, 0..65535
    std::uint16_t LptBase = 0;      // I/O base: 0x378 (LPT1) or 0x278 (LPT2)
    std::uint16_t TargetAddress = 0; // word address where the current record's data starts
    std::uint16_t DeviceAddress = 0; // where the chip's address counter stands, as the host tracks it
    std::uint16_t WordsWritten = 0; // program-memory words written in this run
    bool ShadowD1 = false;          // target enable (D1 on our board) as last set by the mode sequences
    bool ShadowD3 = false;          // programming voltage (D3 on our board), likewise
    std::uint8_t RecordSum = 0;     // running checksum of the record being programmed
    THexFile HexFile;               // open only while a load pass runs
    char HexChar = 0;               // the character at HexPos handed to the record reader
    bool StopRun = false;           // set to end the run (end record or an error)
    bool ConfigWordMode = false;    // set while the configuration word is being written
    THexText HexBuffer;             // the loaded text, byte for byte
};

} // namespace tolvik
