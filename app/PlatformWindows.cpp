#include "app/Platform.h"

#include <windows.h>

namespace tolvik {

void RaiseGuiThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

// Windows has no port devices in the file system: the port is reached
// through its I/O driver, and the missing-port advice names that instead.
TDeviceAccess DeviceAccess(const std::string& /*device*/) {
    return TDeviceAccess::Missing;
}

std::string DeviceGroup(const std::string& /*device*/) {
    return "lp";
}

} // namespace tolvik
