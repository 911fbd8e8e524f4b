// A stand-in for the port-I/O DLL that Windows users install: it exports
// Out32 and Inp32 as the real one does, touches no hardware, and writes
// every access to the file named by TOLVIK_PORTIO_LOG, one line each in the
// trace's own format ("out 0x0378 0x0a", "in 0x0379 0x40"). Inp32 answers
// with the byte values listed in the file named by TOLVIK_PORTIO_REPLAY
// (hexadecimal, one a line), in order; 0xff when there are none left.
#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* Log() {
    static std::FILE* log = [] {
        const char* path = std::getenv("TOLVIK_PORTIO_LOG");
        return path != nullptr ? std::fopen(path, "wb") : nullptr;
    }();
    return log;
}

std::FILE* Replay() {
    static std::FILE* replay = [] {
        const char* path = std::getenv("TOLVIK_PORTIO_REPLAY");
        return path != nullptr ? std::fopen(path, "rb") : nullptr;
    }();
    return replay;
}

unsigned NextAnswer() {
    unsigned value = 0xFF;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg, cert-err34-c)
    if (Replay() == nullptr || std::fscanf(Replay(), "%x", &value) != 1)
        return 0xFF;
    return value & 0xFFU;
}

void Record(const char* what, short address, unsigned value) {
    if (Log() == nullptr)
        return;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    std::fprintf(Log(), "%s 0x%04x 0x%02x\n", what,
                 static_cast<unsigned>(static_cast<unsigned short>(address)), value & 0xFFU);
    std::fflush(Log());
}

} // namespace

extern "C" __declspec(dllexport) void __stdcall Out32(short address, short data) {
    Record("out", address, static_cast<unsigned>(data));
}

extern "C" __declspec(dllexport) short __stdcall Inp32(short address) {
    const unsigned value = NextAnswer();
    Record("in", address, value);
    return static_cast<short>(value);
}
