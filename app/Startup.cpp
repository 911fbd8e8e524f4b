#include "app/Startup.h"

#include "app/MissingPort.h"
#include "app/Options.h"
#include "app/StopSignals.h"
#include "app/Utolvik.h"
#include "host/registry/Hosts.h"
#include "icsp/Parts.h"
#include "sim/BackendChoice.h"
#include "timing/Clock.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QRadioButton>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tolvik {

namespace {

struct TOptions {
    QCommandLineOption Backend{QStringLiteral("backend"),
                               QStringLiteral("Port access: auto, ppdev, direct, sim or none."),
                               QStringLiteral("kind"), QStringLiteral("auto")};
    QCommandLineOption SimChip{QStringLiteral("sim-chip"),
                               QStringLiteral("The simulated chip: a PIC16F87X or 87XA part, "
                                              "with or without PIC16F (877, 876a, ...)."),
                               QStringLiteral("part"), QStringLiteral("877")};
    // The spelling of earlier versions, still taken.
    QCommandLineOption SimDevice{QStringLiteral("sim-device"), QString(), QStringLiteral("part")};
    QCommandLineOption SimLoad{QStringLiteral("sim-load"),
                               QStringLiteral("Start the simulated chip from this HEX file."),
                               QStringLiteral("file")};
    QCommandLineOption SimDump{
        QStringLiteral("sim-dump"),
        QStringLiteral("Write the simulated chip's content to this HEX file when the window "
                       "closes."),
        QStringLiteral("file")};
    QCommandLineOption WholeChip{
        QStringLiteral("whole-chip"),
        QStringLiteral("The run command programs the whole chip (Options, Programming).")};
    QCommandLineOption Timing{QStringLiteral("timing"),
                              QStringLiteral("The timing of the whole-chip run and the chip "
                                             "commands: spec or fast (Options, Timing)."),
                              QStringLiteral("spec|fast"), QStringLiteral("spec")};
    QCommandLineOption Device{
        QStringLiteral("device"),
        QStringLiteral("The part selected at start: a PIC16F87X or 87XA part, with or without "
                       "PIC16F (877, 876a, ...); with --backend sim it outranks --sim-chip."),
        QStringLiteral("part")};
    QCommandLineOption Board{
        QStringLiteral("board"),
        QStringLiteral("The ICSP board (Options, Board): a preset, a wiring file in the user's "
                       "boards folder, or a file's path. With --backend sim the simulated chip "
                       "is wired by it."),
        QStringLiteral("name|file")};
    QCommandLineOption Host{
        QStringLiteral("host"),
        QStringLiteral("What carries the lines (Options, Host), as tolvik-cli takes it: lpt, "
                       "gpio[:CHIP] or ftdi[:ADAPTER]; default: the host of a --board preset, "
                       "else the one chosen last."),
        QStringLiteral("name[:arg]")};
    QCommandLineOption SimFault{
        QStringLiteral("sim-fault"),
        QStringLiteral("A fault of the simulated chip (repeatable): absent1, absent0, "
                       "stuck:ADDR:MASK, noise:P, slow:K, protected, mix."),
        QStringLiteral("spec")};
};

void AddOptions(QCommandLineParser& parser, const TOptions& options) {
    parser.setApplicationDescription(
        QStringLiteral("Programs the PIC16F87X and PIC16F87XA chips by ICSP over a PC "
                       "parallel port, the GPIO lines of a single-board computer or an FTDI USB "
                       "adapter (--host)."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption simDevice = options.SimDevice;
    simDevice.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({options.Backend, options.SimChip, simDevice, options.SimLoad,
                       options.SimDump, options.SimFault, options.WholeChip, options.Timing,
                       options.Device, options.Board, options.Host});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("An Intel HEX file to open after start-up."),
                                 QStringLiteral("[FILE.hex]"));
}

// The simulated chip's content into the --sim-dump file, and the rules of
// the chip's that the session broke, once the window has released the
// lines. A file that cannot be written turns a clean end into status 2.
int WriteSimulatedChip(TPortBackend& port, const std::string& dumpPath, int status) {
    TSimulatedTarget* sim = SimulatedTargetOf(port);
    if (sim == nullptr)
        return status;
    for (const TSimViolation& violation : sim->Violations())
        std::fprintf(stderr, "tolvik: simulated chip: %s\n", violation.Reason.c_str());
    if (dumpPath.empty())
        return status;
    std::ofstream dump(dumpPath, std::ios::binary | std::ios::trunc);
    dump << sim->DumpHex();
    dump.flush();
    if (dump)
        return status;
    std::fprintf(stderr, "tolvik: %s: %s\n", dumpPath.c_str(),
                 errno != 0 ? std::strerror(errno) : "write failed");
    return status == 0 ? 2 : status;
}

} // namespace

std::optional<TCommandLine> ParseCommandLine(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    const TOptions options;
    AddOptions(parser, options);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        *error = QStringLiteral("Unexpected argument '%1': one file at most.").arg(files.at(1));
        return std::nullopt;
    }
    TCommandLine line;
    line.ShowHelp = parser.isSet(QStringLiteral("help"));
    line.ShowVersion = parser.isSet(QStringLiteral("version"));

