// The desktop program's windows over the simulated chip and a virtual clock:
// start-up, the commands' enabling and port use, Options, About, Open, a
// whole run, the missing-driver start and closing.
#include "app/ChipView.h"
#include "app/CommandLog.h"
#include "app/MissingPort.h"
#include "app/Options.h"
#include "app/SpeedButton.h"
#include "app/Startup.h"
#include "app/StopSignals.h"
#include "app/Unit4.h"
#include "app/Utolvik.h"
#include "app/help.h"
#include "tests/app/WindowRig.h"
#include "hex/ChipImage.h"
#include "hex/HexProgrammer.h"
#include "host/Boards.h"
#include "job/WholeChipJob.h"
#include "record/Trace.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tolvik;
using tolvik::test::TMessageCatcher;
using tolvik::test::TVirtualLineTimer;

namespace {

// One recorded port write, stamped with the clock's time just before it reaches the simulated
// chip.
struct TWrite {
    std::uint16_t Address;
    std::uint8_t Value;
    std::int64_t TimeNs;
    // TimeNs takes no part in the comparison, so an expected list can be written with 0 in its
    // time field and still equal writes made at other times. A test that cares about timing has to
    // subtract the TimeNs values itself, as the check on the 2 ms reset wait does.
    bool operator==(const TWrite& o) const { return Address == o.Address && Value == o.Value; }
};

// Passes every access to the simulated chip and keeps the writes.
class TRecordingPort final : public TPortBackend {
public:
    // Keeps references to the chip and the clock and owns neither, so both must outlive this port.
    // TFixture meets that by declaring Clock, then Sim, then Port.
    TRecordingPort(TPortBackend& inner, TClock& clock) : Inner(inner), Clock(clock) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        // The write is stored before it is passed on, so its stamp is the moment the caller issued
        // it and the order in Writes is the order on the wire.
        Writes.push_back({address, value, Clock.NowNanoseconds()});
        Inner.Out(address, value);
    }
    std::uint8_t In(std::uint16_t address) override { return Inner.In(address); }
    bool DriverStarted() const override { return Inner.DriverStarted(); }
    std::string RefusalReason() const override { return Inner.RefusalReason(); }
    std::string Name() const override { return Inner.Name(); }

    std::vector<TWrite> Writes;

private:
    TPortBackend& Inner;
    TClock& Clock;
};

// The window on the simulated PIC16F877, everything on one virtual clock.
struct TFixture {
    explicit TFixture(TSimSettings settings = {}, bool openDialog = false)
        : Sim(settings, Clock), Tracing(Sim, Trace), Port(Tracing, Clock) {
        auto timer = std::make_unique<TVirtualLineTimer>(Clock, &Trace);
        Timer = timer.get();
        TForm1Hooks hooks;
        if (!openDialog)
            hooks.ChooseFile = [this] { return ChosenFile; };
        hooks.ChooseSaveFile = [this] { return SaveFile; };
        hooks.SaveProtected = [this](const std::string& reason) {
            ProtectedReason = reason;
            return SaveProtected;
        };
        hooks.EndProgram = [this](int status) { EndStatus = status; };
        hooks.Confirm = [this](const std::string& question) {
            Questions.push_back(question);
            return Answer;
        };
        Timer->OnCalibrate = [this] { NoticeShownWhileCalibrating = Form->Form4().isVisible(); };
        Form = std::make_unique<TForm1>(Port, std::move(timer), hooks);
    }
    // The start-up check, as Timer1 runs it.
    void Start() { Form->Timer1Timer(); }
    std::vector<TWrite> WritesSince(std::size_t from) const {
        return {Port.Writes.begin() + static_cast<std::ptrdiff_t>(from), Port.Writes.end()};
    }

    // The lines as a trace, the format of the golden traces, from the
    // window's creation; TakeTrace starts it afresh.
    std::string TakeTrace() {
        std::string text = Trace.str();
        Trace.str({});
        return text;
    }

    TVirtualClock Clock;
    TSimulatedTarget Sim;
    std::ostringstream Trace;
    TTracingPort Tracing;
    TRecordingPort Port;
    TVirtualLineTimer* Timer = nullptr;
    std::optional<std::string> ChosenFile;
    std::optional<std::string> SaveFile;
    bool SaveProtected = false;      // the answer to Read chip's question on a protected chip
    std::string ProtectedReason;     // the question's reason, once asked
    std::optional<int> EndStatus;
    std::vector<std::string> Questions; // every yes-or-no question asked
    bool Answer = true;                 // and the answer given
    bool NoticeShownWhileCalibrating = false;
    std::unique_ptr<TForm1> Form;
};

// An image of 8 + 1 program words, the configuration word and an
// extended-address record (counted as one word by the load).
const char* const SmallHex = ":020000040000FA\n"
                             ":1000000083160313FF308600831203138601860ACA\n"
                             ":02001000FE2FC1\n"
                             ":02400E00723FFF\n"
                             ":00000001FF\n";

std::string WriteFile(const QTemporaryDir& dir, const char* name, const char* text) {
    // Binary mode keeps the line ends exactly as given on every platform. The stream is a
    // temporary, so the file is flushed and closed before the path is returned and can be opened
    // at once.
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// n program words from address 0, in records of up to eight words, then the
// end record: every word is written and verified, none is held back.
std::string WordsHex(int n) {
    // Word a gets the value 0x2800 + a % 256, so it is never the erased value 0x3FFF. For n = 10
    // the second record starts at w = 8 with count 2 and byte address 0x0010. Its bytes 04, 00,
    // 10, 00, 08, 28, 09, 28 add up to 117, which gives the checksum 139 and the record
    // :04001000082809288B.
    std::string text;
    for (int w = 0; w < n; w += 8) {
        const int count = std::min(8, n - w);
        // Intel HEX counts bytes and a program word takes two, so word 8 is at byte address
        // 0x0010. The four-digit field limits this to addresses below 0x10000; the largest call
        // here, 10000 words, ends with a record at 0x4E10.
        const int address = w * 2;
        int sum = count * 2 + address / 256 + address % 256;
        char field[16];
        std::snprintf(field, sizeof field, ":%02X%04X00", count * 2, address);
        text += field;
        for (int i = 0; i < count; ++i) {
            // The low byte comes first in the file. Word 9 is written as 0928 and stands for
            // 0x2809.
            const int low = (w + i) % 256;
            std::snprintf(field, sizeof field, "%02X%02X", low, 0x28);
            text += field;
            sum += low + 0x28;
        }
        // The checksum makes the sum of all bytes in the record a multiple of 256. The outer
        // remainder turns 256 into 0 when the sum is already such a multiple, where two hex digits
        // could not hold the result.
        std::snprintf(field, sizeof field, "%02X\n", (256 - sum % 256) % 256);
        text += field;
    }
    return text + ":00000001FF\n";
}

// Every region of the chip: 12 program words, two IDs, three data EEPROM
// bytes and a configuration word that protects nothing on either chip.
std::string WholeChipHex() {
    // Words are keyed by the chip's word addresses, so the IDs sit at 0x2000 and 0x2001 and the
    // configuration word at 0x2007. Data EEPROM has its own map with gaps: bytes 0, 1 and 0x80.
    // The counts 12, 2 and 3 reappear in the messages that the whole-chip tests expect.
    TChipImage image;
    for (std::uint16_t a = 0; a < 12; ++a)
        image.Words[a] = static_cast<std::uint16_t>(0x2800 + a);
    image.Words[0x2000] = 0x0001;
    image.Words[0x2001] = 0x0002;
    image.Words[0x2007] = 0x3F72;
    image.Eeprom = {{0, 0x11}, {1, 0x22}, {0x80, 0x33}};
    return FormatChipImage(image, false);
}

// The cells of a HEX text, as the chip view and the commands key them.
TWordImage CellsOf(const std::string& text) {
    return TChipJob::FileCells(ParseChipImage(text, 0xFF, WidestParts()).Image);
}

// Accepts the data register at base and the control register at base + 2, for example 0x378 and
// 0x37A. An empty list gives false, so a command that wrote nothing cannot pass as having used the
// right port.
bool AllOnPort(const std::vector<TWrite>& writes, std::uint16_t base) {
    for (const TWrite& w : writes)
        if (w.Address != base && w.Address != base + 2)
            return false;
    return !writes.empty();
}

class TAppTests final : public QObject {
    Q_OBJECT

private slots:
    // The remembered settings live in a folder of the tests' own, empty
    // before each test.
    void initTestCase() {
        QVERIFY(SettingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsFolder.path());
    }
    void init() { QSettings(QStringLiteral("tolvik"), QStringLiteral("tolvik")).clear(); }
    void ScreenTextShowsEveryLineBreakAsOne_data();
    void ScreenTextShowsEveryLineBreakAsOne();
    void StartUpStateAndCheck();
    void LineCommandsWaitForTheStartUpCheck();
    void OptionsFlows_data();
    void OptionsFlows();
    void OptionsBlocksTheMainWindow();
    void OptionsChooseTheBoard();
    void AboutFromMenuAndButton_data();
    void AboutFromMenuAndButton();
    void OpenEnablesBothPlacesOfTheRunCommand();
    void OpenDialogOffersHexFilesFirst();
    void WholeRunOnTheSimulatedChip();
    void EveryPartOfferedAndA4KPartProgrammed();
    void MissingDriverEndsTheProgram();
    void ClosingReleasesTheLines();
    void RunAnswersEventsAtEveryWordWithCommandsShownDisabled();
    void StopRequestDuringARunEndsItThenCloses_data();
    void StopRequestDuringARunEndsItThenCloses();
    void SignalWhileIdleCloses_data();
    void SignalWhileIdleCloses();
    void FailedOpenShowsNothingLoaded_data();
    void FailedOpenShowsNothingLoaded();
    void MissingPortAdviceNamesTheFaultAndTheRemedy_data();
    void MissingPortAdviceNamesTheFaultAndTheRemedy();
    void SmallWindowsStayAboveTheMainWindow();
    void CommandLine_data();
    void CommandLine();
    void FileOnTheCommandLineOpensAfterStartUp();
    void ToolButtonPicturesAtTheirOwnSize();
    void ReadKeepsTheFileUnlessTheReadSucceeds_data();
    void ReadKeepsTheFileUnlessTheReadSucceeds();
    void WindowAndCommandLineAgree_data();
    void WindowAndCommandLineAgree();
    void ChipCommands_data();
    void ChipCommands();
    void WholeChipRun_data();
    void WholeChipRun();
    void SpecifiedRunNamesWhatItLeftOut();
    void GaugeAndClockMoveWhileTheRunStepsTheCounterFar_data();
    void GaugeAndClockMoveWhileTheRunStepsTheCounterFar();
    void StopDuringTheFarMoveEndsItThere_data();
    void StopDuringTheFarMoveEndsItThere();
    void StopEndsACommandAtACellBoundary_data();
    void StopEndsACommandAtACellBoundary();
    void ChipViewMarksTheCellsVerifyFoundDifferent();
    void DroppedFileOpensAsOpenDoes();
    void SimulatedChipDumpedWhenTheWindowCloses();
    void BoardGivenAtStartWiresTheSimulatedChip();
    void SpecifiedRunIsTheDeviceIdReadThenTheExactRun();
    void OptionsRememberedAcrossARestartAndCancelled_data();
    void OptionsRememberedAcrossARestartAndCancelled();
    void RecentFilesAndTheLastFolder();
    void FileChangedOnDiskIsReloadedBeforeProgramAndVerify_data();
    void FileChangedOnDiskIsReloadedBeforeProgramAndVerify();
    void OtherPartListReadsAndDropsDownAndTheChipViewFollows();
    void EraseAsksAndEraseAndResetSayWhatTheyDid_data();
    void EraseAsksAndEraseAndResetSayWhatTheyDid();
    void ResultMessageStopsTheClockAndGreysStop_data();
    void ResultMessageStopsTheClockAndGreysStop();
    void MenusOpenDuringARunAndEscClosesThem();
    void CommandLogKeepsEveryCommandAndSavesAsText();
    void ChipViewAfterARunAndAfterAStoppedRead();
    void RunErrorsSayWhereAndWhatTheChipHolds_data();
    void RunErrorsSayWhereAndWhatTheChipHolds();
    void SpecifiedRunRefusesAWrongOrAbsentChipBeforeTheErase_data();
    void SpecifiedRunRefusesAWrongOrAbsentChipBeforeTheErase();
    void FastCommandsTakeTheBoardsBitDelay_data();
    void FastCommandsTakeTheBoardsBitDelay();

private:
    QTemporaryDir SettingsFolder;
};

// The rows cover the pairs LF CR and CR LF, each of which must give one line break, and two lone
// CRs, which must give two. A plain replacement of each character would double the pairs.
void TAppTests::ScreenTextShowsEveryLineBreakAsOne_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("LF CR") << QByteArray("ERROR  ! \n\rThis file")
                           << QStringLiteral("ERROR  ! \nThis file");
    QTest::newRow("CR alone, twice") << QByteArray("a \r\rb") << QStringLiteral("a \n\nb");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
    // The bytes are UTF-8, three to a letter: E0 B8 95 is U+0E15. The row shows that the
    // line-break handling leaves multi-byte text whole.
    QTest::newRow("Thai kept") << QByteArray(
                                      "\xe0\xb8\x95\xe0\xb8\xa3\xe0\xb8\xa7\xe0\xb8\x88\n\r1")
                               << QStringLiteral("\u0e15\u0e23\u0e27\u0e08\n1");
}

void TAppTests::ScreenTextShowsEveryLineBreakAsOne() {
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(ScreenText(text.toStdString()), shown);
}

void TAppTests::StartUpStateAndCheck() {
    TFixture f;
    TForm1& w = *f.Form;
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK  V3"));
    QVERIFY(w.pic877->isChecked());
    QVERIFY(!w.pic877a->isChecked());
    QCOMPARE(&w.SelectedPart(), &PartNamed("PIC16F877"));
    QVERIFY(w.Edit1->text().isEmpty());
    QVERIFY(w.Edit1->isReadOnly());
    QCOMPARE(w.Gau1->value(), 0);
    QVERIFY(w.StatusPanel0->text().isEmpty());
    QVERIFY(w.StatusPanel1->text().isEmpty());
    QVERIFY(!w.Program1->isEnabled());
    QVERIFY(!w.SpeedButton2->isEnabled());
    for (QAction* a : {w.Open1, w.Exit1, w.Erase1, w.Reset1, w.Options1, w.About2})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (QToolButton* b :
         {w.SpeedButton1, w.SpeedButton3, w.SpeedButton4, w.SpeedButton5, w.SpeedButton6})
        QVERIFY2(b->isEnabled(), qPrintable(b->toolTip()));
    QCOMPARE(w.Form2().SelectedPort(), 1);
    QVERIFY(!w.Form2().isVisible() && !w.Form3().isVisible() && !w.Form4().isVisible());

    // FormCreate: LPT1, and ExitProgramMode on 0x378 without pauses (the
    // timer is not enabled yet).
    QCOMPARE(w.State().LptNumber, 1);
    QCOMPARE(w.State().LptBase, std::uint16_t{0x378});
    QVERIFY(w.Programmer().ModeVdd());
    QVERIFY(!w.Programmer().ModeVpp());
    const std::vector<TWrite> expected{{0x378, 0x08, 0}, {0x378, 0x00, 0}, {0x378, 0x02, 0}};
    QVERIFY(f.Port.Writes == expected);
    QCOMPARE(f.Port.Writes.back().TimeNs, f.Port.Writes.front().TimeNs);

    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 500);
    QSignalSpy finished(&w, &TForm1::StartupCheckFinished);
    f.Start();
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Driver successfully started !"));
    QVERIFY(w.StatusPanel1->text().isEmpty());
    QCOMPARE(f.Timer->Calibrations, std::vector<std::uint32_t>{3000});
    QVERIFY(f.Timer->EnabledWhenCalibrating);
    QVERIFY(f.NoticeShownWhileCalibrating);
    QVERIFY(!w.Form4().isVisible());
    QVERIFY(w.isEnabled()); // the notice is not modal
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.EndStatus);
}

