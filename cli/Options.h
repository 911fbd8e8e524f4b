#pragma once

#include "icsp/Icsp.h"
#include "icsp/PortBackend.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvik {

enum class TCliCommand { Program, Erase, Reset, Read, Verify, BlankCheck, Id };

enum class TVerbosity { Quiet, Normal, Verbose };

struct TCliOptions {
    TCliCommand Command = TCliCommand::Program;
    std::string File; // FILE.hex of program/verify, OUT.hex of read
    TDeviceVariant Device = TDeviceVariant::PIC16F877;
    int Port = 1;
    TBackendKind Backend = TBackendKind::Auto;
    std::string TracePath;
    std::string VcdPath;
    TVerbosity Verbosity = TVerbosity::Normal;
    // The simulated chip
    std::string SimLoad;
    std::string SimDump;
    std::vector<std::string> SimFaults;
    std::optional<TDeviceVariant> SimChip; // the chip behind the port; --device when not given
    bool VirtualTime = false;
};

struct TParsedCommandLine {
    std::optional<TCliOptions> Options; // set when the line asks for a command
    bool Help = false;
    bool Version = false;
    std::string Error; // set on a usage error
};

TParsedCommandLine ParseCliCommandLine(int argc, const char* const* argv);

std::string UsageText();

} // namespace tolvik
