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
// The file of a load pass.
using THexFile = std::unique_ptr<std::FILE, TFileCloser>;
// The loaded text.
using THexText = std::array<char, HexBufferSize>;

// The plain fields of the programmer state: everything but the loaded text
// and the open file. The run's dry check works on a scratch state that takes
// these by plain assignment, so a field added here is copied with the rest.
struct TRunFields {
    std::int32_t LptNumber = 0;      // parallel port in use: 1 or 2
    std::int32_t HexPos = 0;         // index into HexBuffer of the character being processed
    std::int32_t HexLast = 0;        // index of the last character loaded; -1 for an empty text
    std::int32_t WordTotal = 0;      // words counted by the load, 0..65535
    std::uint16_t LptBase = 0;       // I/O base: 0x378 (LPT1) or 0x278 (LPT2)
    std::uint16_t TargetAddress = 0; // word address where the current record's data starts
    // Where the chip's address counter stands, as the run last found it from
    // the protocol's counter cursor.
    std::uint16_t DeviceAddress = 0;
    std::uint16_t WordsWritten = 0; // program-memory words written in this run
    std::uint8_t RecordSum = 0;     // running checksum of the record being programmed
    char HexChar = 0;               // the character at HexPos handed to the record reader
    bool StopRun = false;           // set to end the run (end record or an error)
    bool ConfigWordMode = false;    // set while the configuration word is being written
};

// The one record of programmer state, owned by the front end (main window or
// command line) and read and written directly by the layers below it. Every
// field starts at zero; the front end then sets the start-up defaults
// (LptNumber 1, LptBase 0x378) and writes the start-up lines through
// ExitProgramMode.
// It is never copied: it owns the open file and 50001 bytes of text.
struct ProgrammerState : TRunFields {
    ProgrammerState() = default;
    ProgrammerState(const ProgrammerState&) = delete;
    ProgrammerState& operator=(const ProgrammerState&) = delete;
    ~ProgrammerState() = default;

    THexFile HexFile;     // open only while a load pass runs
    THexText HexBuffer{}; // the loaded text, byte for byte
};

} // namespace tolvik