void TAppTests::LineCommandsWaitForTheStartUpCheck() {
    TFixture f;
    // Taken after the fixture is built, so the three writes of the window's creation are not
    // counted as the commands' writes.
    const std::size_t before = f.Port.Writes.size();
    f.Form->SpeedButton5Click(); // Reset
    f.Form->SpeedButton3Click(); // Erase
    QCOMPARE(f.Port.Writes.size(), before);
    f.Start();
    // Then both run, in order, on the calibrated timer: Reset's writes and
    // its 2 ms waits come first, the erase ends with the data line released.
    const std::vector<TWrite> writes = f.WritesSince(before);
    // Guards the iterator arithmetic and the indexing below, which need at least three writes.
    QVERIFY(writes.size() > 3);
    const std::vector<TWrite> reset{{0x378, 0x00, 0}, {0x37A, 0x00, 0}, {0x378, 0x02, 0}};
    QVERIFY(std::vector<TWrite>(writes.begin(), writes.begin() + 3) == reset);
    // 2'000'000 ns are 2 ms. The wait shows up in the stamps only because the start-up check
    // enabled the timer before the held commands ran.
    QVERIFY(writes[1].TimeNs - writes[0].TimeNs >= 2'000'000);
    QVERIFY((writes.back() == TWrite{0x37A, 0x00, 0}));
    QVERIFY(f.Sim.Violations().empty());
}

// The status column is the text right after Options closes and runBase is the port the next run
// must use. The third row separates the two: leaving by the close box does not announce the
// choice, yet the run still goes to 0x278.
void TAppTests::OptionsFlows_data() {
    QTest::addColumn<bool>("chooseLpt2");
    QTest::addColumn<bool>("leaveByOk");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("runBase");
    QTest::newRow("LPT 1, OK") << false << true << "Current LPT Port :1  (378H)" << 0x378;
    QTest::newRow("LPT 2, OK") << true << true << "Current LPT Port :2  (278H)" << 0x278;
    QTest::newRow("LPT 2, close box") << true << false << "Driver successfully started !" << 0x278;
}

void TAppTests::OptionsFlows() {
    QFETCH(bool, chooseLpt2);
    QFETCH(bool, leaveByOk);
    QFETCH(QString, status);
    QFETCH(int, runBase);
    TSimSettings onLpt2;
    // The chip is wired to LPT 2. In the LPT 1 row the run therefore talks to a port with nothing
    // on it, which is enough here because the test looks at the addresses used and not at the
    // result of the run.
    onLpt2.Base = 0x278;
    TFixture f(onLpt2);
    TForm1& w = *f.Form;
    f.Start();
    QTemporaryDir dir;
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    w.Open1Click();

    w.Options1Click();
    TForm2& options = w.Form2();
    QVERIFY(options.isVisible());
    QVERIFY(!w.isEnabled());
    if (chooseLpt2)
        options.RadioButton2->click();
    QCOMPARE(options.RadioButton1->isChecked(), !chooseLpt2);
    if (leaveByOk)
        options.BitBtn1->click();
    else
        options.close();
    QVERIFY(!options.isVisible());
    QVERIFY(w.isEnabled());
    QCOMPARE(w.StatusPanel0->text(), status);
    // The base address is still the old one even after OK on LPT 2. Options only records the
    // choice; the next run moves it into the state.
    QCOMPARE(w.State().LptBase, std::uint16_t{0x378});

    // Erase keeps to the port in force until a run applies the choice.
    std::size_t mark = f.Port.Writes.size();
    w.SpeedButton3Click();
    QVERIFY(AllOnPort(f.WritesSince(mark), 0x378));

    mark = f.Port.Writes.size();
    // Must be in place before the run, because the run ends by showing a message whether it
    // succeeds or not.
    TMessageCatcher catcher;
    // Mind the names: the handler SpeedButton1Click is the run, while clicking the button
    // SpeedButton1 opens a file. The button for the run is SpeedButton2.
    w.SpeedButton1Click();
    QVERIFY(AllOnPort(f.WritesSince(mark), static_cast<std::uint16_t>(runBase)));
    QCOMPARE(w.StatusPanel0->text(), runBase == 0x278
                                         ? QStringLiteral("Current LPT Port :2  (278H)")
                                         : QStringLiteral("Current LPT Port :1  (378H)"));
    mark = f.Port.Writes.size();
    w.SpeedButton5Click(); // Reset now follows the run's port
    QVERIFY(AllOnPort(f.WritesSince(mark), static_cast<std::uint16_t>(runBase)));

    // The selection outlives hiding.
    w.Options1Click();
    // Options was left once by OK or the close box and the run has used the choice since;
    // reopening the window must still show the same radio button.
    QCOMPARE(options.RadioButton2->isChecked(), chooseLpt2);
    options.close();
}

// A chip wired by a Tait board answers once Options names that board; the
// run and Reset then drive its pins (PNP switches: Vdd on with pin 4 low,
// Vpp off with pin 5 high).
void TAppTests::OptionsChooseTheBoard() {
    // The chip is wired by the Tait preset while the window starts on its own default board, so
    // the same file fails to arrive at first and arrives after the board is changed in Options.
    TSimSettings taitWired;
    taitWired.Wiring = FindBoardPreset("tait-7407-pnp")->Wiring;
    TFixture f(taitWired);
    TForm1& w = *f.Form;
    f.Start();
    QTemporaryDir dir;
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    w.Open1Click();
    TForm2& options = w.Form2();
    QCOMPARE(options.BoardBox->currentText(), QStringLiteral("tolvik"));
    QVERIFY(options.BoardBox->count() >= static_cast<int>(BoardPresets().size()));
    {
        TMessageCatcher catcher;
        w.SpeedButton1Click(); // through our board: no answer
        // 0x1683 is the file's first word, so any other value shows that it was not programmed.
        // The enclosing block ends this catcher's life, and the one created later starts with an
        // empty list of texts.
        QVERIFY(f.Sim.ProgramWord(0x0000) != 0x1683);
    }

    w.Options1Click();
    options.BoardBox->setCurrentIndex(options.BoardBox->findText(QStringLiteral("tait-7407-pnp")));
    options.BitBtn1->click();
    // At once, not at the next command: Vpp off (pin 5 high), the target
    // powered (pin 4 low), clock low, on the chosen board.
    QCOMPARE(f.Port.Writes.back().Address, std::uint16_t{0x378});
    // The mask 0x0E keeps bits 1 to 3 of the data register, which are pins 3, 4 and 5 of the port
    // connector. The result 0x08 means pin 5 high with pins 3 and 4 low; bit 0, the data line on
    // pin 2, is left open.
    QCOMPARE(f.Port.Writes.back().Value & 0x0E, 0x08);
    const std::size_t afterOk = f.Port.Writes.size();
    w.Options1Click();
    options.BitBtn1->click(); // the same board again writes nothing
    QCOMPARE(f.Port.Writes.size(), afterOk);
    // The attempt through the wrong board drove the chip's pins with levels meant for other
    // wiring. Its violations are dropped so that the check further down judges the run on the
    // right board alone.
    f.Sim.ClearViolations();
    TMessageCatcher catcher;
    w.SpeedButton1Click();
    QCOMPARE(catcher.Texts, QStringList{QStringLiteral("Down load data 11 words complete")});
    QCOMPARE(f.Sim.ProgramWord(0x0000), std::uint16_t{0x1683});
    QCOMPARE(f.Sim.ConfigurationWord(), std::uint16_t{0x3F72});
    QVERIFY(f.Sim.Violations().empty());
    w.SpeedButton5Click();
    // 0x09 sets bit 3 and bit 0: pin 5 high keeps Vpp off, and bit 2 clear keeps pin 4 low and the
    // target powered. On the default board the same command ends with 0x02 instead.
    QVERIFY((f.Port.Writes.back() == TWrite{0x378, 0x09, 0}));
    QVERIFY(!f.Sim.InProgrammingMode());
}

void TAppTests::OptionsBlocksTheMainWindow() {
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With the window enabled, Ctrl+E erases ...
    std::size_t mark = f.Port.Writes.size();
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(f.Port.Writes.size() > mark);

    w.Options1Click();
    // ... while Options is open no shortcut reaches it and its close box is refused.
    mark = f.Port.Writes.size();
    for (Qt::Key key : {Qt::Key_O, Qt::Key_P, Qt::Key_E, Qt::Key_S})
        QTest::keyClick(&w, key, Qt::ControlModifier);
    QVERIFY(!w.close());
    QCOMPARE(f.Port.Writes.size(), mark);
    QVERIFY(w.isVisible());

    // Esc is Cancel: closed, nothing written; Enter is OK.
    TForm2& options = w.Form2();
    QTest::keyClick(&options, Qt::Key_Escape);
    QVERIFY(!options.isVisible());
    QVERIFY(w.isEnabled());
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Driver successfully started !"));
    w.Options1Click();
    QTest::keyClick(&options, Qt::Key_Return);
    QVERIFY(!options.isVisible());
    QVERIFY(w.isEnabled());
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Current LPT Port :1  (378H)"));
}

// Two ways in times two ways out: four rows, so the main window is checked to be given back on
// every path.
void TAppTests::AboutFromMenuAndButton_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("leaveByOk");
    QTest::newRow("menu, OK") << true << true;
    QTest::newRow("menu, close box") << true << false;
    QTest::newRow("button, OK") << false << true;
    QTest::newRow("button, close box") << false << false;
}

// Records the addresses the About window asks the desktop to open.
class TUrlCatcher final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> Opened;

public slots:
    // Qt calls this slot by its name, given as a string to setUrlHandler, so it must remain a slot
    // named Open that takes a QUrl. A rename would compile and fail only when the test runs.
    void Open(const QUrl& url) { Opened << url; }
};

void TAppTests::AboutFromMenuAndButton() {
    QFETCH(bool, fromMenu);
    QFETCH(bool, leaveByOk);
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    if (fromMenu)
        w.About2->trigger();
    else
        w.SpeedButton6->click();
    TForm3& about = w.Form3();
    QVERIFY(about.isVisible());
    QVERIFY(!w.isEnabled());
    QCOMPARE(about.windowTitle(), QStringLiteral("About TOLVIK"));
    QCOMPARE(about.Label1->text(), QStringLiteral("TOLVIK  for   Windows  V2"));

    TUrlCatcher urls;
    // The handler is registered for the whole process and points at a local object, so it is
    // removed right after the click and before the first check that could leave the function
    // early. It also keeps the test from starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "Open");
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(urls.Opened.size(), 1);
    QCOMPARE(urls.Opened.front().host(), about.Label4->text());
    QVERIFY(about.isVisible());
    QVERIFY(!w.isEnabled());

    if (leaveByOk)
        about.BitBtn1->click();
    else
        about.close();
    QVERIFY(!about.isVisible());
    QVERIFY(w.isEnabled());
}

// Follows the run command through four Opens: cancelled with nothing loaded, a good file,
// cancelled with a file loaded, and a file that does not exist. After each one the menu item and
// the button must agree.
void TAppTests::OpenEnablesBothPlacesOfTheRunCommand() {
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    w.Open1Click(); // cancelled: nothing changes
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK  V3"));
    QVERIFY(!w.Program1->isEnabled() && !w.SpeedButton2->isEnabled());

    QTemporaryDir dir;
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    // This is the button that opens a file, clicked here to cover the tool bar as well as the
    // menu; it is unrelated to the handler SpeedButton1Click.
    w.SpeedButton1->click();
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK - ") + QString::fromStdString(*f.ChosenFile));
    // The 11 is made up of 8 + 1 program words, the configuration word and the extended-address
    // record. The two leading spaces are part of the displayed text.
    QCOMPARE(w.Edit1->text(), QStringLiteral("  11"));
    QVERIFY(w.Program1->isEnabled());
    QVERIFY(w.SpeedButton2->isEnabled());
    f.ChosenFile.reset(); // cancelling a later Open keeps them enabled
    w.Open1Click();
    QVERIFY(w.Program1->isEnabled() && w.SpeedButton2->isEnabled());

    // A file that cannot be read is reported with the system's text; both
    // places of the run command keep in step.
    f.ChosenFile = dir.filePath(QStringLiteral("missing.hex")).toStdString();
    TMessageCatcher catcher;
    w.Open1->trigger();
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY(catcher.OkOnly);
    // Only agreement between the two places is checked here. That both end up disabled is the
    // subject of FailedOpenShowsNothingLoaded.
    QCOMPARE(w.Program1->isEnabled(), w.SpeedButton2->isEnabled());
}

void TAppTests::OpenDialogOffersHexFilesFirst() {
    // The second argument leaves the file hook empty, so the real dialog opens.
    TFixture f({}, true);
    f.Start();
    QStringList filters;
    QString selected;
    QString patterns; // what the file list shows
    QTimer poll;
    poll.setInterval(5);
    // Open1Click does not return until the dialog is closed, so the inspection runs from a timer
    // inside the dialog's own event loop. It notes what it needs and then rejects the dialog,
    // which lets the call below return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            // fileTypeCombo is the object name inside Qt's own widget dialog, so this lookup needs
            // that dialog; a native one of the platform has no such child.
            const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types != nullptr);
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
            selected = types->currentText();
            // The patterns are read from the file model and not from the combo box, since the
            // model's filters are what decides which files the list shows.
            patterns = dialog->findChild<QFileSystemModel*>()->nameFilters().join(u' ');
            dialog->reject();
        }
    });
    poll.start();
    f.Form->Open1Click();
    QCOMPARE(filters,
             (QStringList{QStringLiteral("Intel hex  file"), QStringLiteral("All  files")}));
    // value(0) gives an empty string for an empty list, so a dialog without filters fails the
    // comparison without an index error.
    QCOMPARE(selected, filters.value(0));
    QCOMPARE(patterns, QStringLiteral("*.hex")); // the list shows HEX files
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("TOLVIK  V3"));
}

