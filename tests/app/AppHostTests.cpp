// The window on the hosts beside the parallel port: the GPIO and FTDI hosts'
// real code, with the stand-ins of libgpiod and libftdi1 linked ahead of the
// real libraries, each wiring a simulated chip to the lines. Options offers
// the host and its boards, the window's commands go over the host chosen, a
// host that cannot open says why and leaves the window usable, and the
// choice is remembered across a restart.
#include "app/Options.h"
#include "app/Startup.h"
#include "app/Utolvik.h"
#include "hex/ChipImage.h"
#include "host/registry/Hosts.h"
#include "sim/BackendChoice.h"
#include "sim/SimulatedTarget.h"
#include "sim/ftdi/FtdiStandIn.h"
#include "sim/gpiod/GpiodStandIn.h"
#include "tests/app/WindowRig.h"
#include "tests/job/JobRig.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using namespace tolvik;
using tolvik::test::TMessageCatcher;
using tolvik::test::TVirtualLineTimer;

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QString Name(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The FTDI stand-in's adapter: an FT232R on the ft232r-lvp preset's
// published wiring (TXD to MCLR, RXD to PGD both ways, DTR to PGC, CTS to
// PGM), or the adapter given.
void SetUpFtdi(ftdi_standin::TStandInAdapter adapter = ftdi_standin::TStandInAdapter::FT232R) {
    ftdi_standin::TStandInSetup setup;
    setup.Adapter = adapter;
    QVERIFY(
        ftdi_standin::ParseStandInBoard("vpp=0,clock=4,data=1,data-in=1,hold=3", setup, nullptr));
    setup.Chip.Chip = TSimChip::PIC16F877A;
    ftdi_standin::SetUpFtdiStandIn(setup);
}

// The window with a simulated chip on the parallel port (it must see
// nothing once another host is chosen) and a PIC16F877A behind the GPIO
// stand-in's Raspberry Pi header, wired as gpio2pic's circuit draws it;
// everything on one virtual clock. The FTDI stand-in keeps its own bus
// clock.
struct THostFixture {
    explicit THostFixture(const TForm1Hooks& start = {})
        : PortChip({}, Clock), Port(PortChip), GpioChip(Gpio877A(), Clock) {
        gpiod_standin::Connect({gpiod_standin::RaspberryPiChip()},
                               *gpiod_standin::BoardNamed("gpio2pic"), GpioChip);
        TForm1Hooks hooks = start;
        hooks.ChooseFile = [this] { return ChosenFile; };
        hooks.EndProgram = [this](int status) { EndStatus = status; };
        hooks.Confirm = [](const std::string&) { return true; };
        Form = std::make_unique<TForm1>(Port, std::make_unique<TVirtualLineTimer>(Clock), hooks);
    }
    ~THostFixture() {
        Form.reset();
        gpiod_standin::Disconnect();
    }
    THostFixture(const THostFixture&) = delete;
    THostFixture& operator=(const THostFixture&) = delete;

    static TSimSettings Gpio877A() {
        TSimSettings settings;
        settings.Chip = TSimChip::PIC16F877A;
        return settings;
    }
    // Options: the host, its setting and its board, then OK.
    void Choose(const QString& host, const QString& setting = {}, const QString& board = {}) {
        Form->Options1Click();
        TForm2& o = Form->Form2();
        o.HostBox->setCurrentIndex(o.HostBox->findText(host));
        if (!o.SelectedHost().IsParallelPort())
            o.HostSetting->setText(setting);
        if (!board.isEmpty())
            o.BoardBox->setCurrentIndex(o.BoardBox->findText(board));
        o.BitBtn1->click();
    }

    TVirtualClock Clock;
    TSimulatedTarget PortChip;
    test::TWriteCounter Port;
    TSimulatedTarget GpioChip;
    std::optional<std::string> ChosenFile;
    std::optional<int> EndStatus;
    std::unique_ptr<TForm1> Form;
};

// A simulated chip's cells that a file names, against the file.
void CompareWithFile(TSimulatedTarget& chip, const TChipImage& file) {
    const TChipImage got = ParseChipImage(chip.DumpHex(), 0xFFFF, WidestParts()).Image;
    for (const auto& [address, word] : file.Words) {
        if (address == DeviceIdAddress)
            continue;
        const auto at = got.Words.find(address);
        QVERIFY2(at != got.Words.end() && at->second == word,
                 qPrintable(QString::number(address, 16)));
    }
    for (const auto& [cell, byte] : file.Eeprom) {
        const auto at = got.Eeprom.find(cell);
        QVERIFY2(at != got.Eeprom.end() && at->second == byte,
                 qPrintable(QStringLiteral("EEPROM %1").arg(cell)));
    }
}

// A board file in the user's folder.
void WriteBoard(const QTemporaryDir& config, const char* name, const char* text) {
    QDir(config.path()).mkpath(QStringLiteral("tolvik/boards"));
    std::ofstream(
        config.filePath(QStringLiteral("tolvik/boards/%1").arg(QLatin1String(name))).toStdString())
        << text;
}

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

} // namespace

