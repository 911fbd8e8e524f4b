#include "host/HardwarePorts.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

// ppdev hands the PC-style register values through unchanged: PPWDATA is the
// data register, PPWCONTROL writes control bits C0..C3 as the register holds
// them (C0 = 1 pulls the Strobe pin low; the port inverts, not the driver),
// and PPRSTATUS returns the status register as read, so bit 6 is the level
// on the Ack pin. That is the register view the line operations are written
// for, and no bit needs translating here.

namespace tolvik {

namespace {

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

std::string OpenRefusal(const std::string& device, int error) {
    switch (error) {
    case ENOENT:
        return device +
               " is missing: no parallel port, or the ppdev module is not loaded (modprobe ppdev)";
    case EACCES:
    case EPERM:
        return device + ": permission denied: the user is not in group lp (usermod -aG lp USER, "
                        "then log in again)";
    case ENXIO:
    case ENODEV:
        return device + ": no parallel port behind this device";
    default:
        return device + ": cannot open: " + ErrorText(error);
    }
}

std::string ClaimRefusal(const std::string& device, int error) {
    switch (error) {
    case ENOTTY:
    case EINVAL:
        return device + ": not a parallel-port device";
    case EBUSY:
        return device + ": cannot claim the port exclusively: another driver holds it (the printer "
                        "driver lp? rmmod lp)";
    default:
        return device + ": cannot claim the port exclusively: " + ErrorText(error);
    }
}

} // namespace

TPpdevPort::TPpdevPort() : TPpdevPort(LptPorts[0].PpdevDevice, LptPorts[1].PpdevDevice) {}

TPpdevPort::TPpdevPort(const std::string& lpt1Device, const std::string& lpt2Device) {
    if (!lpt1Device.empty())
        Open(LptPorts[0].Base, lpt1Device);
    if (!lpt2Device.empty())
        Open(LptPorts[1].Base, lpt2Device);
}

TPpdevPort::~TPpdevPort() {
    for (const TDevice& d : Devices) {
        ioctl(d.Fd, PPRELEASE);
        close(d.Fd);
    }
}

void TPpdevPort::Open(std::uint16_t base, const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT && error != ENXIO && error != ENODEV)
            Present = true;
        RefusalLines.push_back(OpenRefusal(device, error));
        return;
    }
    Present = true;
    // PPEXCL before PPCLAIM: no other parport driver may share the port
    // while the lines are driven.
    if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
        const int error = errno;
        close(fd);
        RefusalLines.push_back(ClaimRefusal(device, error));
        return;
    }
    // The data lines must drive; a previous user may have left them as inputs.
    int forward = 0;
    ioctl(fd, PPDATADIR, &forward);
    Devices.push_back({base, fd});
}

const TPpdevPort::TDevice* TPpdevPort::Find(std::uint16_t address, std::uint16_t& offset) const {
    for (const TDevice& d : Devices) {
        if (address >= d.Base && address - d.Base <= 2) {
            offset = static_cast<std::uint16_t>(address - d.Base);
            return &d;
        }
    }
    return nullptr;
}

void TPpdevPort::Out(std::uint16_t address, std::uint8_t value) {
    std::uint16_t offset = 0;
    const TDevice* d = Find(address, offset);
    if (d == nullptr)
        return;
    unsigned char byte = value;
    // A failing ioctl (a port unplugged mid-run) leaves the write without
    // effect, as writes without access are.
    if (offset == 0)
        ioctl(d->Fd, PPWDATA, &byte);
    else if (offset == 2)
        ioctl(d->Fd, PPWCONTROL, &byte);
}

std::uint8_t TPpdevPort::In(std::uint16_t address) {
    std::uint16_t offset = 0;
    const TDevice* d = Find(address, offset);
    if (d == nullptr)
        return FloatingPortValue;
    unsigned char byte = FloatingPortValue;
    const unsigned long request = offset == 0 ? PPRDATA : offset == 1 ? PPRSTATUS : PPRCONTROL;
    if (ioctl(d->Fd, request, &byte) != 0)
        return FloatingPortValue;
    return byte;
}

bool TPpdevPort::DriverStarted() const {
    return !Devices.empty();
}

std::string TPpdevPort::RefusalReason() const {
    return DriverStarted() ? std::string{} : JoinRefusals(RefusalLines);
}

bool TPpdevPort::Serves(std::uint16_t base) const {
    for (const TDevice& d : Devices)
        if (d.Base == base)
            return true;
    return false;
}

} // namespace tolvik