void TAppTests::WholeRunOnTheSimulatedChip() {
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    QTemporaryDir dir;
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    w.Open1Click();

    // A command that arrives during the run's pass over pending events (a
    // timer here; user input is held back anyway) must not start inside it.
    bool reentered = false;
    // No event loop runs between here and the run, so the zero timer fires at the first moment the
    // run lets events through. Both commands are then called directly, past any disabled button,
    // and must leave the port untouched.
    QTimer::singleShot(0, &w, [&] {
        reentered = true;
        const std::size_t mark = f.Port.Writes.size();
        w.SpeedButton3Click();
        w.SpeedButton1Click();
        QCOMPARE(f.Port.Writes.size(), mark);
    });
    TMessageCatcher catcher;
    w.Program1->trigger();
    // Without this the test would also pass if the timer had never fired and the inner comparison
    // had never been made.
    QVERIFY(reentered);
    QCOMPARE(catcher.Texts, QStringList{QStringLiteral("Down load data 11 words complete")});
    QVERIFY(catcher.OkOnly);
    QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Completed));
    QCOMPARE(w.Gau1->value(), 100);
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("Current LPT Port :1  (378H)"));
    // The file stores the low byte first: 8316 at address 0 is the word 0x1683, and FE2F at byte
    // address 0x0010 is 0x2FFE at word 8. The configuration word follows the same rule: 723F at
    // byte address 0x400E is 0x3F72 at word 0x2007.
    QCOMPARE(f.Sim.ProgramWord(0x0000), std::uint16_t{0x1683});
    QCOMPARE(f.Sim.ProgramWord(0x0008), std::uint16_t{0x2FFE});
    QCOMPARE(f.Sim.ConfigurationWord(), std::uint16_t{0x3F72});
    QVERIFY(f.Sim.Violations().empty());
    QVERIFY(!f.Sim.InProgrammingMode());
}

// The two radio buttons keep their parts; "Other" and its list offer the
// rest. A 4K part takes a file up to its last word and refuses, before the
// erase, a file with a word it does not have.
void TAppTests::EveryPartOfferedAndA4KPartProgrammed() {
    TSimSettings settings;
    settings.Chip = TSimChip::PIC16F873A;
    TFixture f(settings);
    TForm1& w = *f.Form;
    f.Start();
    // Collects the parts by address: two from the radio buttons, the rest from the list. A set
    // drops duplicates, so its size equals the size of the parts table only if every part is
    // offered somewhere.
    std::set<const TPart*> offered{&PartNamed("PIC16F877"), &PartNamed("PIC16F877A")};
    for (int i = 0; i < w.OtherPart->List->count(); ++i)
        offered.insert(&PartNamed(w.OtherPart->List->itemData(i).toString().toStdString()));
    QCOMPARE(offered.size(), Parts().size());
    QVERIFY(w.OtherPart->Select(PartNamed("PIC16F873A")));
    QVERIFY(!w.pic877->isChecked() && !w.pic877a->isChecked());
    QCOMPARE(&w.SelectedPart(), &PartNamed("PIC16F873A"));

    QTemporaryDir dir;
    // Byte address 0x1FFE is word 0x0FFF, the last one of a 4K chip, and the bytes 5A34 give
    // 0x345A there. The file therefore touches both ends of the program memory.
    f.ChosenFile = WriteFile(dir, "last-word.hex",
                             ":020000000528D1\n:021FFE005A3453\n:02400E00723FFF\n:00000001FF\n");
    w.Open1Click();
    {
        TMessageCatcher catcher;
        w.Program1->trigger();
        QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Completed));
    }
    QCOMPARE(f.Sim.ProgramWord(0x0000), std::uint16_t{0x2805});
    QCOMPARE(f.Sim.ProgramWord(0x0FFF), std::uint16_t{0x345A});
    QCOMPARE(f.Sim.ConfigurationWord(), std::uint16_t{0x3F72});
    QCOMPARE(f.Sim.Violations().size(), std::size_t{0});

    // Byte address 0x2000 is word 0x1000, the first one past 4K. The word for address 0 is 0x2804
    // here, different from the 0x2805 already in the chip, so the check after the run would notice
    // a write as well as an erase.
    f.ChosenFile = WriteFile(dir, "beyond.hex", ":020000000428D2\n:022000005A3450\n:00000001FF\n");
    w.Open1Click();
    TMessageCatcher catcher;
    w.Program1->trigger();
    QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::BeyondPart));
    QVERIFY2(catcher.Texts.join('|').contains(QStringLiteral("beyond the PIC16F873A")),
             qPrintable(catcher.Texts.join('|')));
    QCOMPARE(f.Sim.ProgramWord(0x0000), std::uint16_t{0x2805}); // not erased

    // Selecting a radio button must take over again from the part chosen in the list.
    w.pic877a->setChecked(true);
    QCOMPARE(&w.SelectedPart(), &PartNamed("PIC16F877A"));
}

void TAppTests::MissingDriverEndsTheProgram() {
    bool calibrated = false;
    TAppHooks hooks;
    hooks.MakeLineTimer = [&] {
        // A timer that lets no time pass and only notes whether it was calibrated. The flag is a
        // reference to the test's variable because the application owns the timer, which may be
        // gone by the time the result is checked.
        struct TNoTimer final : TLineTimer {
            explicit TNoTimer(bool& calibrated) : Calibrated(calibrated) {}
            TClock& Clock() override { return Virtual; }
            void SetEnabled(bool) override {}
            void Calibrate(std::uint32_t) override { Calibrated = true; }
            TVirtualClock Virtual;
            bool& Calibrated;
        };
        return std::make_unique<TNoTimer>(calibrated);
    };
    // Filled in by the hook and afterwards compared with null only, to show that a window was
    // made. It must not be dereferenced after RunApplication has returned.
    TForm1* form = nullptr;
    bool noticeShown = false;
    hooks.WindowCreated = [&](TForm1& w) {
        form = &w;
        QObject::connect(&w, &TForm1::StartupCheckFinished, [&] { noticeShown = true; });
    };
    TMessageCatcher catcher;
    // Runs the whole start as the program does, arguments included. The refused port ends it with
    // status 1 after the message has been answered by the catcher, which had to exist first.
    const int status = RunApplication(
        {QStringLiteral("tolvik"), QStringLiteral("--backend"), QStringLiteral("none")}, hooks);
    QVERIFY(form != nullptr);
    QCOMPARE(status, 1);
    // What failed and the remedy in the text; the back end's reason in the
    // details, and Enter is still OK after they were opened.
    QCOMPARE(catcher.Texts,
             QStringList{ScreenText(MissingPortText(TPortProblem::AccessOff, Lpt1Device, {}))});
    QVERIFY(catcher.Texts.front().contains(QStringLiteral("--backend none")));
    QVERIFY(catcher.OkOnly);
    QVERIFY(catcher.EnterWasOk);
    QCOMPARE(catcher.Details.size(), 1);
    QCOMPARE(catcher.Details.front(), QStringLiteral("port access is off (back end none)"));
    // Calibration and the signal of a finished check belong to a successful start; neither may
    // happen when the port is refused.
    QVERIFY(!calibrated);
    QVERIFY(!noticeShown);
}

void TAppTests::ClosingReleasesTheLines() {
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    w.show();
    // Refused while About is open ...
    w.Ab1Click();
    // The mark stays good for the comparison at the end of the test: opening and leaving About
    // writes nothing, so the release must be the very first thing after it.
    std::size_t mark = f.Port.Writes.size();
    QVERIFY(!w.close());
    QCOMPARE(f.Port.Writes.size(), mark);
    QVERIFY(!f.EndStatus);
    w.Form3().BitBtn1Click();
    // ... then Exit writes ReleaseLines on 0x378 and ends the program.
    w.SpeedButton4->click();
    const std::vector<TWrite> release{{0x37A, 0x00, 0}, {0x378, 0x03, 0}};
    // An exact comparison: an idle window writes these two values on closing and nothing else. A
    // close during a run puts a reset in front of them, as StopRequestDuringARunEndsItThenCloses
    // shows.
    QVERIFY(f.WritesSince(mark) == release);
    QCOMPARE(f.EndStatus, std::optional<int>(0));
}

// The run's core driven without a window: no passes over events, nothing
// shown. The window's run must put exactly the same on the wire.
class TPlainFrontEnd final : public TFrontEndServices {
public:
    // The answers match the fixture's defaults, PIC16F877 on port 1, so that the two runs compared
    // in the next test differ only in the window.
    explicit TPlainFrontEnd(std::string file) : File(std::move(file)) {}
    const TPart& SelectedPart() const override { return PartNamed("PIC16F877"); }
    std::optional<std::string> ChooseHexFile() override { return File; }
    void SetCaption(const std::string&) override {}
    void SetWordCountText(const std::string&) override {}
    void SetRunCommandEnabled(bool) override {}
    void SetGauge(int) override {}
    void ShowMessage(TMessageKind, const std::string&) override {}
    void ProcessPendingEvents() override {}
    int SelectedPort() const override { return 1; }
    void SetPortStatusText(const std::string&) override {}

private:
    std::string File;
};

void TAppTests::RunAnswersEventsAtEveryWordWithCommandsShownDisabled() {
    QTemporaryDir dir;
    const std::string file = WriteFile(dir, "words.hex", WordsHex(40).c_str());
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = file;
    w.Open1Click();
    w.show();

    // A timer that fires whenever events are let through, and looks at the
    // window each time: at which word, and how the commands look.
    std::set<std::uint16_t> wordsSeen;
    bool runCommandsShownDisabled = true;
    bool stopShownEnabled = true;
    bool busyCursor = true;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!f.Sim.InProgrammingMode() || QApplication::activeModalWidget() != nullptr)
            return;
        wordsSeen.insert(w.State().WordsWritten);
        for (QAction* a : {w.Open1, w.Program1, w.Erase1, w.Reset1, w.ReadChip1, w.Verify1,
                           w.BlankCheck1, w.DeviceId1, w.Options1, w.ChipView1})
            runCommandsShownDisabled = runCommandsShownDisabled && !a->isEnabled();
        stopShownEnabled = stopShownEnabled && w.Stop1->isEnabled() && w.StopButton->isEnabled();
        for (QToolButton* b : {w.SpeedButton1, w.SpeedButton2, w.SpeedButton3, w.SpeedButton5,
                               w.ReadButton, w.VerifyButton, w.BlankCheckButton, w.DeviceIdButton})
            runCommandsShownDisabled = runCommandsShownDisabled && !b->isEnabled();
        for (QWidget* other : {static_cast<QWidget*>(w.OtherPart->Button),
                               static_cast<QWidget*>(w.OtherPart->List)})
            runCommandsShownDisabled = runCommandsShownDisabled && !other->isEnabled();
        busyCursor = busyCursor && w.cursor().shape() == Qt::WaitCursor;
    });
    tick.start();
    const std::size_t mark = f.Port.Writes.size();
    TMessageCatcher catcher;
    w.SpeedButton1Click();
    tick.stop();
    QCOMPARE(catcher.Texts, QStringList{QStringLiteral("Down load data 40 words complete")});
    QCOMPARE(wordsSeen.size(), std::size_t{41}); // at 0 written, and after each of the 40
    QVERIFY(runCommandsShownDisabled);
    QVERIFY(stopShownEnabled);
    QVERIFY(busyCursor);
    // Given back afterwards; Options, About and Exit were never taken away.
    for (QAction* a : {w.Open1, w.Program1, w.Erase1, w.Reset1, w.Options1, w.About2, w.Exit1})
        QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    for (QToolButton* b : {w.SpeedButton1, w.SpeedButton2, w.SpeedButton3, w.SpeedButton5})
        QVERIFY2(b->isEnabled(), qPrintable(b->toolTip()));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);

    // The passes change nothing on the wire, waits included.
    TVirtualClock clock;
    TSimulatedTarget sim({}, clock);
    TRecordingPort port(sim, clock);
    TPlainFrontEnd plain(file);
    ProgrammerState state;
    state.LptBase = 0x378;
    TLineStack stack(state, port, clock, plain);
    THexProgrammer hex(state, plain, stack.Icsp());
    QVERIFY(hex.LoadHexFile());
    // The window's run reads the device ID first.
    const TDeviceCheck check =
        TWholeChipJob(stack.Icsp()).CheckDevice({TDevicePolicy::Named, &PartNamed("PIC16F877")});
    QCOMPARE(check.Verdict, TDeviceVerdict::Accepted);
    QCOMPARE(hex.RunProgramming(), TRunOutcome::Completed);
    const std::vector<TWrite> inWindow = f.WritesSince(mark);
    QCOMPARE(inWindow.size(), port.Writes.size());
    for (std::size_t i = 0; i < inWindow.size(); ++i) {
        QVERIFY2(inWindow[i] == port.Writes[i], qPrintable(QString::number(i)));
        QCOMPARE(inWindow[i].TimeNs - inWindow.front().TimeNs,
                 port.Writes[i].TimeNs - port.Writes.front().TimeNs);
    }
}

void TAppTests::StopRequestDuringARunEndsItThenCloses_data() {
    QTest::addColumn<int>("how"); // 0: the close box, else the signal
    QTest::addColumn<bool>("answer"); // to the close box's question
    QTest::newRow("close box") << 0 << true;
    QTest::newRow("close box, answered no") << 0 << false;
    QTest::newRow("SIGTERM") << int{SIGTERM} << true;
    QTest::newRow("SIGHUP") << int{SIGHUP} << true;
}

void TAppTests::StopRequestDuringARunEndsItThenCloses() {
    QFETCH(int, how);
    QFETCH(bool, answer);
    QTemporaryDir dir;
    TFixture f;
    f.Answer = answer;
    TForm1& w = *f.Form;
    TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::Arrived, &w, [&w] { w.RequestStop(true); });
    f.Start();
    f.ChosenFile = WriteFile(dir, "words.hex", WordsHex(40).c_str());
    w.Open1Click();
    w.show();

    // Asked once the tenth word is written; seen at the next pass.
    bool asked = false;
    QObject::connect(w.Gau1, &QProgressBar::valueChanged, &w, [&] {
        if (asked || w.State().WordsWritten < 10)
            return;
        asked = true;
        if (how == 0)
            w.close();
        else
            std::raise(how);
    });
    TMessageCatcher catcher;
    w.SpeedButton1Click();
    QVERIFY(asked);
    // The close box asks first (a signal has nobody to ask); a no leaves
    // the run to its end and the window open.
    QCOMPARE(f.Questions.size(), std::size_t{how == 0 ? 1U : 0U});
    if (!answer) {
        QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Completed));
        QCOMPARE(catcher.Texts, QStringList{QStringLiteral("Down load data 40 words complete")});
        QVERIFY(!f.EndStatus);
        QCOMPARE(f.Sim.ProgramWord(39), std::uint16_t{0x2800 + 39});
        return;
    }
    QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Interrupted));
    QCOMPARE(f.EndStatus, std::optional<int>(0));
    // Stopped at a word boundary: the words before it written, the rest
    // erased, no frame cut short; then the target reset and the lines
    // released, the last things on the port. The user who closed the
    // window is told what the chip holds.
    const std::uint16_t written = w.State().WordsWritten;
    QCOMPARE(catcher.Texts,
             how == 0 ? QStringList{QStringLiteral("%1 of 40 words written and verified; the "
                                                   "chip is partly programmed")
                                        .arg(written)}
                      : QStringList{});
    QVERIFY(written >= 10 && written < 40);
    for (std::uint16_t a = 0; a < 40; ++a)
        QCOMPARE(f.Sim.ProgramWord(a), a < written ? std::uint16_t(0x2800 + a) : 0x3FFF);
    QVERIFY(f.Sim.Violations().empty());
    QVERIFY(!f.Sim.InProgrammingMode());
    const std::vector<TWrite> tail{
        {0x378, 0x00, 0}, {0x37A, 0x00, 0}, {0x378, 0x02, 0}, {0x37A, 0x00, 0}, {0x378, 0x03, 0}};
    QVERIFY(f.WritesSince(f.Port.Writes.size() - tail.size()) == tail);
}

