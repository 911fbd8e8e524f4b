#pragma once

#include "app/LineTimer.h"
#include "host/BoardFiles.h"
#include "host/HostRegistry.h"
#include "host/PortBackend.h"
#include "icsp/Parts.h"
#include "sim/SimulatedTarget.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tolvik {

class TForm1;

// The program's options: which port back end, and the simulated chip's
// settings when that back end is "sim".
struct TCommandLine {
    TBackendKind Backend = TBackendKind::Auto;
    TSimSettings Sim;
    // A HEX file to open once the start-up check is done.
    std::optional<std::string> OpenFile;
    // The Options window's choices at start, when given: the whole-chip
    // run, fast timing. Not given, the remembered choices stand.
    std::optional<bool> WholeChip;
    std::optional<bool> FastTiming;
    // The board chosen in Options at start (--board); with the simulated
    // backend the simulated chip sits on it too.
    std::optional<TBoardChoice> Board;
    // The host chosen in Options at start: --host, else the host of a
    // --board preset, else the parallel port when --board or --backend
    // is given; null: the host remembered. On another host than the
    // parallel port its setting (--host NAME:SETTING) and its board as given.
    const THostEntry* Host = nullptr;
    std::string HostSetting;
    std::optional<std::string> HostBoard;
    // The part selected at start (--device), whatever the simulated chip
    // is; without it a simulated chip's own part, else the PIC16F877.
    const TPart* Device = nullptr;
    // Where the simulated chip's content goes when the window closes.
    std::string SimDump;
    bool ShowHelp = false;
    bool ShowVersion = false;
};

// Parses the arguments (the program name first). Returns nullopt with a
// message in *error for anything it does not accept.
std::optional<TCommandLine> ParseCommandLine(const QStringList& arguments, QString* error);
QString CommandLineHelp();

// Answers --help, --version and bad options on the standard streams, and
// gives the exit status then; nullopt when the windows are to be started.
// Needs a QCoreApplication, not a display.
std::optional<int> AnswerWithoutWindows(const QStringList& arguments);

// Seams for tests and the screenshot tool; empty members take the
// program's own behaviour.
struct TAppHooks {
    std::function<std::unique_ptr<TLineTimer>()> MakeLineTimer;
    // The clock the simulated chip stamps its line changes with; without it,
    // real time. A test that gives a virtual line timer gives its clock here
    // too, or the chip would measure real time between writes whose waits
    // took none.
    TClock* SimClock = nullptr;
    std::function<std::optional<std::string>()> ChooseFile;
    // Called once the main window exists, before it is shown.
    std::function<void(TForm1&)> WindowCreated;
};

// The whole program inside an existing QApplication: options, the port back
// end (its access settled before any window exists), the windows, the
// message loop. Returns the exit status.
int RunApplication(const QStringList& arguments, const TAppHooks& hooks = {});

} // namespace tolvik
