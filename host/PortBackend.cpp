#include "host/PortBackend.h"
#include "host/HardwarePorts.h"

namespace tolvik {

std::optional<TBackendKind> ParseBackendKind(const std::string& name) {
    if (name == "auto")
        return TBackendKind::Auto;
    if (name == "ppdev")
        return TBackendKind::Ppdev;
    if (name == "direct")
        return TBackendKind::Direct;
    if (name == "sim")
        return TBackendKind::Sim;
    if (name == "none")
        return TBackendKind::None;
    return std::nullopt;
}

// On Windows the hardware ports are the port-I/O DLL's (WinIoPort.cpp).
#ifndef _WIN32

namespace {

std::vector<std::string> Prefixed(const std::string& prefix,
                                  const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines)
        out.push_back(prefix + line);
    return out;
}

} // namespace

std::unique_ptr<TPortBackend> OpenHardwarePort(TBackendKind kind) {
    switch (kind) {
    case TBackendKind::Ppdev:
        return std::make_unique<TPpdevPort>();
    case TBackendKind::Direct:
        return std::make_unique<TDirectPort>();
    case TBackendKind::None:
        return std::make_unique<TNoPort>("port access is off (back end none)");
    case TBackendKind::Sim:
        return std::make_unique<TNoPort>("the simulated port is not a hardware port");
    case TBackendKind::Auto:
        break;
    }

    return OpenAutoPort(std::string(LptPorts[0].PpdevDevice), std::string(LptPorts[1].PpdevDevice));
}

std::unique_ptr<TPortBackend> OpenAutoPort(const std::string& lpt1Device,
                                           const std::string& lpt2Device) {
    auto ppdev = std::make_unique<TPpdevPort>(lpt1Device, lpt2Device);
    if (ppdev->DriverStarted())
        return ppdev;
    std::vector<std::string> reasons = Prefixed("ppdev: ", ppdev->Refusals());
    const bool portPresent = ppdev->PortPresent();
    ppdev.reset(); // nothing claimed, but close before trying the next way

    // Raw port I/O beside a kernel driver that owns the port would fight it.
    if (portPresent) {
        reasons.push_back("direct I/O: not tried: the parallel port is there, so only ppdev may "
                          "use it");
        return std::make_unique<TNoPort>(JoinRefusals(reasons));
    }
    auto direct = std::make_unique<TDirectPort>();
    if (direct->DriverStarted())
        return direct;
    for (std::string& line : Prefixed("direct I/O: ", direct->Refusals()))
        reasons.push_back(std::move(line));
    return std::make_unique<TNoPort>(JoinRefusals(reasons));
}

#endif // _WIN32

} // namespace tolvik