void TAppTests::SignalWhileIdleCloses_data() {
    QTest::addColumn<bool>("optionsOpen");
    QTest::newRow("ready") << false;
    QTest::newRow("Options open") << true;
}

void TAppTests::SignalWhileIdleCloses() {
    QFETCH(bool, optionsOpen);
    TFixture f;
    TForm1& w = *f.Form;
    TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::Arrived, &w, [&w] { w.RequestStop(true); });
    f.Start();
    w.show();
    // With Options open the close box of the main window is refused, but a signal must get through
    // all the same, close Options and release the lines.
    if (optionsOpen)
        w.Options1Click();
    const std::size_t mark = f.Port.Writes.size();
    std::raise(SIGTERM);
    // The signal is handled through the event loop and not inside raise, so this macro keeps
    // processing events until the status appears or its time runs out.
    QTRY_COMPARE(f.EndStatus, std::optional<int>(0));
    const std::vector<TWrite> release{{0x37A, 0x00, 0}, {0x378, 0x03, 0}};
    QVERIFY(f.WritesSince(mark) == release);
    QVERIFY(!w.Form2().isVisible());
}

void TAppTests::FailedOpenShowsNothingLoaded_data() {
    QTest::addColumn<bool>("tooLong");
    QTest::newRow("missing file") << false;
    QTest::newRow("over 50001 characters") << true;
}

void TAppTests::FailedOpenShowsNothingLoaded() {
    QFETCH(bool, tooLong);
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    // A good file is loaded first, so there is a count, a caption and an enabled run command that
    // the failed Open has to take back.
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    w.Open1Click();
    QCOMPARE(w.Edit1->text(), QStringLiteral("  11"));

    // 10000 words make 1250 records of 44 characters, 55000 in all before the end record, which is
    // over the limit of 50001 that the row's name gives.
    f.ChosenFile = tooLong ? WriteFile(dir, "long.hex", WordsHex(10000).c_str())
                           : dir.filePath(QStringLiteral("missing.hex")).toStdString();
    TMessageCatcher catcher;
    w.Open1Click();
    QCOMPARE(catcher.Texts.size(), 1);
    QCOMPARE(w.Edit1->text(), QStringLiteral("  0"));
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK  V3"));
    QVERIFY(!w.Program1->isEnabled() && !w.SpeedButton2->isEnabled());
}

void TAppTests::MissingPortAdviceNamesTheFaultAndTheRemedy_data() {
    // Both enums travel through the table as int and are cast back in the test. The remedy is a
    // fragment that the advice must contain, not the whole text.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("deviceThere");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("remedy");
    QTest::newRow("no device") << int(TBackendKind::Auto) << false
                               << int(TPortProblem::DeviceMissing) << "modprobe ppdev";
    QTest::newRow("ppdev, no device") << int(TBackendKind::Ppdev) << false
                                      << int(TPortProblem::DeviceMissing) << "modprobe ppdev";
    QTest::newRow("device held") << int(TBackendKind::Auto) << true << int(TPortProblem::PortInUse)
                                 << "rmmod lp";
    QTest::newRow("direct I/O") << int(TBackendKind::Direct) << true << int(TPortProblem::NoRawIo)
                                << "CAP_SYS_RAWIO";
    QTest::newRow("none") << int(TBackendKind::None) << true << int(TPortProblem::AccessOff)
                          << "--backend none";
    QTest::newRow("sim") << int(TBackendKind::Sim) << true << int(TPortProblem::SimulatorRefused)
                         << "the refusal";
}

void TAppTests::MissingPortAdviceNamesTheFaultAndTheRemedy() {
    QFETCH(int, kind);
    QFETCH(bool, deviceThere);
    QFETCH(int, problem);
    QFETCH(QString, remedy);
    QTemporaryDir dir;
    // The device is an ordinary empty file in a temporary directory, or a path where nothing
    // exists, so the diagnosis does not depend on whether the machine has a parallel port.
    const std::string device = deviceThere ? WriteFile(dir, "parport0", "")
                                           : dir.filePath(QStringLiteral("parport0")).toStdString();
    const TPortProblem found = DiagnosePort(static_cast<TBackendKind>(kind), device);
    QCOMPARE(int(found), problem);
    const QString text = ScreenText(MissingPortText(found, device, "the refusal"));
    QVERIFY2(text.contains(remedy), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("zlportio")));
    // The device's path belongs in the advice for the two faults that concern the device itself;
    // for the others the test does not ask for it.
    if (found == TPortProblem::DeviceMissing || found == TPortProblem::PortInUse)
        QVERIFY(text.contains(QString::fromStdString(device)));
}

void TAppTests::SmallWindowsStayAboveTheMainWindow() {
    TFixture f;
    TForm1& w = *f.Form;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool noticeAbove = false;
    // Replaces the fixture's own hook. The notice is visible only during calibration, so its
    // relation to the main window has to be examined from inside that call.
    f.Timer->OnCalibrate = [&] {
        noticeAbove = w.Form4().windowHandle() != nullptr &&
                      w.Form4().windowHandle()->transientParent() == w.windowHandle();
    };
    f.Start();
    QVERIFY(noticeAbove);
    w.Options1Click();
    // A window manager keeps a transient window above its parent, so the parent link is what the
    // test can check without a particular desktop.
    QCOMPARE(w.Form2().windowHandle()->transientParent(), w.windowHandle());
    QVERIFY(w.Form2().isEnabled()); // not disabled with the main window
    w.Form2().BitBtn1Click();
    w.Ab1Click();
    QCOMPARE(w.Form3().windowHandle()->transientParent(), w.windowHandle());
    QVERIFY(w.Form3().isEnabled());
    w.Form3().BitBtn1Click();
}

void TAppTests::CommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("chip"); // the simulated chip, when accepted
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("choices"); // "whole" and "fast" as chosen in Options
    QTest::addColumn<QString>("device");  // the part selected at start, if any
    const QString sim = QStringLiteral("--backend=sim");
    QTest::newRow("nothing") << QStringList{} << true << int(TSimChip::PIC16F877) << ""
                             << "" << "";
    QTest::newRow("a file") << QStringList{"a.hex"} << true << int(TSimChip::PIC16F877) << "a.hex"
                            << "" << "";
    QTest::newRow("two files") << QStringList{"a.hex", "b.hex"} << false << 0 << ""
                               << "" << "";
    QTest::newRow("--sim-chip") << QStringList{sim, "--sim-chip", "877a"} << true
                                << int(TSimChip::PIC16F877A) << ""
                                << "" << "PIC16F877A";
    QTest::newRow("--sim-device, the old name")
        << QStringList{sim, "--sim-device", "877A"} << true << int(TSimChip::PIC16F877A) << ""
        << "" << "PIC16F877A";
    QTest::newRow("unknown chip") << QStringList{sim, "--sim-chip", "878"} << false << 0 << ""
                                  << "" << "";
    QTest::newRow("another part") << QStringList{sim, "--sim-chip", "16f876a"} << true
                                  << int(TSimChip::PIC16F876A) << ""
                                  << "" << "PIC16F876A";
    QTest::newRow("--device over --sim-chip")
        << QStringList{sim, "--sim-chip", "873", "--device", "877"} << true
        << int(TSimChip::PIC16F873) << "" << "" << "PIC16F877";
    QTest::newRow("--device without sim") << QStringList{"--device", "PIC16F870"} << true
                                          << int(TSimChip::PIC16F877) << "" << "" << "PIC16F870";
    QTest::newRow("unknown --device") << QStringList{"--device", "878"} << false << 0 << "" << ""
                                      << "";
    QTest::newRow("--sim-chip without sim") << QStringList{"--sim-chip", "877a"} << false << 0 << ""
                                            << "" << "";
    QTest::newRow("--sim-dump without sim")
        << QStringList{"--sim-dump", "out.hex"} << false << 0 << ""
        << "" << "";
    QTest::newRow("--whole-chip --timing fast")
        << QStringList{"--whole-chip", "--timing", "fast", "a.hex"} << true
        << int(TSimChip::PIC16F877) << "a.hex"
        << "whole fast" << "";
    QTest::newRow("--timing spec")
        << QStringList{"--timing=spec"} << true << int(TSimChip::PIC16F877) << ""
        << "" << "";
    QTest::newRow("unknown timing") << QStringList{"--timing", "quick"} << false << 0 << ""
                                    << "" << "";
}

void TAppTests::CommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    QFETCH(int, chip);
    QFETCH(QString, file);
    QFETCH(QString, choices);
    QFETCH(QString, device);
    QString error;
    const auto line = ParseCommandLine(QStringList{QStringLiteral("tolvik")} + arguments, &error);
    QCOMPARE(line.has_value(), accepted);
    if (!accepted) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(int(line->Sim.Chip), chip);
    QCOMPARE(QString::fromStdString(line->OpenFile.value_or("")), file);
    QCOMPARE(line->WholeChip.value_or(false), choices.contains(QStringLiteral("whole")));
    QCOMPARE(line->FastTiming.value_or(false), choices.contains(QStringLiteral("fast")));
    QCOMPARE(line->Device ? QString::fromLatin1(line->Device->Name) : QString(), device);
    QVERIFY(CommandLineHelp().contains(QStringLiteral("--sim-chip")));
    QVERIFY(!CommandLineHelp().contains(QStringLiteral("--sim-device")));
}

void TAppTests::FileOnTheCommandLineOpensAfterStartUp() {
    QTemporaryDir dir;
    WriteFile(dir, "small.hex", SmallHex);
    const QString before = QDir::currentPath();
    // The file is named without a directory, so the process has to stand in the temporary
    // directory while the application starts. The old directory is restored before the first
    // check, and a failing check therefore cannot leave later tests in the wrong place.
    QDir::setCurrent(dir.path());
    TVirtualClock clock;
    TAppHooks hooks;
    hooks.MakeLineTimer = [&] { return std::make_unique<TVirtualLineTimer>(clock); };
    QString caption;
    QString words;
    bool runEnabled = false;
    // Starts true, so the test fails if the hook is not called at all.
    bool loadedBeforeCheck = true;
    hooks.WindowCreated = [&](TForm1& w) {
        loadedBeforeCheck = !w.Edit1->text().isEmpty();
        QObject::connect(&w, &TForm1::StartupCheckFinished, &w, [&] {
            // Looks at the window one pass later, when the start-up check has returned to the
            // event loop, and then closes it. The close is what lets RunApplication return.
            QTimer::singleShot(0, &w, [&] {
                caption = w.windowTitle();
                words = w.Edit1->text();
                runEnabled = w.Program1->isEnabled() && w.SpeedButton2->isEnabled();
                w.close();
            });
        });
    };
    const int status = RunApplication({QStringLiteral("tolvik"), QStringLiteral("--backend"),
                                       QStringLiteral("sim"), QStringLiteral("small.hex")},
                                      hooks);
    QDir::setCurrent(before);
    QCOMPARE(status, 0);
    QVERIFY(!loadedBeforeCheck);
    QCOMPARE(caption, QStringLiteral("TOLVIK - ") + dir.filePath(QStringLiteral("small.hex")));
    QCOMPARE(words, QStringLiteral("  11"));
    QVERIFY(runEnabled);
}

void TAppTests::ToolButtonPicturesAtTheirOwnSize() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    w.Open1Click();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    struct TRow {
        QToolButton* Button;
        const char* Picture;
        int Size;
    };
    const TRow rows[] = {{w.SpeedButton1, "open", 14},  {w.SpeedButton2, "program", 16},
                         {w.SpeedButton3, "erase", 16}, {w.SpeedButton5, "reset", 16},
                         {w.SpeedButton6, "about", 16}, {w.SpeedButton4, "exit", 16}};
    for (const TRow& row : rows) {
        const QString name = QString::fromLatin1(row.Picture);
        auto* button = qobject_cast<TSpeedButton*>(row.Button);
        QVERIFY(button != nullptr);
        // Drawn pixel for pixel, unscaled, in the middle of the button.
        const QRect place = button->PicturePlace();
        QCOMPARE(place.size(), QSize(row.Size, row.Size));
        QCOMPARE(place.top(), (button->height() - row.Size) / 2);
        // Both images are brought to the same pixel format so that pixel values can be compared
        // directly. The positions match for a device pixel ratio of 1, where one point of the
        // button is one pixel of the grab.
        const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage picture = QImage(QStringLiteral(":/pictures/%1.png").arg(name))
                                   .convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Pixels that are partly or fully transparent mix with the button's background, so
                // only the opaque ones have a value known in advance.
                if (qAlpha(picture.pixel(x, y)) != 255)
                    continue;
                ++opaque;
                QVERIFY2(shown.pixel(place.topLeft() + QPoint(x, y)) == picture.pixel(x, y),
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(name).arg(x).arg(y)));
            }
        }
        // Makes sure that the loop really compared something; a picture without opaque pixels
        // would otherwise pass untested.
        QVERIFY(opaque > 20);
        // At twice the scale the picture drawn for it, not an enlarged copy.
        const QImage twice = button->icon().pixmap(QSize(row.Size, row.Size), 2.0).toImage();
        QCOMPARE(twice.convertToFormat(QImage::Format_ARGB32),
                 QImage(QStringLiteral(":/pictures/%1@2x.png").arg(name))
                     .convertToFormat(QImage::Format_ARGB32));
    }
}