class TAppHostTests final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(SettingsFolder.isValid() && ConfigFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsFolder.path());
        qputenv("XDG_CONFIG_HOME", ConfigFolder.path().toUtf8());
    }
    void init() {
        QSettings(QStringLiteral("tolvik"), QStringLiteral("tolvik")).clear();
        SetUpFtdi();
    }
    void OptionsOffersEachHostWithItsOwnBoards();
    void RunsGoOverTheHostChosenInOptions_data();
    void RunsGoOverTheHostChosenInOptions();
    void RefusedHostSaysWhyAndTheWindowStaysUsable_data();
    void RefusedHostSaysWhyAndTheWindowStaysUsable();
    void HostRememberedAcrossARestart();
    void LeavingAHostOrClosingReleasesItsLines();
    void HostThatFailsInACommandIsSaidAndOpenedAgain();
    void HostThatFailsAsItClosesIsSaid_data();
    void HostThatFailsAsItClosesIsSaid();
    void StartOptionChoosesTheHost_data();
    void StartOptionChoosesTheHost();

private:
    QTemporaryDir SettingsFolder;
    QTemporaryDir ConfigFolder;
};

// The hosts listed are the registry's; each host's board list holds its
// presets and the user's files of its own wiring, and only those; another
// host's setting takes the port's place.
void TAppHostTests::OptionsOffersEachHostWithItsOwnBoards() {
    WriteBoard(ConfigFolder, "my-lpt", "vpp /5\nvdd /4\nclock 3\ndata 2\ndata-in 10\n");
    WriteBoard(ConfigFolder, "my-gpio",
               "vpp !gpiochip0:6\nclock !gpiochip0:17\ndata gpiochip0:27\nhold !gpiochip0:5\n");
    WriteBoard(ConfigFolder, "my-ftdi", "vpp=TXD\nclock=DTR\ndata=RXD, data-in=RXD\nhold=CTS\n");
    THostFixture f;
    f.Form->Options1Click();
    TForm2& o = f.Form->Form2();

    QStringList hosts;
    for (const THostEntry* host : BuiltInHosts())
        hosts << Name(host->Name());
    QCOMPARE(Items(*o.HostBox), hosts);
    QCOMPARE(o.HostBox->currentText(), QStringLiteral("lpt"));

    for (const THostEntry* host : BuiltInHosts()) {
        const QString name = Name(host->Name());
        o.HostBox->setCurrentIndex(o.HostBox->findText(name));
        QStringList boards;
        for (const THostBoardListing& board : host->Boards())
            boards << QString::fromStdString(board.Name);
        boards << QStringLiteral("my-") + name;
        QCOMPARE(Items(*o.BoardBox), boards);
        const bool port = host->IsParallelPort();
        QCOMPARE(o.RadioButton1->isVisibleTo(&o), port);
        QCOMPARE(o.HostSetting->isVisibleTo(&o), !port);
        QCOMPARE(o.GroupBox1->title(),
                 port ? QStringLiteral("Port setting") : Name(host->SettingName()));
    }
    o.CancelButton->click();
    QCOMPARE(o.HostBox->currentText(), QStringLiteral("lpt"));
    QDir(ConfigFolder.filePath(QStringLiteral("tolvik"))).removeRecursively();
}

