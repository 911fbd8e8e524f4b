#pragma once

#include "app/ChipCommands.h"
#include "app/InputGate.h"
#include "app/LineTimer.h"
#include "app/Messages.h"
#include "app/Options.h"
#include "app/OtherPartChoice.h"
#include "hex/FrontEndServices.h"
#include "hex/HexProgrammer.h"
#include "host/BoardFiles.h"
#include "host/HostRegistry.h"
#include "host/PortBackend.h"
#include "icsp/Icsp.h"
#include "icsp/LineStack.h"
#include "icsp/ProgrammerState.h"
#include "job/HexFile.h"
#include "job/TimeLeft.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QTimer;
class QToolButton;

namespace tolvik {

class TChipView;
class TCommandLog;
class TForm2;
class TForm3;
class TForm4;

// What the main window needs beyond the port and the line timer. Empty
// members take the program's own behaviour.
struct TForm1Hooks {
    // The open dialog OpenD1: the chosen file's full name, or nullopt.
    std::function<std::optional<std::string>()> ChooseFile;
    // The save dialog of Read chip: the file's full name, or nullopt.
    std::function<std::optional<std::string>()> ChooseSaveFile;
    // Read chip found the chip protected: the reason; whether to save what
    // the chip shows all the same. Empty: a question box.
    std::function<bool(const std::string& reason)> SaveProtected;
    // Ends the program with the status given (QCoreApplication::exit).
    std::function<void(int status)> EndProgram;
    // The message shown when the port is out of reach; the port's own
    // refusal goes to its details. Empty: the advice for LPT1 over ppdev.
    std::string MissingPortText;
    // The board given at start: the lines take its idle levels from the
    // first write, and Options starts on it.
    std::optional<TBoardChoice> Board;
    // The host given at start (--host, or the host of a --board preset),
    // with its setting and its board (a preset's name or a file's path):
    // Options starts on it rather than on the one remembered.
    const THostEntry* Host = nullptr;
    std::string HostSetting;
    std::optional<std::string> HostBoard;
    // A yes-or-no question (Erase, a close during a command): true for yes.
    std::function<bool(const std::string& question)> Confirm;
};

// The main window. It owns the programmer state, HighResTimer1 (through the
// line timer), the line operations over the port it is given, and the
// Options, About and calibration-notice windows, which it creates hidden.
class TForm1 final : public QMainWindow, public TFrontEndServices {
    Q_OBJECT

public:
    // The port's DriverStarted is settled already. Without a line timer the
    // window makes HighResTimer1 itself.
    explicit TForm1(TPortBackend& port, std::unique_ptr<TLineTimer> timer = nullptr,
                    TForm1Hooks hooks = {});
    ~TForm1() override;

    // TDeviceSelection
    const TPart& SelectedPart() const override;
    // Selects the part: its own radio button, or Other with the part in the list.
    void SelectPart(const TPart& part);
    // TFrontEndServices
    std::optional<std::string> ChooseHexFile() override;
    void SetCaption(const std::string& caption) override;
    void SetWordCountText(const std::string& text) override;
    void SetRunCommandEnabled(bool enabled) override;
    void SetGauge(int percent) override;
    void ShowRunProgress(const TRunProgress& progress) override;
    void ShowMessage(TMessageKind kind, const std::string& text) override;
    void ProcessPendingEvents() override;
    int SelectedPort() const override;
    void SetPortStatusText(const std::string& text) override;
    bool StopRequested() const override;

    // A close request, or SIGTERM/SIGHUP when fromSignal: a command under way
    // stops at its next word and the window closes after it; otherwise the
    // window closes now. A signal also ends open dialogs and message boxes.
    void RequestStop(bool fromSignal);
    // Opens this file after the start-up check, as Open does with a chosen one.
    void OpenAfterStartup(const std::string& fileName);

    // Writes the port status text into the first status panel.
    void ShowPortStatus(std::int32_t number, std::uint16_t base);
    // Options closed with another board chosen: the lines go to the state a
    // command leaves them in, on that board, at once.
    void UseChosenBoard();
    // The lines go over the host chosen in Options: another host is opened
    // (the one left releases its lines first) and its lines put at rest.
    // Between commands only. False, after a message that says what is
    // missing and what to do, when the host cannot open: the window then
    // has no host until one opens.
    bool UseChosenHost();
    // Why the host chosen did not open; empty while it is open.
    const std::string& HostRefusal() const { return Refusal; }