    const QString backend = parser.value(options.Backend);
    const auto kind = ParseBackendKind(backend.toStdString());
    if (!kind) {
        *error = QStringLiteral("Unknown back end '%1': use auto, ppdev, direct, sim or none.")
                     .arg(backend);
        return std::nullopt;
    }
    line.Backend = *kind;

    const QString timing = parser.value(options.Timing);
    if (timing != QStringLiteral("spec") && timing != QStringLiteral("fast")) {
        *error = QStringLiteral("Unknown timing '%1': use spec or fast.").arg(timing);
        return std::nullopt;
    }
    if (parser.isSet(options.Timing))
        line.FastTiming = timing == QStringLiteral("fast");
    if (parser.isSet(options.WholeChip))
        line.WholeChip = true;

    const bool simOptions = parser.isSet(options.SimChip) || parser.isSet(options.SimDevice) ||
                            parser.isSet(options.SimLoad) || parser.isSet(options.SimDump) ||
                            parser.isSet(options.SimFault);
    if (simOptions && line.Backend != TBackendKind::Sim) {
        *error = QStringLiteral("The --sim-* options need --backend sim.");
        return std::nullopt;
    }
    const QString device = (parser.isSet(options.SimDevice) && !parser.isSet(options.SimChip)
                                ? parser.value(options.SimDevice)
                                : parser.value(options.SimChip))
                               .toLower();
    // The chip by its part name: "877a" is the PIC16F877A.
    const TPart* part = ParsePartName(device.toStdString());
    const std::optional<TSimChip> chip = part != nullptr ? SimChipNamed(part->Name) : std::nullopt;
    if (chip && !device.isEmpty()) {
        line.Sim.Chip = *chip;
        if (line.Backend == TBackendKind::Sim)
            line.Device = part;
    } else {
        *error = QStringLiteral("Unknown simulated chip '%1': use %2.")
                     .arg(device, QString::fromStdString(PartNamesText(true)));
        return std::nullopt;
    }
    if (parser.isSet(options.Device)) {
        const QString named = parser.value(options.Device);
        line.Device = ParsePartName(named.toLower().toStdString());
        if (line.Device == nullptr || named.isEmpty()) {
            *error = QStringLiteral("Unknown part '%1': use %2.")
                         .arg(named, QString::fromStdString(PartNamesText(true)));
            return std::nullopt;
        }
    }
    if (parser.isSet(options.SimLoad))
        line.Sim.PreloadHexFile = QFile::encodeName(parser.value(options.SimLoad)).toStdString();
    if (parser.isSet(options.SimDump))
        line.SimDump = QFile::encodeName(parser.value(options.SimDump)).toStdString();
    // The host as the command line chooses it; on another host than the
    // parallel port the board is that host's to read when it opens.
    const std::string hostText = parser.value(options.Host).toStdString();
    const std::string boardText = QFile::encodeName(parser.value(options.Board)).toStdString();
    if (parser.isSet(options.Host) || parser.isSet(options.Board) ||
        line.Backend != TBackendKind::Auto) {
        const THostSelection selection = SelectHost(BuiltInHosts(), hostText, boardText);
        if (selection.Host == nullptr) {
            *error = QString::fromStdString(selection.Error);
            return std::nullopt;
        }
        if (!selection.Host->Unavailable().empty()) {
            *error = QString::fromStdString("--host " + hostText + ": " +
                                            std::string(selection.Host->Unavailable()));
            return std::nullopt;
        }
        if (!selection.Host->IsParallelPort() && line.Backend != TBackendKind::Auto) {
            *error =
                QString::fromStdString(BackendOnOtherHostText(std::string(selection.Host->Name())));
            return std::nullopt;
        }
        line.Host = selection.Host;
        line.HostSetting = selection.Argument;
        if (!selection.Host->IsParallelPort() && parser.isSet(options.Board))
            line.HostBoard = boardText;
    }
    if (parser.isSet(options.Board) && (line.Host == nullptr || line.Host->IsParallelPort())) {
        TBoardLookup lookup =
            LookUpBoard(QFile::encodeName(parser.value(options.Board)).toStdString());
        if (!lookup.Board) {
            *error = QString::fromStdString(lookup.Error);
            return std::nullopt;
        }
        line.Sim.Wiring = lookup.Board->Wiring;
        line.Board = std::move(lookup.Board);
    }
    for (const QString& spec : parser.values(options.SimFault)) {
        std::string why;
        if (!ApplySimFault(spec.toStdString(), line.Sim, &why)) {
            *error = QString::fromStdString(why);
            return std::nullopt;
        }
    }
    if (!files.isEmpty())
        line.OpenFile = QFile::encodeName(files.first()).toStdString();
    return line;
}