void TAppHostTests::RunsGoOverTheHostChosenInOptions_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("board");
    QTest::newRow("gpio") << "gpio"
                          << "gpio2pic";
    QTest::newRow("ftdi") << "ftdi"
                          << "ft232r-lvp";
}

// The window's own run, then the whole chip and Verify, over the host
// chosen: the example with its IDs and data EEPROM ends in the chip behind
// the stand-in without a violation of the chip's rules, and the parallel
// port is not written once the host is chosen.
void TAppHostTests::RunsGoOverTheHostChosenInOptions() {
    QFETCH(QString, host);
    QFETCH(QString, board);
    THostFixture f;
    TForm1& w = *f.Form;
    f.Form->Timer1Timer();
    f.Choose(host, {}, board);
    QVERIFY2(w.HostRefusal().empty(), w.HostRefusal().c_str());
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("%1 host, board %2").arg(host, board));
    const long portWrites = f.Port.Writes;

    TSimulatedTarget& chip = host == "gpio" ? f.GpioChip : *ftdi_standin::FtdiStandInChip();
    chip.ClearViolations(); // the lines' power-up, before any programming
    f.ChosenFile = TOLVIK_EEPROM877A_HEX;
    w.Open1Click();
    w.pic877a->setChecked(true);
    TMessageCatcher catcher;
    w.Program1->trigger();
    QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Completed));
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("%1 host, board %2").arg(host, board));

    w.Form2().ProgramWholeChip->setChecked(true);
    w.Form2().TimingFast->setChecked(true);
    w.Program1->trigger();
    QVERIFY(w.LastCommandReport());
    QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Done));
    w.Verify1->trigger();
    QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Done));

    for (const TSimViolation& v : chip.Violations())
        QFAIL(qPrintable(QString::fromStdString(v.Reason)));
    const TChipImage file =
        ParseChipImage(ReadFile(TOLVIK_EEPROM877A_HEX), 0xFFFF, WidestParts()).Image;
    QVERIFY(!file.Eeprom.empty());
    CompareWithFile(chip, file);
    QVERIFY(!chip.InProgrammingMode());
    QCOMPARE(f.Port.Writes, portWrites);
    QVERIFY(!f.EndStatus);
}

void TAppHostTests::RefusedHostSaysWhyAndTheWindowStaysUsable_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("missing");
    QTest::newRow("absent GPIO chip") << "gpio"
                                      << "/dev/gpiochip9"
                                      << "/dev/gpiochip9: No such file or directory";
    QTest::newRow("no FTDI adapter") << "ftdi"
                                     << ""
                                     << "No FTDI adapter found";
}

// Chosen at start, the host refuses: the start-up check says what is
// missing in the host's own words and the program goes on; each command
// says it again and drives nothing; once the host is there the same
// command runs.
void TAppHostTests::RefusedHostSaysWhyAndTheWindowStaysUsable() {
    QFETCH(QString, host);
    QFETCH(QString, setting);
    QFETCH(QString, missing);
    if (host == "ftdi")
        SetUpFtdi(ftdi_standin::TStandInAdapter::Absent);
    TForm1Hooks start;
    start.Host = FindHost(BuiltInHosts(), host.toStdString());
    start.HostSetting = setting.toStdString();
    THostFixture f(start);
    TForm1& w = *f.Form;
    w.pic877a->setChecked(true);
    TMessageCatcher catcher;
    w.Timer1Timer();
    QVERIFY(w.StartupCheckDone());
    QVERIFY(!f.EndStatus);
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY2(catcher.Texts.at(0).startsWith(QStringLiteral("No access to the %1 host:").arg(host)),
             qPrintable(catcher.Texts.at(0)));
    QVERIFY2(catcher.Texts.at(0).contains(missing), qPrintable(catcher.Texts.at(0)));
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("%1 host not open").arg(host));

    w.DeviceId1->trigger();
    QCOMPARE(catcher.Texts.size(), 2);
    QCOMPARE(catcher.Texts.at(1), catcher.Texts.at(0));
    QVERIFY(!w.LastCommandReport());
    QVERIFY(w.isEnabled() && w.DeviceId1->isEnabled() && w.Options1->isEnabled());

    if (host == "ftdi")
        SetUpFtdi();
    else
        f.Choose(host, QStringLiteral("gpiochip0"));
    w.DeviceId1->trigger();
    QVERIFY(w.HostRefusal().empty());
    QVERIFY(w.LastCommandReport());
    QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Done));
    QVERIFY2(catcher.Texts.last().contains(QStringLiteral("PIC16F877A")),
             qPrintable(catcher.Texts.last()));
}

