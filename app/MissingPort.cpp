#include "app/MissingPort.h"

#include "app/Platform.h"

namespace tolvik {

TPortProblem DiagnosePort(TBackendKind kind, const std::string& device) {
    switch (kind) {
    case TBackendKind::None:
        return TPortProblem::AccessOff;
    case TBackendKind::Sim:
        return TPortProblem::SimulatorRefused;
    case TBackendKind::Direct:
        return TPortProblem::NoRawIo;
    case TBackendKind::Auto:
    case TBackendKind::Ppdev:
        break;
    }
    switch (DeviceAccess(device)) {
    case TDeviceAccess::Missing:
        return TPortProblem::DeviceMissing;
    case TDeviceAccess::NoPermission:
        return TPortProblem::NoPermission;
    case TDeviceAccess::Usable:
        break;
    }
    return TPortProblem::PortInUse;
}

std::string MissingPortText(TPortProblem problem, const std::string& device,
                            const std::string& refusal) {
    switch (problem) {
    case TPortProblem::AccessOff:
        return "Port access is off ! \r\rTOLVIK was started with  --backend none  \r\r"
               "Start it without that option to use the parallel port";
    case TPortProblem::SimulatorRefused:
        return "Cannot start the simulated chip ! \r\r" + refusal;
    case TPortProblem::DeviceMissing:
        return "Cannot find " + device +
               " ! \r\rLoad the parallel-port driver:  sudo modprobe ppdev  \r\r"
               "Or try TOLVIK without hardware:  tolvik --backend sim";
    case TPortProblem::NoPermission: {
        const std::string group = DeviceGroup(device);
        return "Cannot open " + device + " ! \r\rYou are not in group " + group +
               ":  sudo usermod -aG " + group + " $USER  \r\rThen log out and in again";
    }
    case TPortProblem::PortInUse:
        return "Cannot claim " + device +
               " ! \r\rAnother driver holds the port; the printer driver lp frees it with:  "
               "sudo rmmod lp  \r\rOr end the program that uses the port";
    case TPortProblem::NoRawIo:
        return "Cannot reach the port registers ! \r\rDirect port I/O needs root or "
               "CAP_SYS_RAWIO  \r\rOr use " +
               device + " with  --backend ppdev";
    }
    return {};
}

} // namespace tolvik
