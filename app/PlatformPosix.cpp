#include "app/Platform.h"

#include <cerrno>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvik {

void RaiseGuiThreadPriority() {
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, now - 1);
}

TDeviceAccess DeviceAccess(const std::string& device) {
    struct stat st {};
    if (stat(device.c_str(), &st) != 0)
        return TDeviceAccess::Missing;
    if (access(device.c_str(), R_OK | W_OK) != 0)
        return TDeviceAccess::NoPermission;
    return TDeviceAccess::Usable;
}

std::string DeviceGroup(const std::string& device) {
    struct stat st {};
    if (stat(device.c_str(), &st) == 0) {
        if (const group* g = getgrgid(st.st_gid); g != nullptr && g->gr_gid != 0)
            return g->gr_name;
    }
    return "lp";
}

} // namespace tolvik