// The host, each host's setting and board come back after a restart, and
// the window opens the host at start; a host left for another keeps its
// setting for a return to it.
void TAppHostTests::HostRememberedAcrossARestart() {
    {
        THostFixture f;
        f.Form->Timer1Timer();
        f.Choose(QStringLiteral("gpio"), QStringLiteral("pinctrl-bcm2711"),
                 QStringLiteral("gpio2pic"));
        QVERIFY2(f.Form->HostRefusal().empty(), f.Form->HostRefusal().c_str());
        f.Choose(QStringLiteral("ftdi"), QStringLiteral("0403:6001"));
        QVERIFY2(f.Form->HostRefusal().empty(), f.Form->HostRefusal().c_str());
        f.Form->Options1Click();
        TForm2& o = f.Form->Form2();
        o.HostBox->setCurrentIndex(o.HostBox->findText(QStringLiteral("gpio")));
        QCOMPARE(o.HostSetting->text(), QStringLiteral("pinctrl-bcm2711"));
        QCOMPARE(o.BoardBox->currentText(), QStringLiteral("gpio2pic"));
        o.BitBtn1->click();
        f.Form->close();
    }
    THostFixture again;
    TForm2& o = again.Form->Form2();
    QCOMPARE(o.HostBox->currentText(), QStringLiteral("gpio"));
    QCOMPARE(o.HostSetting->text(), QStringLiteral("pinctrl-bcm2711"));
    QCOMPARE(o.BoardBox->currentText(), QStringLiteral("gpio2pic"));
    QVERIFY2(again.Form->HostRefusal().empty(), again.Form->HostRefusal().c_str());
    again.Form->Timer1Timer();
    QCOMPARE(again.Form->StatusPanel0->text(), QStringLiteral("gpio host, board gpio2pic"));
    o.HostBox->setCurrentIndex(o.HostBox->findText(QStringLiteral("ftdi")));
    QCOMPARE(o.HostSetting->text(), QStringLiteral("0403:6001"));
}

// The host left, and the host in use when the window closes, let go of
// their lines; the parallel port chosen again takes its lines at rest.
void TAppHostTests::LeavingAHostOrClosingReleasesItsLines() {
    THostFixture f;
    TForm1& w = *f.Form;
    w.Timer1Timer();
    const auto held = [] { return gpiod_standin::LineState("gpiochip0", 17).Requested; };
    QVERIFY(!held());
    f.Choose(QStringLiteral("gpio"), {}, QStringLiteral("gpio2pic"));
    QVERIFY(held());
    const long portWrites = f.Port.Writes;
    f.Choose(QStringLiteral("lpt"));
    QVERIFY(!held());
    QVERIFY(f.Port.Writes > portWrites);
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Current LPT Port :1  (378H)"));
    f.Choose(QStringLiteral("gpio"));
    QVERIFY(held());
    QVERIFY(w.close());
    QCOMPARE(f.EndStatus, std::optional<int>(0));
    QVERIFY(!held());
}