QString CommandLineHelp() {
    QCommandLineParser parser;
    const TOptions options;
    AddOptions(parser, options);
    return parser.helpText();
}

std::optional<int> AnswerWithoutWindows(const QStringList& arguments) {
    QString error;
    const auto line = ParseCommandLine(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "tolvik: %s\nTry 'tolvik --help' for the options.\n",
                     qPrintable(error));
        return 2;
    }
    if (line->ShowHelp) {
        std::fputs(qPrintable(CommandLineHelp()), stdout);
        return 0;
    }
    if (line->ShowVersion) {
        std::printf("tolvik %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

int RunApplication(const QStringList& arguments, const TAppHooks& hooks) {
    if (const auto status = AnswerWithoutWindows(arguments))
        return *status;
    QString error;
    const auto line = ParseCommandLine(arguments, &error);

    // Port access is settled here, before any window exists. A refused
    // back end (or a simulated chip whose --sim-load failed) carries its
    // reason to the start-up check. The simulated chip stamps line changes
    // with real time; the clock outlives the port, the port the windows.
    TMonotonicClock realClock;
    TClock& simClock = hooks.SimClock != nullptr ? *hooks.SimClock : realClock;
    const std::unique_ptr<TPortBackend> port = OpenPort(line->Backend, line->Sim, simClock);

    TForm1Hooks formHooks;
    formHooks.ChooseFile = hooks.ChooseFile;
    if (!port->DriverStarted())
        formHooks.MissingPortText = MissingPortText(DiagnosePort(line->Backend, Lpt1Device),
                                                    Lpt1Device, port->RefusalReason());
    formHooks.Board = line->Board;
    formHooks.Host = line->Host;
    formHooks.HostSetting = line->HostSetting;
    formHooks.HostBoard = line->HostBoard;
    // Made before the window, so that a signal is never met by the default
    // action (which would end the program with the lines as they are).
    TStopSignals stopSignals;
    TForm1 form1(*port, hooks.MakeLineTimer ? hooks.MakeLineTimer() : nullptr, formHooks);
    QObject::connect(&stopSignals, &TStopSignals::Arrived, &form1,
                     [&form1] { form1.RequestStop(true); });
    // The simulated chip's part is the one to select, unless --device names
    // another: a window started on a simulated PIC16F873 has no other chip.
    if (line->Device != nullptr)
        form1.SelectPart(*line->Device);
    if (line->WholeChip)
        form1.Form2().ProgramWholeChip->setChecked(*line->WholeChip);
    if (line->FastTiming)
        (*line->FastTiming ? form1.Form2().TimingFast : form1.Form2().TimingAsSpecified)
            ->setChecked(true);
    if (line->OpenFile)
        form1.OpenAfterStartup(*line->OpenFile);
    if (hooks.WindowCreated)
        hooks.WindowCreated(form1);
    // The program ends when the main window closes or the start-up check
    // fails, never because some other window was the last one left.
    QApplication::setQuitOnLastWindowClosed(false);
    form1.show();
    const int status = QApplication::exec();
    return WriteSimulatedChip(*port, line->SimDump, status);
}

} // namespace tolvik