    // Handlers of the menu and the tool bar.
    void Open1Click();
    void Exit1Click();
    void SpeedButton4Click();
    void SpeedButton1Click(); // Erase + Program + Verify
    void SpeedButton3Click(); // Erase
    void SpeedButton5Click(); // Reset
    void Options1Click();
    void Ab1Click();
    void SpeedButton6Click();
    void Timer1Timer();
    // The commands beyond the window's own three.
    void ReadChip1Click();
    void Verify1Click();
    void BlankCheck1Click();
    void DeviceId1Click();
    void Stop1Click();
    void ChipView1Click();

    ProgrammerState& State() { return State_; }
    TIcsp& Programmer() { return Lines().Icsp(); }
    TClock& LineClock() { return Timer_->Clock(); }
    // True once the start-up check has calibrated the timer.
    bool StartupCheckDone() const { return StartupDone; }
    // The outcome of the last programming run, for tests and the log.
    std::optional<TRunOutcome> LastRunOutcome() const { return LastOutcome; }
    // The report of the last whole-chip run or chip command.
    std::optional<TCommandReport> LastCommandReport() const { return LastReport; }
    TChipView& ChipView() { return *ChipView_; }
    TCommandLog& CommandLog() { return *Log_; }

    TForm2& Form2() { return *Form2_; }
    TForm3& Form3() { return *Form3_; }
    TForm4& Form4() { return *Form4_; }

    // Components, named as on the form.
    QAction* Open1 = nullptr;
    QMenu* Recent1 = nullptr; // the files opened last, newest first
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Program1 = nullptr;
    QAction* Erase1 = nullptr;
    QAction* Reset1 = nullptr;
    QAction* Options1 = nullptr;
    QAction* About2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel3 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Bevel2 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* pic877 = nullptr;
    QRadioButton* pic877a = nullptr;
    std::unique_ptr<TOtherPartChoice> OtherPart; // the parts without a button of their own
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Bevel4 = nullptr;
    QProgressBar* Gau1 = nullptr;
    QLabel* StatusPanel0 = nullptr; // StatusBar1's first panel, 200 pixels
    QLabel* StatusPanel1 = nullptr; // its second panel: a command's time and result
    QTimer* Timer1 = nullptr;
    // The Run menu's commands after the window's own three.
    QAction* ReadChip1 = nullptr;
    QAction* Verify1 = nullptr;
    QAction* BlankCheck1 = nullptr;
    QAction* DeviceId1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* ChipView1 = nullptr;
    QAction* CommandLog1 = nullptr; // View: every command of the session
    // Tool buttons of the chip commands beyond the specified three.
    QToolButton* ReadButton = nullptr;
    QToolButton* VerifyButton = nullptr;
    QToolButton* BlankCheckButton = nullptr;
    QToolButton* DeviceIdButton = nullptr;
    QToolButton* StopButton = nullptr;

signals:
    // The start-up check has ended with port access: calibrated, notice hidden.
    void StartupCheckFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenu();
    // Open's dialog (or the file given), and the load: a loaded file is
    // remembered with what it held, and among the recent files.
    std::optional<std::string> AskForHexFile();
    bool LoadChosenFile();
    // Before Program and Verify: a file changed on disk since it was loaded
    // is loaded again; false when it no longer loads (the load said why).
    bool ReloadIfChanged();
    void OpenRecent(const QString& fullName);
    void ListRecentFiles();
    // The second status panel: the command's note (a reload) and its time.
    void SetTimePanel(const QString& text);
    void BuildComponents();
    void FormCreate();
    // Runs a command that drives the lines, unless another one is under way.
    // Before the start-up check is done it is held back and run afterwards.
    // The name goes to the command log.
    void RunLineCommand(const QString& name, std::function<void()> command);
    void RunHeldCommands();
    // While a command runs its commands show disabled and the window busy.
    void BeginCommand();
    void EndCommand();
    // A pass over pending events inside a command: everything but input.
    void PassOverEvents();
    void ShowBusy(bool busy);
    // A message box, noted for the command log when a command shows it.
    void ShowBox(const std::string& text, const std::string& detail = {});
    void LogCommand();
    // After a programming run: what it wrote and verified is the chip's,
    // or the chip view's chip side is out of date.
    void ShowProgrammed(bool verified, bool wholeChip);
    // The command has its result: the clock stops and Stop greys, before
    // the message that says it.
    void ResultIn();
    // A yes-or-no question, answered with the window's input open.
    bool Confirm(const std::string& question);
    // What the gauge's label says during a command: "Programming" unless
    // the command only reads.
    void NameGauge(const QString& what);
    // Shows the calibration notice on screen before the GUI thread is held.
    void PaintNotice();
    void EndProgram(int status);
    // The whole-chip run over the loaded text.
    void RunWholeChip();
    // After the window's own run: what the file holds that it left out.
    void NoteLeftOut();
    bool AskSaveProtected(const std::string& reason);
    // The body of a chip command under way: the port and timing of
    // Options, the gauge and the time panel, then its report in a message
    // box, the status bar and the chip view.
    void RunChipCommand(const QString& what,
                        const std::function<TCommandReport(TChipCommands&)>& job);
    void ApplyPortChoice();
    // The lines in use: the parallel port's, or another host's.
    TLineStack& Lines() { return OtherLines ? *OtherLines : PortLines; }
    // UseChosenHost without the message.
    bool OpenChosenHost();
    bool HostReady() const;
    // The missing-driver message: the one given, else the advice for LPT1.
    std::string PortRefusalText() const;
    // Closes another host, if one is open; the reason when it failed on
    // the way (the lines it was to let go of may still be driven).
    std::string CloseOtherHost();
    // Closes the host left (switching hosts, closing the window) and says
    // so when it failed on the way out.
    void LeaveOtherHost();
    // After a command: a host that failed on the way (an adapter
    // unplugged) is said to have failed and closed.
    void DropFailedHost();
    // The first status panel on another host.
    std::string OtherHostStatus() const;
    // Where the port is chosen, as the advice for a silent chip names it.
    std::string PortHint() const;
    // The program-memory words of the loaded file, as a stopped run counts them.
    long ProgramWordsLoaded() const;
    // The text as Open loaded it.
    std::string LoadedText() const;
    THexReadResult ReadLoadedText() const;
    // The loaded text read as a chip image; nullopt after saying why.
    std::optional<TChipImage> LoadedImage();
    void JobProgress(long done, long total);
    // A long move of the chip's counter inside a chip command.
    void MoveProgress(int sent, int planned);
    // The clock in the status bar: the time so far and the time left, or
    // the time taken once done reaches total.
    void ShowRunTime(long done, long total);
    // The clock shown and a pass over events: at once when forced, else
    // only when the last pass was a while ago (progress comes far oftener).
    void PassIfDue(long done, long total, std::int64_t now, bool force);
    void LoadedIntoView();