void TAppTests::ChipCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("chip877a");
    QTest::addColumn<bool>("holdsFile"); // the chip starts with SmallHex in it
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("lpt2");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text"); // the start of the message
    const int done = int(TCommandOutcome::Done);
    const int refused = int(TCommandOutcome::DeviceRefused);
    const int differ = int(TCommandOutcome::Disagrees);
    const QString absent = QStringLiteral("No chip answers: the device ID reads 0x3FFF (nothing "
                                          "drives the data line); check the target's power, the "
                                          "cable and the port (LPT ");
    const QString other = QStringLiteral("he chip is a PIC16F877A rev 0 (device ID 0x0E20), not "
                                         "the selected PIC16F877");
    QTest::newRow("read") << "read" << false << true << "" << false << done
                          << "Read 8200 words and 256 data EEPROM bytes into ";
    QTest::newRow("read, another chip")
        << "read" << true << false << "" << false << refused << QStringLiteral("T") + other;
    QTest::newRow("verify, the chip holds the file")
        << "verify" << false << true << "" << false << done
        << "Verify OK: 9 program words and the configuration word match the file";
    QTest::newRow("verify, blank chip") << "verify" << false << false << "" << false << differ
                                        << "Verify error ! at Address 0000H: chip 0x3FFF, "
                                           "file 0x1683\nVerify error ! at Address 0001H";
    QTest::newRow("verify, LPT 2")
        << "verify" << false << true << "" << true << refused << absent + "2 in Options)";
    QTest::newRow("blank check, blank chip")
        << "blank" << false << false << "" << false << done << "Blank: all 8453 cells (8197 words and 256 data EEPROM bytes) are erased";
    QTest::newRow("blank check, programmed")
        << "blank" << false << true << "" << false << differ
        << "Not blank: 10 of 8453 cells (8197 words and 256 data EEPROM bytes) are not erased, "
           "the first at 0x0000 (0x1683)";
    QTest::newRow("blank check, no chip")
        << "blank" << false << false << "absent1" << false << refused << absent + "1 in Options)";
    QTest::newRow("device ID") << "id" << false << false << "" << false << done
                               << "PIC16F877 rev 0 (device ID 0x09A0)";
    QTest::newRow("device ID, another chip")
        << "id" << true << false << "" << false << refused << QStringLiteral("T") + other;
    QTest::newRow("device ID, data line low")
        << "id" << false << false << "absent0" << false << refused
        << "No chip answers: the device ID reads 0x0000 (the data line stays low); check the "
           "target's power, the cable and the port (LPT 1 in Options)";
}

// Each command on the simulated chip with PIC16F877 selected: its message,
// its outcome, a chip it leaves as it found it, out of programming mode.
void TAppTests::ChipCommands() {
    QFETCH(QString, command);
    QFETCH(bool, chip877a);
    QFETCH(bool, holdsFile);
    QFETCH(QString, fault);
    QFETCH(bool, lpt2);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const std::string small = WriteFile(dir, "small.hex", SmallHex);
    TSimSettings settings;
    settings.Chip = chip877a ? TSimChip::PIC16F877A : TSimChip::PIC16F877;
    // The chip loads the file when the fixture builds it, so the settings must be complete, faults
    // included, before that point.
    if (holdsFile)
        settings.PreloadHexFile = small;
    if (!fault.isEmpty())
        QVERIFY(ApplySimFault(fault.toStdString(), settings, nullptr));
    TFixture f(settings);
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = small;
    w.Open1Click();
    w.Form2().TimingFast->setChecked(true);
    // The radio button is set without opening Options. The command takes the port from it anyway
    // and announces it in the status panel, which is checked further down.
    w.Form2().RadioButton2->setChecked(lpt2);
    f.SaveFile = dir.filePath(QStringLiteral("read.hex")).toStdString();
    // None of these commands may change the chip. The dump taken now is compared with one taken
    // after the command, in the refused rows too.
    const std::string before = f.Sim.DumpHex();

    TMessageCatcher catcher;
    QAction* action = command == "read"     ? w.ReadChip1
                      : command == "verify" ? w.Verify1
                      : command == "blank"  ? w.BlankCheck1
                                            : w.DeviceId1;
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY2(catcher.Texts.constFirst().startsWith(text), qPrintable(catcher.Texts.constFirst()));
    QVERIFY(w.LastCommandReport());
    QCOMPARE(int(w.LastCommandReport()->Outcome), outcome);
    QVERIFY(!w.StatusPanel1->text().isEmpty());
    QCOMPARE(w.StatusPanel0->text(), lpt2 ? QStringLiteral("Current LPT Port :2  (278H)")
                                          : QStringLiteral("Current LPT Port :1  (378H)"));
    QCOMPARE(f.Sim.DumpHex(), before);
    QVERIFY(f.Sim.Violations().empty());
    QVERIFY(!f.Sim.InProgrammingMode());
    // The command is available again and Stop is off again, whatever the outcome was.
    QVERIFY(action->isEnabled() && !w.Stop1->isEnabled());
    if (command == "read" && outcome == int(TCommandOutcome::Done)) {
        std::ifstream in(*f.SaveFile, std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(in)), {});
        TWordImage read = CellsOf(saved);
        // The chip's own device ID may be in the saved file but is not in SmallHex, so that cell
        // is removed before comparing. What remains must equal the file's cells exactly, so erased
        // cells must not show up as extra ones.
        read.erase(DeviceIdAddress);
        QVERIFY(read == CellsOf(SmallHex));
    }
}

void TAppTests::ReadKeepsTheFileUnlessTheReadSucceeds_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("save"); // the answer to the question on a protected chip
    QTest::addColumn<bool>("written");
    QTest::newRow("no chip") << "absent1" << false << false;
    QTest::newRow("protected, not saved") << "protected" << false << false;
    QTest::newRow("protected, saved") << "protected" << true << true;
    QTest::newRow("the chip read") << "" << false << true;
}

// Read chip into an existing file: the file is replaced only by a read
// that succeeded; a protected chip is saved only when the user says so,
// after the reason.
void TAppTests::ReadKeepsTheFileUnlessTheReadSucceeds() {
    QFETCH(QString, fault);
    QFETCH(bool, save);
    QFETCH(bool, written);
    QTemporaryDir dir;
    TSimSettings settings;
    if (!fault.isEmpty())
        QVERIFY(ApplySimFault(fault.toStdString(), settings, nullptr));
    TFixture f(settings);
    TForm1& w = *f.Form;
    f.Start();
    f.SaveFile = WriteFile(dir, "keep.hex", "an earlier backup\n");
    f.SaveProtected = save;
    TMessageCatcher catcher;
    w.ReadChip1->trigger();
    QCOMPARE(catcher.Texts.size(), 1);
    std::ifstream in(*f.SaveFile, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    QCOMPARE(after != "an earlier backup\n", written);
    QCOMPARE(catcher.Texts.constFirst().startsWith(QStringLiteral("Read ")), written);
    QCOMPARE(f.ProtectedReason.starts_with("The chip is protected (configuration word "),
             fault == "protected");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.hex")});
}

void TAppTests::WindowAndCommandLineAgree_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("command");
    for (const char* chip : {"right", "other", "absent", "protected"})
        for (const char* command : {"blank", "verify", "id"})
            QTest::newRow(qPrintable(QStringLiteral("%1 chip, %2").arg(chip, command)))
                << chip << command;
}

// The same command on the same simulated chip gives the same verdict in
// the window as in tolvik-cli, in the same words where both show them.
void TAppTests::WindowAndCommandLineAgree() {
    QFETCH(QString, chip);
    QFETCH(QString, command);
    QTemporaryDir dir;
    const std::string small = WriteFile(dir, "small.hex", SmallHex);
    TSimSettings settings;
    QStringList args{
        QStringLiteral("--backend"),  QStringLiteral("sim"), QStringLiteral("--virtual-time"),
        QStringLiteral("--device"),   QStringLiteral("877"), QStringLiteral("--sim-load"),
        QString::fromStdString(small)};
    settings.PreloadHexFile = small;
    if (chip == "other") {
        settings.Chip = TSimChip::PIC16F877A;
        args << QStringLiteral("--sim-chip") << QStringLiteral("877a");
    } else if (chip != "right") {
        const QString fault = chip == "absent" ? QStringLiteral("absent1") : chip;
        QVERIFY(ApplySimFault(fault.toStdString(), settings, nullptr));
        args << QStringLiteral("--sim-fault") << fault;
    }
    args << (command == "blank" ? QStringList{QStringLiteral("blank-check")}
             : command == "verify"
                 ? QStringList{QStringLiteral("verify"), QString::fromStdString(small)}
                 : QStringList{QStringLiteral("id")});
    QProcess cli;
    cli.start(QStringLiteral(TOLVIK_CLI_PATH), args);
    QVERIFY(cli.waitForFinished(60000));
    const QString said =
        QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());

    TFixture f(settings);
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = small;
    w.Open1Click();
    TMessageCatcher catcher;
    QAction* action = command == "blank"    ? w.BlankCheck1
                      : command == "verify" ? w.Verify1
                                            : w.DeviceId1;
    action->trigger();
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY(w.LastCommandReport());
    const TCommandOutcome outcome = w.LastCommandReport()->Outcome;
    const int windowVerdict = outcome == TCommandOutcome::Done ? 0 : 1;
    QVERIFY2(outcome == TCommandOutcome::Done || outcome == TCommandOutcome::Disagrees ||
                 outcome == TCommandOutcome::DeviceRefused,
             qPrintable(catcher.Texts.constFirst()));
    QCOMPARE(cli.exitCode(), windowVerdict);
    // The port hint and the file's name are each front end's own.
    QString sentence = catcher.Texts.constFirst().section(QStringLiteral(" (LPT"), 0, 0);
    sentence = sentence.section(QStringLiteral(" match "), 0, 0);
    sentence[0] = sentence[0].toLower();
    QVERIFY2(said.contains(sentence, Qt::CaseSensitive) ||
                 said.contains(catcher.Texts.constFirst().section(QStringLiteral(" match "), 0, 0)),
             qPrintable(said + " / " + catcher.Texts.constFirst()));
}

void TAppTests::WholeChipRun_data() {
    QTest::addColumn<bool>("chip877a");
    QTest::addColumn<bool>("select877a");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");
    const QString written = QStringLiteral("Programmed and verified 12 program words, 2 ID words, "
                                           "3 data EEPROM bytes and the configuration word (");
    QTest::newRow("PIC16F877, specified timing")
        << false << false << "" << false << int(TCommandOutcome::Done) << written + "PIC16F877)";
    QTest::newRow("PIC16F877A, fast timing")
        << true << true << "" << true << int(TCommandOutcome::Done) << written + "PIC16F877A)";
    QTest::newRow("PIC16F877A found, PIC16F877 selected")
        << true << false << "" << true << int(TCommandOutcome::DeviceRefused)
        << "The chip is a PIC16F877A rev 0 (device ID 0x0E20), not the selected PIC16F877; "
           "nothing was erased or written";
    QTest::newRow("no chip") << false << false << "absent1" << true
                             << int(TCommandOutcome::DeviceRefused)
                             << "No chip answers: the device ID reads 0x3FFF (nothing drives the "
                                "data line); check the target's power, the cable and the port "
                                "(LPT 1 in Options); nothing was erased or written";
}

// The run command in whole-chip mode: every region of the file in the chip,
// or a wrong or absent chip refused before anything is erased.
void TAppTests::WholeChipRun() {
    QFETCH(bool, chip877a);
    QFETCH(bool, select877a);
    QFETCH(QString, fault);
    QFETCH(bool, fast);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QTemporaryDir dir;
    TSimSettings settings;
    settings.Chip = chip877a ? TSimChip::PIC16F877A : TSimChip::PIC16F877;
    if (!fault.isEmpty())
        QVERIFY(ApplySimFault(fault.toStdString(), settings, nullptr));
    TFixture f(settings);
    TForm1& w = *f.Form;
    // Address 0x100 is not in the file, so it tells what happened: 0x3FFF after a run that erased
    // the chip, 0x1234 still there after a refusal.
    f.Sim.SetProgramWord(0x100, 0x1234); // something an erase would take
    f.Start();
    const std::string file = WholeChipHex();
    f.ChosenFile = WriteFile(dir, "whole.hex", file.c_str());
    w.Open1Click();
    w.pic877a->setChecked(select877a);
    w.Form2().ProgramWholeChip->setChecked(true);
    w.Form2().TimingFast->setChecked(fast);

    TMessageCatcher catcher;
    w.Program1->trigger();
    QCOMPARE(catcher.Texts, QStringList{text});
    QVERIFY(w.LastCommandReport());
    QCOMPARE(int(w.LastCommandReport()->Outcome), outcome);
    // In whole-chip mode the run goes through the chip commands and leaves a command report. The
    // outcome of the older run stays empty, which shows that just one of the two paths was taken.
    QVERIFY(!w.LastRunOutcome()); // the window's own run did not run
    QVERIFY(f.Sim.Violations().empty());
    QVERIFY(!f.Sim.InProgrammingMode());
    if (outcome != int(TCommandOutcome::Done)) {
        QCOMPARE(f.Sim.ProgramWord(0x100), std::uint16_t{0x1234});
        return;
    }
    QCOMPARE(f.Sim.ProgramWord(0x100), std::uint16_t{0x3FFF});
    TWordImage chip = CellsOf(f.Sim.DumpHex());
    chip.erase(DeviceIdAddress);
    // Equality in both directions: each cell of the file arrived, and the chip holds nothing that
    // the file does not have, the word at 0x100 included.
    QVERIFY(chip == CellsOf(file));
    QCOMPARE(w.Gau1->value(), 100);
    QVERIFY(w.StatusPanel1->text().startsWith(QStringLiteral("Programmed and verified (")));
}

void TAppTests::SpecifiedRunNamesWhatItLeftOut() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    const std::string file = WholeChipHex();
    f.ChosenFile = WriteFile(dir, "whole.hex", file.c_str());
    w.Open1Click();
    TMessageCatcher catcher;
    w.Program1->trigger();
    QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Completed));
    // Two messages in this order: the run's usual one, then the note about what was not written.
    // The file is the one that WholeChipRun writes completely.
    QCOMPARE(catcher.Texts.size(), 2);
    QVERIFY(catcher.Texts.at(0).startsWith(QStringLiteral("Down load data ")));
    QVERIFY2(catcher.Texts.at(1).startsWith(
                 QStringLiteral("Not written: the file's 3 data EEPROM bytes and 2 ID words.")),
             qPrintable(catcher.Texts.at(1)));
    QVERIFY(catcher.Texts.at(1).contains(QStringLiteral("\"whole chip\"")));
    // The file has 0x0001 at this address, so the erased value confirms that the message tells the
    // truth.
    QCOMPARE(f.Sim.ConfigSpaceWord(0x2000), std::uint16_t{0x3FFF}); // left out indeed
}

namespace {

// A file with 33 words near 0 and one at 0x1FFF, which under the window's
// timing puts some 8000 Increment Address commands between the two, opened
// for `command` (run, whole or verify; Verify finds the file on the chip).
bool OpenFarFile(TFixture& f, const QTemporaryDir& dir, const QString& command) {
    TChipImage image;
    for (std::uint16_t a = 0; a < 33; ++a)
        image.Words[a] = static_cast<std::uint16_t>(0x2800 + a);
    image.Words[0x1FFF] = 0x3456;
    image.Words[ConfigWordAddress] = 0x3F72;
    const std::string text = FormatChipImage(image, false);
    f.ChosenFile = WriteFile(dir, "far.hex", text.c_str());
    f.Form->Open1Click();
    if (command == "verify" && !f.Sim.LoadHex(text))
        return false;
    f.Form->Form2().ProgramWholeChip->setChecked(command == "whole");
    return true;
}

} // namespace

void TAppTests::GaugeAndClockMoveWhileTheRunStepsTheCounterFar_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("result");
    QTest::newRow("the window's run") << "run" << "Down load data 35 words complete";
    QTest::newRow("whole chip") << "whole" << "Programmed and verified 34 program words";
    QTest::newRow("verify") << "verify" << "Verify OK: 34 program words";
}

