#pragma once

#include <string>

namespace tolvik {

// What the window asks of the operating system, answered by a file per
// system (PlatformPosix.cpp, PlatformWindows.cpp) that CMake chooses.

// One step above normal for the calling thread: lines and waits all run on
// the GUI thread. Raising may be refused without privileges; that is fine.
void RaiseGuiThreadPriority();

// Whether a port device is there, and open to this user.
enum class TDeviceAccess { Missing, NoPermission, Usable };
TDeviceAccess DeviceAccess(const std::string& device);

// The group that may open the device ("lp" where none can be told).
std::string DeviceGroup(const std::string& device);

} // namespace tolvik