    ProgrammerState State_;
    TPortBackend& Port;
    std::unique_ptr<TLineTimer> Timer_;
    TLineStack PortLines; // the parallel port's, from start to end
    TForm1Hooks Hooks;
    // Another host, while Options chooses one and it is open, and the lines
    // over it; HostInUse is the choice the lines follow, Refusal why it did
    // not open.
    std::unique_ptr<TOpenHost> OtherHost;
    std::unique_ptr<TLineStack> OtherLines;
    THostChoice HostInUse;
    std::string Refusal;
    // Over the lines in use: made again when they change.
    std::unique_ptr<THexProgrammer> Hex;
    std::unique_ptr<QButtonGroup> DeviceGroup;
    std::unique_ptr<TForm3> Form3_;
    std::unique_ptr<TForm2> Form2_;
    std::unique_ptr<TForm4> Form4_;
    std::vector<std::pair<QString, std::function<void()>>> HeldCommands;
    std::unique_ptr<TCommandLog> Log_;
    QString CommandName;
    QStringList CommandMessages; // every message the command showed
    std::optional<TRunOutcome> LastOutcome;
    std::optional<TCommandReport> LastReport;
    std::unique_ptr<TChipView> ChipView_;
    std::int64_t CommandStartNs = 0;
    std::int64_t LastPassNs = 0;
    int LastPercent = -1;
    TTimeLeft TimeLeft;
    bool StopPressed = false; // the Stop command, during a command
    std::optional<std::string> FileToOpen;
    std::optional<std::string> ChosenName; // the name the last load was given
    struct TLoadedFile {
        std::string Name;
        QByteArray Digest;
    };
    std::optional<TLoadedFile> Loaded;
    QString CommandNote;
    bool StartupDone = false;
    bool CommandRunning = false;
    bool RunCommandEnabled = false;
    bool Busy = false; // a line command is under way
    bool StopAsked = false;
    bool CloseByUser = false; // the stop asked was the user's close, not a signal
    TInputGate* Gate = nullptr; // while a pass over events is under way
    // When the command's result came in (its message opened): the time
    // shown ends there, and Stop is greyed.
    std::optional<std::int64_t> ResultNs;
};

} // namespace tolvik