// A word at 0x1FFF after words near 0: under the window's timing some 8000
// Increment Address commands between the two, most of the command's time.
// The window keeps answering all along, and the clock ticks with a time
// left that counts the increments still to go; the window's run moves its
// gauge toward the next word's value too.
void TAppTests::GaugeAndClockMoveWhileTheRunStepsTheCounterFar() {
    QFETCH(QString, command);
    QFETCH(QString, result);
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    QVERIFY(OpenFarFile(f, dir, command));
    w.show();

    std::set<int> gauges;
    QStringList clocks;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::uint16_t counter = f.Sim.AddressCounter();
        if (!f.Sim.InProgrammingMode() || counter <= 33 || counter >= 0x1FFF)
            return;
        gauges.insert(w.Gau1->value());
        const QString clock = w.StatusPanel1->text();
        if (clocks.isEmpty() || clocks.back() != clock)
            clocks << clock;
    });
    tick.start();
    TMessageCatcher catcher;
    (command == "verify" ? w.Verify1 : w.Program1)->trigger();
    tick.stop();
    QVERIFY2(catcher.Texts.value(0).startsWith(result), qPrintable(catcher.Texts.join('|')));
    QCOMPARE(f.Sim.ProgramWord(0x1FFF), std::uint16_t{0x3456});
    if (command == "run") {
        QVERIFY2(gauges.size() >= 2, qPrintable(QString::number(gauges.size())));
        QVERIFY(*gauges.rbegin() < 100);
    }
    // About eight seconds of increments: the clock shows most of them, and
    // at their start nearly all of them are still to go.
    // (As the move starts its pace is not known yet: no time left shown.)
    const QString all = clocks.join(QStringLiteral(" | "));
    QVERIFY2(clocks.size() >= 6, qPrintable(all));
    const auto estimated = std::find_if(clocks.begin(), clocks.end(), [](const QString& clock) {
        return clock.endsWith(QStringLiteral(" left"));
    });
    QVERIFY2(estimated != clocks.end() && estimated - clocks.begin() <= 1 &&
                 (estimated->endsWith(QStringLiteral(":07 left")) ||
                  estimated->endsWith(QStringLiteral(":08 left"))),
             qPrintable(all));
}

void TAppTests::StopDuringTheFarMoveEndsItThere_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("the window's run")
        << "run" << "33 of 34 words written and verified; the chip is partly programmed";
    QTest::newRow("whole chip")
        << "whole"
        << "The whole-chip run stopped after the erase: the chip was erased and 33 of 35 cells "
           "written and verified; the chip is partly programmed";
    QTest::newRow("verify") << "verify" << "Verify stopped after 33 of 35 words read";
}

// The Stop button pressed while the counter steps some 8000 times toward
// the word at 0x1FFF: the move ends within a report's increments, and the
// command ends as any stopped one, the far word never written, the clock
// and the gauge still and Stop greyed.
void TAppTests::StopDuringTheFarMoveEndsItThere() {
    QFETCH(QString, command);
    QFETCH(QString, text);
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    QVERIFY(OpenFarFile(f, dir, command));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    std::optional<std::uint16_t> pressedAt;
    std::uint16_t highest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!f.Sim.InProgrammingMode())
            return;
        const std::uint16_t counter = f.Sim.AddressCounter();
        if (pressedAt) {
            highest = std::max(highest, counter);
        } else if (counter > 0x0400 && counter < 0x1FFF) {
            pressedAt = counter;
            highest = counter;
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                              w.StopButton->mapTo(&w, w.StopButton->rect().center()));
        }
    });
    tick.start();
    TMessageCatcher catcher;
    (command == "verify" ? w.Verify1 : w.Program1)->trigger();
    tick.stop();
    QVERIFY(pressedAt);
    QVERIFY2(highest - *pressedAt <= TIcsp::MoveReportEvery,
             qPrintable(QStringLiteral("pressed at %1, reached %2").arg(*pressedAt).arg(highest)));
    if (command == "run") {
        QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Interrupted));
        QCOMPARE(w.State().WordsWritten, 33);
    } else {
        QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Interrupted));
    }
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY2(catcher.Texts.constFirst().startsWith(text), qPrintable(catcher.Texts.join('|')));
    QCOMPARE(f.Sim.ProgramWord(0x1FFF), std::uint16_t(command == "verify" ? 0x3456 : 0x3FFF));
    QVERIFY(!f.Sim.InProgrammingMode());
    QVERIFY(f.Sim.Violations().empty());
    QVERIFY(w.Program1->isEnabled() && !w.Stop1->isEnabled() && !w.StopButton->isEnabled());
    // The clock stopped: no time left shown, and it no longer moves.
    const QString clock = w.StatusPanel1->text();
    QVERIFY2(!clock.contains(QStringLiteral("left")), qPrintable(clock));
    const int gauge = w.Gau1->value();
    QTest::qWait(50);
    QCOMPARE(w.StatusPanel1->text(), clock);
    QCOMPARE(w.Gau1->value(), gauge);
}

void TAppTests::StopEndsACommandAtACellBoundary_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("button"); // the Stop button, else Esc
    QTest::addColumn<QString>("text");
    // The file's IDs, EEPROM bytes and configuration word beside its 40
    // program words, which the window's run counts alone.
    QTest::addColumn<bool>("otherCells");
    QTest::newRow("the window's run, Stop button")
        << "run" << true << " of 40 words written and verified; the chip is partly programmed"
        << false;
    QTest::newRow("the window's run, a file with IDs, EEPROM and a configuration word")
        << "run" << true << " of 40 words written and verified; the chip is partly programmed"
        << true;
    QTest::newRow("whole chip, Esc")
        << "whole" << false << " cells written and verified; the chip is partly programmed"
        << false;
    QTest::newRow("read, Stop button")
        << "read" << true << " words read; nothing was written" << false;
}

// Stop given as a user gives it, through the passes a command makes: the
// command ends at its next cell with the chip reset, says what was done,
// and the window stays.
void TAppTests::StopEndsACommandAtACellBoundary() {
    QFETCH(QString, command);
    QFETCH(bool, button);
    QFETCH(QString, text);
    QFETCH(bool, otherCells);
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    std::string file = WordsHex(40);
    if (otherCells)
        file.insert(file.rfind(":00000001FF"),
                    ":084000000100020003000400AE\n:02400E00723FFF\n:06420000010002000300B2\n");
    f.ChosenFile = WriteFile(dir, "words.hex", file.c_str());
    f.SaveFile = WriteFile(dir, "read.hex", "an earlier backup\n");
    w.Open1Click();
    w.Form2().ProgramWholeChip->setChecked(command == "whole");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    bool asked = false;
    QObject::connect(w.Gau1, &QProgressBar::valueChanged, &w, [&](int percent) {
        if (asked || percent < 10)
            return;
        asked = true;
        // Typed at the next pass over events, as the window system delivers
        // a user's input, shortcuts first.
        QTimer::singleShot(0, &w, [&w, button] {
            QWindow* window = w.windowHandle();
            if (button)
                QTest::mousePress(window, Qt::LeftButton, {},
                                  w.StopButton->mapTo(&w, w.StopButton->rect().center()));
            else
                QTest::keyClick(window, Qt::Key_Escape);
        });
    });
    TMessageCatcher catcher;
    if (command == "read")
        w.ReadChip1->trigger();
    else
        w.Program1->trigger();
    QVERIFY(asked);
    QCOMPARE(catcher.Texts.size(), 1);
    QVERIFY2(catcher.Texts.constFirst().contains(text), qPrintable(catcher.Texts.constFirst()));
    if (command == "run") {
        QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Interrupted));
        QVERIFY(w.State().WordsWritten < 40);
    } else {
        QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Interrupted));
    }
    // A stopped read replaces nothing.
    std::ifstream saved(*f.SaveFile, std::ios::binary);
    QCOMPARE(std::string((std::istreambuf_iterator<char>(saved)), {}),
             std::string("an earlier backup\n"));
    QVERIFY(!f.EndStatus);
    QVERIFY(!f.Sim.InProgrammingMode());
    QVERIFY(f.Sim.Violations().empty());
    QVERIFY(w.Program1->isEnabled() && !w.Stop1->isEnabled() && !w.StopButton->isEnabled());
}

void TAppTests::ChipViewMarksTheCellsVerifyFoundDifferent() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    // Puts the file's second word, 0x1303, into an otherwise blank chip. Verify then finds one
    // cell that agrees next to one that differs, and the view has to tell them apart.
    f.Sim.SetProgramWord(0x0001, 0x1303); // the file's word at 1 is in the chip already
    f.ChosenFile = WriteFile(dir, "small.hex", SmallHex);
    w.Open1Click();
    TChipView& view = w.ChipView();
    // Before the chip has been read the view shows the file, and nothing is marked since nothing
    // has been compared.
    QCOMPARE(view.ShownText(0x0000), QStringLiteral("1683"));
    QVERIFY(!view.Marked(0x0000));
    // The configuration word 0x3F72 ends in the bits 10, which the view decodes as the HS
    // oscillator.
    QVERIFY(view.ConfigLines().contains(QStringLiteral("  FOSC1:FOSC0 (1:0) = 10: HS oscillator")));

    TMessageCatcher catcher;
    w.Verify1->trigger();
    QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Disagrees));
    QCOMPARE(view.ShownText(0x0000), QStringLiteral("3FFF")); // the chip, after Verify
    QVERIFY(view.Marked(0x0000));
    QVERIFY(!view.Marked(0x0001));
    QVERIFY(view.Marked(ConfigWordAddress));
    QCOMPARE(view.ShownText(0x0001), QStringLiteral("1303"));
    // The marks belong to the addresses and not to the source shown: switching to the file changes
    // the text of cell 0 and keeps its mark.
    view.ShowSource(TViewSource::File);
    QCOMPARE(view.ShownText(0x0000), QStringLiteral("1683"));
    QVERIFY(view.Marked(0x0000));
    // Decoded for the part selected: the 877A names its bits otherwise.
    w.pic877a->setChecked(true);
    // The same word 0x3F72 decoded for the other part. Its bit 13 is 1, which this family shows as
    // a single CP bit.
    QVERIFY(view.ConfigLines().contains(QStringLiteral("  CP (13) = 1: code protection off")));
}

void TAppTests::DroppedFileOpensAsOpenDoes() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    const std::string path = WriteFile(dir, "small.hex", SmallHex);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    QCOMPARE(w.Edit1->text(), QStringLiteral("  11"));
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK - ") + QString::fromStdString(path));
    QVERIFY(w.Program1->isEnabled());

    // The file is only read: taken as a copy when the source proposes a
    // move (a source told "moved" deletes its file), refused when the
    // source offers no copy.
    struct TOffer {
        Qt::DropActions Possible;
        Qt::DropAction Proposed;
        bool Taken;
    };
    for (const TOffer offer : {TOffer{Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, true},
                               TOffer{Qt::MoveAction, Qt::MoveAction, false},
                               TOffer{Qt::LinkAction, Qt::LinkAction, false}}) {
        QDragEnterEvent offered(QPoint(10, 10), offer.Possible, &mime, Qt::LeftButton,
                                Qt::ShiftModifier);
        offered.setDropAction(offer.Proposed);
        QApplication::sendEvent(&w, &offered);
        QCOMPARE(offered.isAccepted(), offer.Taken);
        QDropEvent dropped(QPointF(10, 10), offer.Possible, &mime, Qt::LeftButton,
                           Qt::ShiftModifier);
        dropped.setDropAction(offer.Proposed);
        QApplication::sendEvent(&w, &dropped);
        QCOMPARE(dropped.isAccepted(), offer.Taken);
        if (offer.Taken) {
            QCOMPARE(offered.dropAction(), Qt::CopyAction);
            QCOMPARE(dropped.dropAction(), Qt::CopyAction);
        }
    }

    // Two files at once are not taken.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.hex")),
                  QUrl::fromLocalFile(QStringLiteral("/b.hex"))});
    QDragEnterEvent two(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    two.ignore();
    QApplication::sendEvent(&w, &two);
    QVERIFY(!two.isAccepted());

    // A text that is not Intel HEX is refused when it is dropped, not at
    // the first run: nothing stays loaded.
    const std::string notes = WriteFile(dir, "notes.txt", "shopping: bread, milk\n");
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(notes))});
    TMessageCatcher catcher;
    QDragEnterEvent enterNotes(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                               Qt::NoModifier);
    QApplication::sendEvent(&w, &enterNotes);
    QVERIFY(enterNotes.isAccepted());
    QDropEvent dropNotes(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropNotes);
    QCOMPARE(catcher.Texts, QStringList{ScreenText(NotIntelHexText)});
    QVERIFY2(catcher.Details.front().startsWith(QStringLiteral("line 1")),
             qPrintable(catcher.Details.front()));
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK  V3"));
    QVERIFY(!w.Program1->isEnabled() && !w.Verify1->isEnabled());
}

void TAppTests::SimulatedChipDumpedWhenTheWindowCloses() {
    QTemporaryDir dir;
    const std::string small = WriteFile(dir, "small.hex", SmallHex);
    const QString dump = dir.filePath(QStringLiteral("dump.hex"));
    TVirtualClock clock;
    TAppHooks hooks;
    hooks.MakeLineTimer = [&] { return std::make_unique<TVirtualLineTimer>(clock); };
    hooks.SimClock = &clock;
    bool wholeChip = false;
    bool fast = false;
    bool chip877a = false;
    hooks.WindowCreated = [&](TForm1& w) {
        wholeChip = w.Form2().WholeChipChosen();
        fast = w.Form2().FastTimingChosen();
        chip877a = w.pic877a->isChecked();
        QObject::connect(&w, &TForm1::StartupCheckFinished, &w,
                         [&w] { QTimer::singleShot(0, &w, [&w] { w.close(); }); });
    };
    const int status = RunApplication(
        {QStringLiteral("tolvik"), QStringLiteral("--backend"), QStringLiteral("sim"),
         QStringLiteral("--sim-chip"), QStringLiteral("877a"), QStringLiteral("--sim-load"),
         QString::fromStdString(small), QStringLiteral("--sim-dump"), dump,
         QStringLiteral("--whole-chip"), QStringLiteral("--timing"), QStringLiteral("fast")},
        hooks);
    QCOMPARE(status, 0);
    QVERIFY(wholeChip && fast);
    QVERIFY(chip877a); // the simulated chip's device is selected
    std::ifstream in(dump.toStdString(), std::ios::binary);
    const std::string dumped((std::istreambuf_iterator<char>(in)), {});
    TWordImage cells = CellsOf(dumped);
    cells.erase(DeviceIdAddress);
    QVERIFY(cells == CellsOf(SmallHex));
}

