#include "app/Startup.h"

#include "app/MissingPort.h"
#include "app/StopSignals.h"
#include "app/Utolvik.h"
#include "icsp/Parts.h"
#include "sim/BackendChoice.h"
#include "timing/Clock.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

#include <cstdio>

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
    QCommandLineOption SimFault{
        QStringLiteral("sim-fault"),
        QStringLiteral("A fault of the simulated chip (repeatable): absent1, absent0, "
                       "stuck:ADDR:MASK, noise:P, slow:K, protected, mix."),
        QStringLiteral("spec")};
};

void AddOptions(QCommandLineParser& parser, const TOptions& options) {
    parser.setApplicationDescription(
        QStringLiteral("Programs the PIC16F87X and PIC16F87XA chips by ICSP over a "
                       "parallel port."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption simDevice = options.SimDevice;
    simDevice.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions(
        {options.Backend, options.SimChip, simDevice, options.SimLoad, options.SimFault});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("An Intel HEX file to open after start-up."),
                                 QStringLiteral("[FILE.hex]"));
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

    const bool simOptions = parser.isSet(options.SimChip) || parser.isSet(options.SimDevice) ||
                            parser.isSet(options.SimLoad) || parser.isSet(options.SimFault);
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
    } else {
        *error = QStringLiteral("Unknown simulated chip '%1': use %2.")
                     .arg(device, QString::fromStdString(PartNamesText(true)));
        return std::nullopt;
    }
    if (parser.isSet(options.SimLoad))
        line.Sim.PreloadHexFile = QFile::encodeName(parser.value(options.SimLoad)).toStdString();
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
    TMonotonicClock simClock;
    const std::unique_ptr<TPortBackend> port = OpenPort(line->Backend, line->Sim, simClock);

    TForm1Hooks formHooks;
    formHooks.ChooseFile = hooks.ChooseFile;
    if (!port->DriverStarted())
        formHooks.MissingPortText = MissingPortText(DiagnosePort(line->Backend, Lpt1Device),
                                                    Lpt1Device, port->RefusalReason());
    // Made before the window, so that a signal is never met by the default
    // action (which would end the program with the lines as they are).
    TStopSignals stopSignals;
    TForm1 form1(*port, hooks.MakeLineTimer ? hooks.MakeLineTimer() : nullptr, formHooks);
    QObject::connect(&stopSignals, &TStopSignals::Arrived, &form1,
                     [&form1] { form1.RequestStop(true); });
    if (line->OpenFile)
        form1.OpenAfterStartup(*line->OpenFile);
    if (hooks.WindowCreated)
        hooks.WindowCreated(form1);
    // The program ends when the main window closes or the start-up check
    // fails, never because some other window was the last one left.
    QApplication::setQuitOnLastWindowClosed(false);
    form1.show();
    return QApplication::exec();
}

} // namespace tolvik
