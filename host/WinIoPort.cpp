#include "host/WinIoPort.h"

#include "host/HardwarePorts.h"
#include "timing/WindowsApi.h"

#include <array>

namespace tolvik {

namespace {

std::string SystemErrorText(DWORD error) {
    std::array<char, 256> text{};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::string message(text.data(), length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

// Resolves an exported function to the pointer type it is called through.
template <typename TFunction> TFunction Export(HMODULE module, const char* name) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

std::string ProgramFolder() {
    std::array<char, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::string folder(path.data(), length);
    const std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string{"."} : folder.substr(0, slash);
}

TWinIoPort::TWinIoPort() : TWinIoPort(PortIoDllNames()) {}

TWinIoPort::TWinIoPort(const std::vector<std::string>& dllNames) {
    for (const std::string& name : dllNames) {
        // The program's folder, then the system's; never the current folder,
        // from which anyone could hand the program a DLL of their own.
        HMODULE module =
            LoadLibraryExA(name.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) {
            RefusalLines.push_back(name + ": " + SystemErrorText(GetLastError()));
            continue;
        }
        const auto out = Export<TOut32>(module, "Out32");
        const auto in = Export<TInp32>(module, "Inp32");
        if (out == nullptr || in == nullptr) {
            RefusalLines.push_back(name + ": loaded, but it exports no Out32 and Inp32");
            FreeLibrary(module);
            continue;
        }
        Module = module;
        Out32 = out;
        Inp32 = in;
        Loaded = name;
        RefusalLines.clear();
        return;
    }
}

TWinIoPort::~TWinIoPort() {
    if (Module != nullptr)
        FreeLibrary(static_cast<HMODULE>(Module));
}

void TWinIoPort::Out(std::uint16_t address, std::uint8_t value) {
    if (Out32 != nullptr)
        Out32(static_cast<short>(address), static_cast<short>(value));
}

std::uint8_t TWinIoPort::In(std::uint16_t address) {
    if (Inp32 == nullptr)
        return FloatingPortValue;
    // Only the low byte of the DLL's result is the register.
    return static_cast<std::uint8_t>(
        static_cast<unsigned short>(Inp32(static_cast<short>(address))) & 0xFFU);
}

std::string TWinIoPort::RefusalReason() const {
    if (DriverStarted())
        return {};
    std::vector<std::string> lines = RefusalLines;
    lines.push_back("direct port I/O on Windows needs the port-I/O DLL " + PortIoDllNames()[0] +
                    " (64-bit; " + PortIoDllNames()[1] +
                    " is tried next): put it in the program's folder, " + ProgramFolder() +
                    ", and run its installer once as administrator to install the driver");
    return JoinRefusals(lines);
}

std::unique_ptr<TPortBackend> OpenHardwarePort(TBackendKind kind) {
    switch (kind) {
    case TBackendKind::Ppdev:
        return std::make_unique<TNoPort>(
            "ppdev is Linux's parallel-port driver; on Windows use --backend direct");
    case TBackendKind::None:
        return std::make_unique<TNoPort>("port access is off (back end none)");
    case TBackendKind::Sim:
        return std::make_unique<TNoPort>("the simulated port is not a hardware port");
    case TBackendKind::Direct:
    case TBackendKind::Auto:
        break;
    }
    return std::make_unique<TWinIoPort>();
}

} // namespace tolvik