// Standard error, while it lives, goes to a file.
class TStderrToFile {
public:
    // Works on the file descriptor, so output written past the stdio buffers is caught too. Saved
    // is declared before File and is therefore set first, keeping a duplicate of the old
    // destination for the destructor.
    explicit TStderrToFile(const std::string& path)
        : Saved(dup(STDERR_FILENO)), File(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {
        // Text still in the buffer belongs to the old destination and is flushed there before the
        // switch. The destructor flushes again before switching back, so that the captured text
        // reaches the file.
        std::fflush(stderr);
        dup2(File, STDERR_FILENO);
    }
    ~TStderrToFile() {
        std::fflush(stderr);
        dup2(Saved, STDERR_FILENO);
        close(Saved);
        close(File);
    }
    // Not copyable: a second object would restore and close the same descriptors again.
    TStderrToFile(const TStderrToFile&) = delete;
    TStderrToFile& operator=(const TStderrToFile&) = delete;

private:
    int Saved;
    int File;
};

// --board chooses the board in Options and, on the simulated backend, wires
// the simulated chip by it: the run reaches a chip behind a Tait board with
// no visit to Options. A board that cannot be found stops the start.
void TAppTests::BoardGivenAtStartWiresTheSimulatedChip() {
    QString error;
    // The refusal comes from parsing, before a window or a port exists, and the message must name
    // the board that was asked for.
    QVERIFY(!ParseCommandLine({QStringLiteral("tolvik"), QStringLiteral("--board"),
                               QStringLiteral("no-such-board")},
                              &error));
    QVERIFY(error.contains(QStringLiteral("no-such-board")));

    QTemporaryDir dir;
    const std::string small = WriteFile(dir, "small.hex", SmallHex);
    const QString dump = dir.filePath(QStringLiteral("dump.hex"));
    // The real timer: the simulated chip made at start stamps real time.
    TAppHooks hooks;
    QString board;
    QStringList messages;
    hooks.WindowCreated = [&](TForm1& w) {
        board = w.Form2().BoardBox->currentText();
        // Queued: the run starts once the start-up check has returned.
        QObject::connect(
            &w, &TForm1::StartupCheckFinished, &w,
            [&w, &messages] {
                // The catcher lives inside the queued call, around the run. Its texts are copied
                // out before it is destroyed, and the close after that lets RunApplication return.
                TMessageCatcher catcher;
                w.SpeedButton1Click();
                messages = catcher.Texts;
                w.close();
            },
            Qt::QueuedConnection);
    };
    const std::string errors = dir.filePath(QStringLiteral("stderr.txt")).toStdString();
    int status = -1;
    {
        // The inner block ends the capture before the file is read, so the last output is flushed
        // and standard error is back in place for the test's own messages.
        const TStderrToFile capture(errors);
        status = RunApplication(
            {QStringLiteral("tolvik"), QStringLiteral("--backend"), QStringLiteral("sim"),
             QStringLiteral("--board"), QStringLiteral("tait-7407-pnp"),
             QStringLiteral("--sim-dump"), dump, QString::fromStdString(small)},
            hooks);
    }
    QCOMPARE(status, 0);
    // No rule of the chip broken, from the first write at start (the
    // lines idle on this board, not on the default one) to the last.
    std::ifstream errorsIn(errors);
    const std::string errorText((std::istreambuf_iterator<char>(errorsIn)), {});
    // Broken chip rules would appear on standard error under this prefix. The whole captured text
    // is shown on failure, so the rule concerned can be read from the test log.
    QVERIFY2(errorText.find("simulated chip:") == std::string::npos, errorText.c_str());
    QCOMPARE(board, QStringLiteral("tait-7407-pnp"));
    QCOMPARE(messages, QStringList{QStringLiteral("Down load data 11 words complete")});
    std::ifstream in(dump.toStdString(), std::ios::binary);
    const std::string dumped((std::istreambuf_iterator<char>(in)), {});
    TWordImage cells = CellsOf(dumped);
    cells.erase(DeviceIdAddress);
    // Proves the run from the chip's side: the dump holds the file's cells although the chip was
    // wired by the Tait board and nobody opened Options.
    QVERIFY(cells == CellsOf(SmallHex));
}

} // namespace

void TAppTests::FastCommandsTakeTheBoardsBitDelay_data() {
    QTest::addColumn<QString>("board");
    QTest::addColumn<bool>("longHalves"); // clock halves of 10 us, else the shortest
    QTest::newRow("ours: data out on pin 1") << QStringLiteral("tolvik") << true;
    QTest::newRow("data pins only") << QStringLiteral("tait-7407-pnp") << false;
}

// The window's fast commands take the bit delay of the board chosen in
// Options, as the command line does: the long halves where the board puts
// data out on a control pin, the short ones on data pins only.
void TAppTests::FastCommandsTakeTheBoardsBitDelay() {
    QFETCH(QString, board);
    QFETCH(bool, longHalves);
    TSimSettings settings;
    settings.Chip = TSimChip::PIC16F877A;
    settings.Wiring = FindBoardPreset(board.toStdString())->Wiring;
    TFixture f(settings);
    TForm1& w = *f.Form;
    f.Start();
    w.pic877a->setChecked(true);
    w.Options1Click();
    w.Form2().BoardBox->setCurrentIndex(w.Form2().BoardBox->findText(board));
    w.Form2().TimingFast->setChecked(true);
    w.Form2().BitBtn1->click();
    f.TakeTrace();
    // The start-up drove the lines on our board, whatever the chip is wired to.
    f.Sim.ClearViolations();

    TMessageCatcher catcher;
    w.DeviceId1->trigger();
    QVERIFY(w.LastCommandReport());
    QCOMPARE(int(w.LastCommandReport()->Outcome), int(TCommandOutcome::Done));
    QVERIFY(f.Sim.Violations().empty());
    const QStringList lines = QString::fromStdString(f.TakeTrace()).split(QLatin1Char('\n'));
    // The window's timer waits whole microseconds: the short halves are "wait 1".
    QCOMPARE(lines.contains(QStringLiteral("wait 10")), longHalves);
}

// Supplies main with a QApplication and runs the slots of TAppTests. The moc file is included
// after it because classes with Q_OBJECT are defined in this source file, where the generated code
// needs to see them.
QTEST_MAIN(TAppTests)
#include "AppTests.moc"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// tolvik-cli's trace of a command on a simulated chip of the part, without
// the lines at rest before it (five lines) and their release after it (two).
// A status read keeps only the data-in bit: the simulated chip draws its
// unused status bits from a seeded generator, which an earlier command
// has advanced.
std::vector<std::string> CliTrace(const char* device, const QStringList& command) {
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QProcess cli;
    cli.start(QStringLiteral(TOLVIK_CLI_PATH),
              QStringList{QStringLiteral("--backend"), QStringLiteral("sim"),
                          QStringLiteral("--virtual-time"), QStringLiteral("--timing"),
                          QStringLiteral("spec"), QStringLiteral("--device"),
                          QString::fromLatin1(device), QStringLiteral("--trace"), trace} +
                  command);
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
        return {};
    const std::vector<std::string> lines = LinesOf(FileText(trace.toStdString()));
    if (lines.size() < 7)
        return {};
    return {lines.begin() + 5, lines.end() - 2};
}

std::vector<std::string> DataInOnly(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        unsigned address = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "in 0x%x 0x%x", &address, &value) == 2) {
            char masked[32];
            std::snprintf(masked, sizeof masked, "in 0x%04x 0x%02x", address, value & 0x40);
            line = masked;
        }
    }
    return lines;
}

// The window's Erase + Program + Verify is the device-ID read, as
// tolvik-cli's id command makes it, then the specified run as tolvik-cli
// --exact makes it, line for line and wait for wait.
void TAppTests::SpecifiedRunIsTheDeviceIdReadThenTheExactRun() {
    const QString golden = QStringLiteral(TOLVIK_GOLDEN_DIR "/golden.hex");
    for (const char* device : {"877", "877a"}) {
        const TPart& part = *ParsePartName(device);
        TSimSettings settings;
        settings.Chip = *SimChipNamed(part.Name);
        TFixture f(settings);
        TForm1& w = *f.Form;
        w.SelectPart(part);
        f.Start();
        f.ChosenFile = golden.toStdString();
        w.Open1Click();
        f.TakeTrace();
        TMessageCatcher catcher;
        w.Program1->trigger();
        QCOMPARE(catcher.Texts.size(), 1);
        QVERIFY(catcher.Texts.front().endsWith(QStringLiteral(" words complete")));
        QVERIFY(f.Sim.Violations().empty());

        std::vector<std::string> expected = CliTrace(device, {QStringLiteral("id")});
        const std::vector<std::string> exact =
            CliTrace(device, {QStringLiteral("program"), QStringLiteral("--exact"), golden});
        QVERIFY(!expected.empty() && !exact.empty());
        expected.insert(expected.end(), exact.begin(), exact.end());
        const std::vector<std::string> window = DataInOnly(LinesOf(f.TakeTrace()));
        QCOMPARE(window.size(), expected.size());
        QVERIFY2(window == DataInOnly(expected), device);
    }
}

void TAppTests::SpecifiedRunRefusesAWrongOrAbsentChipBeforeTheErase_data() {
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QString>("named"); // in the refusal
    QTest::newRow("PIC16F873 answers, PIC16F877 chosen by --device")
        << QStringList{QStringLiteral("--sim-chip"), QStringLiteral("873"),
                       QStringLiteral("--device"), QStringLiteral("877")}
        << "The chip is a PIC16F873 rev 0 (device ID 0x0960), not the selected PIC16F877";
    QTest::newRow("PIC16F877A answers, PIC16F877 chosen")
        << QStringList{QStringLiteral("--sim-chip"), QStringLiteral("877a"),
                       QStringLiteral("--device"), QStringLiteral("PIC16F877")}
        << "not the selected PIC16F877";
    QTest::newRow("no chip") << QStringList{QStringLiteral("--sim-fault"), QStringLiteral("absent1")}
                             << "No chip answers";
}

// Started on a chip that is not the part selected, or on none, the run
// with an 877 file (a word at 0x1FFF, which a 4K chip folds onto 0x0FFF)
// says so in the window's words before the erase and leaves the chip as it
// was: the --sim-dump at the end equals the --sim-load at the start.
void TAppTests::SpecifiedRunRefusesAWrongOrAbsentChipBeforeTheErase() {
    QFETCH(QStringList, start);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const std::string before = WriteFile(dir, "before.hex", SmallHex);
    const std::string file = WriteFile(dir, "top.hex",
                                       ":020000040000FA\n"
                                       ":04000000831603134D\n"
                                       ":023FFE00FE2FB4\n"
                                       ":00000001FF\n");
    const QString dump = dir.filePath(QStringLiteral("after.hex"));
    TVirtualClock clock;
    TAppHooks hooks;
    hooks.MakeLineTimer = [&] { return std::make_unique<TVirtualLineTimer>(clock); };
    hooks.SimClock = &clock;
    TMessageCatcher catcher;
    QString selected;
    QString title;
    hooks.WindowCreated = [&](TForm1& w) {
        selected = QString::fromLatin1(w.SelectedPart().Name);
        QObject::connect(&w, &TForm1::StartupCheckFinished, &w, [&] {
            QTimer::singleShot(0, &w, [&] {
                title = w.windowTitle();
                w.Program1->trigger();
                w.close();
            });
        });
    };
    const int status = RunApplication(
        QStringList{QStringLiteral("tolvik"), QStringLiteral("--backend"), QStringLiteral("sim"),
                    QStringLiteral("--sim-load"), QString::fromStdString(before),
                    QStringLiteral("--sim-dump"), dump} +
            start + QStringList{QString::fromStdString(file)},
        hooks);
    QCOMPARE(status, 0);
    QCOMPARE(selected, QStringLiteral("PIC16F877"));
    QVERIFY(title.endsWith(QStringLiteral("top.hex"))); // the file was loaded
    QCOMPARE(catcher.Texts.size(), 1);
    const QString& refusal = catcher.Texts.front();
    QVERIFY2(refusal.startsWith(QStringLiteral("Not programmed !")), qPrintable(refusal));
    QVERIFY2(refusal.contains(named), qPrintable(refusal));
    QVERIFY(refusal.contains(QStringLiteral("nothing was erased or written")));
    QVERIFY(refusal.contains(QStringLiteral("Run > Device ID")));
    TWordImage after = CellsOf(FileText(dump.toStdString()));
    TWordImage want = CellsOf(FileText(before));
    after.erase(DeviceIdAddress);
    QVERIFY(after == want);
}

// Every name in the Other list shows whole, clear of the gauge's label; the
// list drops down under its box rather than over its current item; the
// chip view names the part however it was chosen.
void TAppTests::OtherPartListReadsAndDropsDownAndTheChipViewFollows() {
    TFixture f;
    TForm1& w = *f.Form;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QComboBox& list = *w.OtherPart->List;
    QVERIFY(w.OtherPart->NameFits());
    QVERIFY(!list.geometry().intersects(w.Label1->geometry()));
    QVERIFY(!list.geometry().intersects(w.OtherPart->Button->geometry()));
    QVERIFY(list.geometry().right() < w.Label1->geometry().left());

    const int p876 = list.findData(QStringLiteral("PIC16F876"));
    const int p870 = list.findData(QStringLiteral("PIC16F870"));
    QVERIFY(p876 > p870);
    list.setCurrentIndex(p876);
    list.showPopup();
    QWidget* popup = list.view()->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->geometry().top() >= list.mapToGlobal(QPoint(0, list.height())).y() - 2);
    list.hidePopup();

    list.setCurrentIndex(p870);
    emit list.activated(p870);
    QVERIFY(w.OtherPart->Button->isChecked());
    QVERIFY(w.ChipView().Heading->text().startsWith(QStringLiteral("PIC16F870:")));
    w.pic877->click();
    QVERIFY(w.ChipView().Heading->text().startsWith(QStringLiteral("PIC16F877:")));
    w.OtherPart->Button->click();
    QVERIFY(w.ChipView().Heading->text().startsWith(QStringLiteral("PIC16F870:")));
}

void TAppTests::EraseAsksAndEraseAndResetSayWhatTheyDid_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("erased");
    QTest::addColumn<QString>("status");
    QTest::newRow("Erase, yes") << "erase" << true << true
                                << "Erased the PIC16F877 (Blank check reads it back)";
    QTest::newRow("Erase, no") << "erase" << false << false << "";
    QTest::newRow("Reset") << "reset" << true << false << "Reset: the target runs";
}

// Erase asks before it clears the chip, and a no leaves the lines alone;
// Erase and Reset each say in the status bar what they did.
void TAppTests::EraseAsksAndEraseAndResetSayWhatTheyDid() {
    QFETCH(QString, command);
    QFETCH(bool, answer);
    QFETCH(bool, erased);
    QFETCH(QString, status);
    QTemporaryDir dir;
    TSimSettings settings;
    settings.PreloadHexFile = WriteFile(dir, "small.hex", SmallHex);
    TFixture f(settings);
    f.Answer = answer;
    TForm1& w = *f.Form;
    f.Start();
    const std::size_t before = f.Port.Writes.size();
    (command == "erase" ? w.Erase1 : w.Reset1)->trigger();
    QCOMPARE(f.Questions.size(), std::size_t{command == "erase" ? 1U : 0U});
    if (command == "erase")
        QVERIFY(QString::fromStdString(f.Questions.front()).startsWith("Erase the PIC16F877?"));
    QCOMPARE(w.StatusPanel1->text(), status);
    QCOMPARE(f.Sim.ProgramWord(0), erased ? std::uint16_t{0x3FFF} : std::uint16_t{0x1683});
    QCOMPARE(f.Port.Writes.size() == before, command == "erase" && !answer);
    QVERIFY(f.Sim.Violations().empty());
}