// An adapter that goes away under a command (the stand-in started afresh:
// the handle the host holds no longer takes bytes) is said to have failed
// after the command's own result; the next command opens it again.
void TAppHostTests::HostThatFailsInACommandIsSaidAndOpenedAgain() {
    THostFixture f;
    TForm1& w = *f.Form;
    w.pic877a->setChecked(true);
    w.Timer1Timer();
    f.Choose(QStringLiteral("ftdi"), {}, QStringLiteral("ft232r-lvp"));
    QVERIFY2(w.HostRefusal().empty(), w.HostRefusal().c_str());
    SetUpFtdi();
    TMessageCatcher catcher;
    w.DeviceId1->trigger();
    QCOMPARE(catcher.Texts.size(), 2);
    QVERIFY2(catcher.Texts.at(1).startsWith(QStringLiteral("The ftdi host failed: ")),
             qPrintable(catcher.Texts.at(1)));
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("ftdi host not open"));

    w.DeviceId1->trigger();
    QCOMPARE(catcher.Texts.size(), 3);
    QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Done));
    QVERIFY2(catcher.Texts.last().contains(QStringLiteral("PIC16F877A")),
             qPrintable(catcher.Texts.last()));
}

// An adapter gone before the host is left (another host chosen, the window
// closed): letting go of its lines fails, and the user is told so, once.
void TAppHostTests::HostThatFailsAsItClosesIsSaid_data() {
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("another host chosen") << false;
    QTest::newRow("the window closed") << true;
}

void TAppHostTests::HostThatFailsAsItClosesIsSaid() {
    QFETCH(bool, closeWindow);
    THostFixture f;
    TForm1& w = *f.Form;
    w.Timer1Timer();
    f.Choose(QStringLiteral("ftdi"), {}, QStringLiteral("ft232r-lvp"));
    QVERIFY2(w.HostRefusal().empty(), w.HostRefusal().c_str());
    SetUpFtdi();
    TMessageCatcher catcher;
    if (closeWindow) {
        QVERIFY(w.close());
        QCOMPARE(f.EndStatus, std::optional<int>(0));
    } else {
        f.Choose(QStringLiteral("lpt"));
        QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Current LPT Port :1  (378H)"));
    }
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY2(catcher.Texts.at(0).startsWith(
                 QStringLiteral("The ftdi host failed as it let go of its lines: ")),
             qPrintable(catcher.Texts.at(0)));
}

void TAppHostTests::StartOptionChoosesTheHost_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host"); // empty: the one remembered; "refused": an error
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("board");
    QTest::newRow("none") << QStringList{} << ""
                          << ""
                          << "";
    QTest::newRow("gpio with its chip") << QStringList{"--host", "gpio:gpiochip0"} << "gpio"
                                        << "gpiochip0"
                                        << "";
    QTest::newRow("a preset implies its host") << QStringList{"--board", "ft232r-lvp"} << "ftdi"
                                               << ""
                                               << "ft232r-lvp";
    QTest::newRow("another host's file")
        << QStringList{"--host", "ftdi", "--board", "/x/mine"} << "ftdi"
        << ""
        << "/x/mine";
    QTest::newRow("a port's board") << QStringList{"--board", "tait-7407-pnp"} << "lpt"
                                    << ""
                                    << "";
    QTest::newRow("the simulated chip is on the port") << QStringList{"--backend", "sim"} << "lpt"
                                                       << ""
                                                       << "";
    QTest::newRow("preset of another host")
        << QStringList{"--host", "lpt", "--board", "gpio2pic"} << "refused"
        << ""
        << "";
    QTest::newRow("port with an argument") << QStringList{"--host", "lpt:2"} << "refused"
                                           << ""
                                           << "";
    QTest::newRow("backend on another host")
        << QStringList{"--host", "gpio", "--backend", "sim"} << "refused"
        << ""
        << "";
    QTest::newRow("unknown host") << QStringList{"--host", "usb"} << "refused"
                                  << ""
                                  << "";
}

void TAppHostTests::StartOptionChoosesTheHost() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(QString, setting);
    QFETCH(QString, board);
    QString error;
    const auto line = ParseCommandLine(QStringList{QStringLiteral("tolvik")} + arguments, &error);
    if (host == "refused") {
        QVERIFY(!line);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(line, qPrintable(error));
    QCOMPARE(line->Host ? Name(line->Host->Name()) : QString(), host);
    QCOMPARE(QString::fromStdString(line->HostSetting), setting);
    QCOMPARE(QString::fromStdString(line->HostBoard.value_or("")), board);
}

QTEST_MAIN(TAppHostTests)
#include "AppHostTests.moc"
