#pragma once

#include "host/PortBackend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik {

// The port-I/O DLLs that Windows users install for parallel ports, in the
// order they are tried: the 64-bit one first. Each exports Out32 and Inp32
// (byte write and read at a 16-bit I/O address) over its kernel driver.
inline const std::vector<std::string>& PortIoDllNames() {
    static const std::vector<std::string> names{"inpoutx64.dll", "inpout32.dll"};
    return names;
}

// Port access on Windows through such a DLL, loaded at run time from the
// program's own folder, else the system folder. Access is
// granted when a DLL with both functions loads; without one, writes do
// nothing and reads float high, and RefusalReason says which DLL to put
// where.
class TWinIoPort final : public TPortBackend {
public:
    TWinIoPort();
    // For tests: these DLL names (or paths), tried in order.
    explicit TWinIoPort(const std::vector<std::string>& dllNames);
    ~TWinIoPort() override;
    TWinIoPort(const TWinIoPort&) = delete;
    TWinIoPort& operator=(const TWinIoPort&) = delete;
    TWinIoPort(TWinIoPort&&) = delete;
    TWinIoPort& operator=(TWinIoPort&&) = delete;

    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return Out32 != nullptr && Inp32 != nullptr; }
    std::string RefusalReason() const override;
    std::string Name() const override { return "direct"; }
    // Out32 is one call into the driver, safe from the console's control
    // handler thread while the main thread is stopped between two words.
    bool OutIsSignalSafe() const override { return DriverStarted(); }

    // The DLL in use, as its file name; empty without access.
    const std::string& DllName() const { return Loaded; }

private:
    using TOut32 = void(__stdcall*)(short, short);
    using TInp32 = short(__stdcall*)(short);

    void* Module = nullptr; // HMODULE
    TOut32 Out32 = nullptr;
    TInp32 Inp32 = nullptr;
    std::string Loaded;
    std::vector<std::string> RefusalLines;
};

// The folder of the running program, where the port-I/O DLL belongs.
std::string ProgramFolder();

} // namespace tolvik