void TAppTests::ResultMessageStopsTheClockAndGreysStop_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("gauge"); // the gauge's label while it runs
    QTest::newRow("the window's run") << "run" << "Programming";
    QTest::newRow("verify") << "verify" << "Verifying";
    QTest::newRow("read") << "read" << "Reading";
    QTest::newRow("blank check") << "blank" << "Blank checking";
}

// While a command's result is on screen the command is over: the time in
// the status bar is the command's, however long the message stays open,
// Stop is greyed, and the gauge is named after what the command does.
void TAppTests::ResultMessageStopsTheClockAndGreysStop() {
    QFETCH(QString, command);
    QFETCH(QString, gauge);
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = WriteFile(dir, "words.hex", WordsHex(16).c_str());
    f.SaveFile = dir.filePath(QStringLiteral("read.hex")).toStdString();
    w.Open1Click();
    QString gaugeSeen;
    QObject::connect(w.Gau1, &QProgressBar::valueChanged, &w,
                     [&] { gaugeSeen = w.Label1->text(); });
    bool stopGreyed = true;
    QString timeShown;
    TMessageCatcher catcher;
    catcher.OnBox = [&](QMessageBox&) {
        stopGreyed = !w.StopButton->isEnabled() && !w.Stop1->isEnabled();
        timeShown = w.StatusPanel1->text();
        f.Clock.WaitMicroseconds(60'000'000); // the user reads the message for a minute
    };
    QAction* action = command == "run"      ? w.Program1
                      : command == "verify" ? w.Verify1
                      : command == "read"   ? w.ReadChip1
                                            : w.BlankCheck1;
    const std::int64_t start = f.Clock.NowNanoseconds();
    action->trigger();
    QVERIFY(!catcher.Texts.isEmpty());
    QVERIFY(stopGreyed);
    QCOMPARE(gaugeSeen, gauge);
    QCOMPARE(w.Label1->text(), QStringLiteral("Programming"));
    const double took = static_cast<double>(f.Clock.NowNanoseconds() - start) / 1e9 - 60.0;
    const QString after = w.StatusPanel1->text();
    QVERIFY2(after.contains(QStringLiteral("%1 s").arg(took, 0, 'f', 1)), qPrintable(after));
    QVERIFY2(!after.contains(QStringLiteral("60.")) && !after.contains(QStringLiteral("61.")),
             qPrintable(after));
}

// During a run the menu bar opens its menus: Esc closes an open menu and
// the run goes on; Stop in the Run menu stops it.
void TAppTests::MenusOpenDuringARunAndEscClosesThem() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = WriteFile(dir, "words.hex", WordsHex(40).c_str());
    w.Open1Click();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QMenuBar* bar = w.menuBar();
    QAction* runMenu = w.Program1->associatedObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QMenu*>(w.Program1->associatedObjects().front())
                                 ->menuAction();
    QVERIFY(runMenu != nullptr);
    QMenu* menu = runMenu->menu();
    // At the tenth word the menu is opened and closed with Esc; at the
    // twentieth it is opened again and Stop chosen.
    // A timer's events come inside the run's passes over events, where input
    // is gated.
    int step = 0;
    bool stopOffered = false;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &w, [&] {
        const int words = w.State().WordsWritten;
        if ((step == 0 && words >= 10) || (step == 1 && words >= 20)) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(runMenu).center());
            stopOffered = menu->isVisible() && w.Stop1->isEnabled() && !w.Program1->isEnabled();
            if (step == 0)
                QTest::keyClick(menu, Qt::Key_Escape);
            else
                QTest::mouseClick(menu, Qt::LeftButton, {},
                                  menu->actionGeometry(w.Stop1).center());
            ++step;
        }
    });
    tick.start();
    TMessageCatcher catcher;
    w.Program1->trigger();
    tick.stop();
    QCOMPARE(step, 2);
    QVERIFY(stopOffered);
    QVERIFY(!menu->isVisible());
    QCOMPARE(w.LastRunOutcome(), std::optional<TRunOutcome>(TRunOutcome::Interrupted));
    QVERIFY(w.State().WordsWritten >= 20 && w.State().WordsWritten < 40);
}

void TAppTests::OptionsRememberedAcrossARestartAndCancelled_data() {
    QTest::addColumn<QString>("leave"); // how the changed Options window is left
    QTest::addColumn<bool>("kept");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("close box") << "close" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Esc") << "esc" << false;
}

// The port, the programming mode, the timing and the board chosen in
// Options come back at the next start; Cancel and Esc give back what the
// window held when it opened and store nothing.
void TAppTests::OptionsRememberedAcrossARestartAndCancelled() {
    QFETCH(QString, leave);
    QFETCH(bool, kept);
    const QString board = QString::fromStdString(BoardPresets()[1].Name);
    {
        TFixture f;
        TForm1& w = *f.Form;
        f.Start();
        w.Options1Click();
        TForm2& o = w.Form2();
        o.RadioButton2->setChecked(true);
        o.ProgramWholeChip->setChecked(true);
        o.TimingFast->setChecked(true);
        o.BoardBox->setCurrentIndex(o.BoardBox->findText(board));
        if (leave == "ok")
            o.BitBtn1->click();
        else if (leave == "close")
            o.close();
        else if (leave == "cancel")
            o.CancelButton->click();
        else
            QTest::keyClick(&o, Qt::Key_Escape);
        QVERIFY(!o.isVisible());
        QVERIFY(w.isEnabled());
        QCOMPARE(o.RadioButton2->isChecked(), kept);
        QCOMPARE(o.WholeChipChosen(), kept);
        QCOMPARE(o.BoardBox->currentText() == board, kept);
    }
    TFixture again;
    const TForm2& o = again.Form->Form2();
    QCOMPARE(o.SelectedPort(), kept ? 2 : 1);
    QCOMPARE(o.WholeChipChosen(), kept);
    QCOMPARE(o.FastTimingChosen(), kept);
    QCOMPARE(o.BoardBox->currentText() == board, kept);
}

// Opened files are offered again from File, newest first, across a restart;
// one that has gone leaves the list when it fails to open.
void TAppTests::RecentFilesAndTheLastFolder() {
    QTemporaryDir dir;
    const std::string a = WriteFile(dir, "a.hex", SmallHex);
    const std::string b = WriteFile(dir, "b.hex", WordsHex(8).c_str());
    {
        TFixture f;
        f.Start();
        for (const std::string& file : {a, b, a}) {
            f.ChosenFile = file;
            f.Form->Open1Click();
        }
    }
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    emit w.Recent1->aboutToShow();
    QStringList listed;
    for (QAction* action : w.Recent1->actions())
        listed << action->text();
    QCOMPARE(listed, (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));
    QCOMPARE(LoadRemembered().LastFolder, dir.path());
    w.Recent1->actions().at(1)->trigger();
    QCOMPARE(w.windowTitle(), QStringLiteral("TOLVIK - ") + QString::fromStdString(b));

    QFile::remove(QString::fromStdString(a));
    emit w.Recent1->aboutToShow();
    TMessageCatcher catcher;
    w.Recent1->actions().at(1)->trigger();
    QCOMPARE(catcher.Texts.size(), 1); // the system's reason
    QCOMPARE(LoadRemembered().RecentFiles, QStringList{QString::fromStdString(b)});
}

void TAppTests::FileChangedOnDiskIsReloadedBeforeProgramAndVerify_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("the window's run") << "run";
    QTest::newRow("whole chip") << "whole";
    QTest::newRow("verify") << "verify";
    QTest::newRow("file gone") << "gone";
}

// The file loaded is overwritten on disk: Program writes what the file
// holds now, and Verify compares with it, each saying it reloaded; a file
// that no longer loads stops the command with the reason.
void TAppTests::FileChangedOnDiskIsReloadedBeforeProgramAndVerify() {
    QFETCH(QString, command);
    QTemporaryDir dir;
    const std::string b = WordsHex(12);
    TSimSettings settings;
    if (command == "verify")
        settings.PreloadHexFile = WriteFile(dir, "b.hex", b.c_str());
    TFixture f(settings);
    TForm1& w = *f.Form;
    w.Form2().ProgramWholeChip->setChecked(command == "whole");
    f.Start();
    const std::string a = WriteFile(dir, "a.hex", SmallHex);
    f.ChosenFile = a;
    w.Open1Click();
    if (command == "gone")
        QFile::remove(QString::fromStdString(a));
    else
        WriteFile(dir, "a.hex", b.c_str());
    const std::string before = f.Sim.DumpHex();
    TMessageCatcher catcher;
    (command == "verify" ? w.Verify1 : w.Program1)->trigger();
    QCOMPARE(catcher.Texts.size(), 1);
    if (command == "gone") {
        QVERIFY2(catcher.Texts.front().contains(QStringLiteral("No such file")),
                 qPrintable(catcher.Texts.front()));
        QCOMPARE(f.Sim.DumpHex(), before);
        QVERIFY(!w.Program1->isEnabled());
        return;
    }
    QVERIFY2(w.StatusPanel1->text().startsWith(QStringLiteral("Reloaded a.hex: it changed on disk")),
             qPrintable(w.StatusPanel1->text()));
    QCOMPARE(w.Edit1->text(), QStringLiteral("  12"));
    if (command == "verify") {
        QVERIFY2(catcher.Texts.front().startsWith(QStringLiteral("Verify OK: 12 program words")),
                 qPrintable(catcher.Texts.front()));
        return;
    }
    TWordImage cells = CellsOf(f.Sim.DumpHex());
    cells.erase(DeviceIdAddress);
    for (auto it = cells.begin(); it != cells.end();)
        it = it->second == (it->first >= EepromWordBase ? 0xFF : 0x3FFF) ? cells.erase(it)
                                                                         : std::next(it);
    QVERIFY(cells == CellsOf(b));
}

// The tool buttons of the chip commands run them; every command goes into
// the log with its result, time and chip, and the log saves as text.
void TAppTests::CommandLogKeepsEveryCommandAndSavesAsText() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = WriteFile(dir, "words.hex", WordsHex(8).c_str());
    w.Open1Click();
    {
        TMessageCatcher catcher;
        w.Program1->trigger();
        w.DeviceIdButton->click();
        w.VerifyButton->click();
        w.Erase1->trigger();
        QCOMPARE(catcher.Texts.size(), 3);
    }
    const QStringList lines = w.CommandLog().Lines();
    QCOMPARE(lines.size(), 4);
    const QStringList names{QStringLiteral("Erase + Program + Verify"), QStringLiteral("Device ID"),
                            QStringLiteral("Verify"), QStringLiteral("Erase")};
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].contains(QStringLiteral("  ") + names[i] + QStringLiteral("  PIC16F877, LPT 1  ")),
                 qPrintable(lines[i]));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  .* \\d+\\.\\d s  "))
                     .match(lines[i])
                     .hasMatch(),
                 qPrintable(lines[i]));
    }
    QVERIFY(lines[0].endsWith(QStringLiteral("Down load data 8 words complete")));
    QVERIFY2(lines[1].contains(QStringLiteral("PIC16F877 rev 0 (device ID 0x09A0)")), qPrintable(lines[1]));
    QVERIFY2(lines[2].contains(QStringLiteral("Verify OK")), qPrintable(lines[2]));
    QVERIFY(lines[3].endsWith(QStringLiteral("Erased the PIC16F877 (Blank check reads it back)")));

    const QString saved = dir.filePath(QStringLiteral("log.txt"));
    QString error;
    QVERIFY(w.CommandLog().SaveTo(saved, &error));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QVERIFY(!w.CommandLog().SaveTo(dir.filePath(QStringLiteral("no/such/folder/log.txt")), &error));
    QVERIFY(!error.isEmpty());
}

// After a run that programmed the chip the chip view shows what it wrote
// and verified; after a stopped read it says the chip side is partial.
void TAppTests::ChipViewAfterARunAndAfterAStoppedRead() {
    QTemporaryDir dir;
    TFixture f;
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = WriteFile(dir, "words.hex", WordsHex(8).c_str());
    f.SaveFile = dir.filePath(QStringLiteral("read.hex")).toStdString();
    w.Open1Click();
    TChipView& view = w.ChipView();
    {
        TMessageCatcher catcher;
        w.Program1->trigger();
    }
    view.ShowSource(TViewSource::Chip);
    QCOMPARE(view.ShownText(7), QStringLiteral("2807"));
    QVERIFY2(view.Heading->text().contains(QStringLiteral("as the run wrote and verified it")),
             qPrintable(view.Heading->text()));

    bool asked = false;
    QObject::connect(w.Gau1, &QProgressBar::valueChanged, &w, [&] {
        if (!asked && w.Gau1->value() >= 5) {
            asked = true;
            w.Stop1Click();
        }
    });
    TMessageCatcher catcher;
    w.ReadChip1->trigger();
    QVERIFY(asked);
    QVERIFY2(view.Heading->text().contains(QStringLiteral("stopped: partial")),
             qPrintable(view.Heading->text()));
}

void TAppTests::RunErrorsSayWhereAndWhatTheChipHolds_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("first"); // the specified message, as it stands
    QTest::addColumn<QString>("then");  // what the window adds after it
    QTest::newRow("checksum error in the second record")
        << ""
        << ":04000000831603134D\n:02000400FE2FCC\n:00000001FF\n"
        << "Check sum error !"
        << "The checksum error is in the file (line 2";
    QTest::newRow("verify error") << "stuck:0x0001:0x0001"
                                  << ":04000000831603134D\n:00000001FF\n"
                                  << "Verify error !"
                                  << "The chip answered as a PIC16F877 before the erase; the chip "
                                     "was erased and 1 word written and verified before it";
}

// The window's run keeps its messages for a checksum error and a verify
// mismatch, and adds a second that says where, what the chip holds now
// and what to do next.
void TAppTests::RunErrorsSayWhereAndWhatTheChipHolds() {
    QFETCH(QString, fault);
    QFETCH(QString, hex);
    QFETCH(QString, first);
    QFETCH(QString, then);
    QTemporaryDir dir;
    TSimSettings settings;
    if (!fault.isEmpty())
        QVERIFY(ApplySimFault(fault.toStdString(), settings, nullptr));
    TFixture f(settings);
    TForm1& w = *f.Form;
    f.Start();
    f.ChosenFile = WriteFile(dir, "file.hex", hex.toLatin1().constData());
    w.Open1Click();
    TMessageCatcher catcher;
    w.Program1->trigger();
    QCOMPARE(catcher.Texts.size(), 2);
    QVERIFY2(catcher.Texts[0].startsWith(first), qPrintable(catcher.Texts[0]));
    QVERIFY2(catcher.Texts[1].startsWith(then), qPrintable(catcher.Texts[1]));
}
