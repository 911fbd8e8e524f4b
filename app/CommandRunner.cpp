// The main window's commands that drive the lines: how each one starts and
// ends (the input gate, the busy look, the log), the specified run with its
// device check, the chip commands through the library, and the time and
// progress they show.
#include "app/Utolvik.h"

#include "app/ChipView.h"
#include "app/CommandLog.h"
#include "app/Options.h"
#include "app/Settings.h"
#include "app/SpeedButton.h"
#include "host/BitDelay.h"
#include "host/LptPorts.h"
#include "host/registry/Hosts.h"
#include "job/HexFile.h"
#include "job/ResultText.h"
#include "job/WindowTexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTime>
#include <QToolButton>

namespace tolvik {

namespace {

// The gauge's label during a chip command: what the command does to the chip.
QString GaugeName(const QString& what) {
    static const std::pair<const char*, const char*> names[] = {
        {"after Read", "Reading"},
        {"after Verify", "Verifying"},
        {"after Blank check", "Blank checking"},
        {"after Device ID", "Reading the device ID"},
    };
    for (const auto& [command, name] : names)
        if (what == QLatin1String(command))
            return QString::fromLatin1(name);
    return QStringLiteral("Programming");
}

// A pass over events every few milliseconds keeps the window live and
// Stop heard without a pass at every cell of a fast command.
constexpr std::int64_t PassEveryNs = 20'000'000;

} // namespace

void TForm1::PassOverEvents() {
    // Qt counts a close request among user input, so a pass that excluded
    // input would keep the close box from stopping a run. Every event is
    // taken instead, and the keyboard and mouse input among them dropped:
    // no command can start inside another. Only Stop gets through.
    TInputGate gate(StopButton, [this] {
        if (Busy)
            Stop1Click();
    });
    TInputGate* const outer = Gate;
    Gate = &gate;
    QCoreApplication::processEvents();
    Gate = outer;
}

void TForm1::ShowMessage(TMessageKind /*kind*/, const std::string& text) {
    // Every message of the run ends it: the result is in.
    ResultIn();
    ShowBox(text);
}

void TForm1::ShowBox(const std::string& text, const std::string& detail) {
    const std::string shown = Capitalised(text);
    if (CommandRunning)
        CommandMessages << ScreenText(shown);
    ShowMessageBox(this, shown, detail);
}

void TForm1::LogCommand() {
    const std::int64_t end = ResultNs.value_or(LineClock().NowNanoseconds());
    const QString where = OtherHost ? QString::fromStdString(std::string(HostInUse.Host->Name()))
                                    : QStringLiteral("LPT %1").arg(State_.LptNumber);
    const QString chip =
        QStringLiteral("%1, %2").arg(QString::fromLatin1(SelectedPart().Name), where);
    const QString result =
        CommandMessages.isEmpty() ? StatusPanel1->text() : CommandMessages.join(QLatin1Char('\n'));
    Log_->Add(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), CommandName, chip,
              QStringLiteral("%1 s").arg(static_cast<double>(end - CommandStartNs) / 1e9, 0, 'f', 1),
              result);
}

void TForm1::ResultIn() {
    if (!Busy || ResultNs)
        return;
    ResultNs = LineClock().NowNanoseconds();
    ShowRunTime(1, 1);
    Stop1->setEnabled(false);
    StopButton->setEnabled(false);
}

bool TForm1::Confirm(const std::string& question) {
    if (Hooks.Confirm)
        return Hooks.Confirm(question);
    // Asked inside a pass over events, the answer must get through the gate.
    if (Gate != nullptr)
        Gate->SetOpen(true);
    QMessageBox box(QMessageBox::Question, QStringLiteral("TOLVIK"), ScreenText(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    if (Gate != nullptr)
        Gate->SetOpen(false);
    return yes;
}

void TForm1::NameGauge(const QString& what) {
    Label1->setText(what);
    Label1->adjustSize();
}

void TForm1::RunLineCommand(const QString& name, std::function<void()> command) {
    if (!StartupDone) {
        HeldCommands.emplace_back(name, std::move(command));
        return;
    }
    if (CommandRunning)
        return;
    // The host chosen in Options, opened now if it is not yet; a host that
    // cannot open has said why, and nothing runs.
    if (!UseChosenHost())
        return;
    CommandName = name;
    BeginCommand();
    // The board chosen in Options, for the run, Erase and Reset alike.
    if (!OtherHost)
        PortLines.SetWiring(Form2_->SelectedWiring());
    command();
    DropFailedHost();
    EndCommand();
}

void TForm1::DropFailedHost() {
    if (!OtherHost)
        return;
    const std::string error = OtherHost->Finish();
    if (error.empty())
        return;
    // What the command read after the failure means nothing: the user is
    // told, and the next command opens the host afresh.
    Refusal = HostFailedText(HostInUse.Host->Name(), error);
    // Its close has nothing more to tell.
    [[maybe_unused]] const std::string again = CloseOtherHost();
    SetPortStatusText(HostClosedStatusText(HostInUse.Host->Name()));
    ShowBox(Refusal);
}

void TForm1::BeginCommand() {
    CommandRunning = true;
    StopPressed = false;
    ResultNs.reset();
    CommandNote.clear();
    CommandMessages.clear();
    CommandStartNs = LineClock().NowNanoseconds();
    LastPassNs = CommandStartNs;
    LastPercent = -1;
    TimeLeft.Start(CommandStartNs);
    StatusPanel1->clear();
    ShowBusy(true);
}

void TForm1::EndCommand() {
    // Input given while the command ran is dropped, as the disabled
    // commands promised, rather than start them once it is over.
    PassOverEvents();
    LogCommand();
    ShowBusy(false);
    NameGauge(QStringLiteral("Programming"));
    CommandRunning = false;
    if (StopAsked)
        close();
}

void TForm1::ShowBusy(bool busy) {
    Busy = busy;
    // Input is dropped during a command: whatever it would reach shows
    // disabled, and Stop enabled.
    for (QAction* a :
         {Open1, Erase1, Reset1, ReadChip1, BlankCheck1, DeviceId1, ChipView1, Options1, About2})
        a->setEnabled(!busy);
    for (QToolButton* b : {SpeedButton1, SpeedButton3, SpeedButton5, SpeedButton6, ReadButton,
                           BlankCheckButton, DeviceIdButton})
        b->setEnabled(!busy);
    VerifyButton->setEnabled(RunCommandEnabled && !busy);
    for (QRadioButton* r : {pic877, pic877a})
        r->setEnabled(!busy);
    OtherPart->SetEnabled(!busy);
    Recent1->menuAction()->setEnabled(!busy);
    Program1->setEnabled(RunCommandEnabled && !busy);
    SpeedButton2->setEnabled(RunCommandEnabled && !busy);
    Verify1->setEnabled(RunCommandEnabled && !busy);
    Stop1->setEnabled(busy);
    StopButton->setEnabled(busy);
    if (busy) {
        setCursor(Qt::WaitCursor);
        Edit1->setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
        Edit1->setCursor(Qt::ArrowCursor);
    }
}

void TForm1::RunHeldCommands() {
    std::vector<std::pair<QString, std::function<void()>>> held;
    held.swap(HeldCommands);
    for (auto& [name, command] : held)
        RunLineCommand(name, std::move(command));
}

void TForm1::SpeedButton1Click() {
    if (Form2_->WholeChipChosen()) {
        RunLineCommand(QStringLiteral("Erase + Program + Verify (whole chip)"), [this] {
            if (ReloadIfChanged())
                RunWholeChip();
        });
        return;
    }
    RunLineCommand(QStringLiteral("Erase + Program + Verify"), [this] {
        if (!ReloadIfChanged())
            return;
        // The run itself writes without asking which chip answers: a
        // PIC16F873 would take an 877 file and fold 0x1FFF onto 0x0FFF.
        // The device ID comes first, on the port the run is about to use.
        LastOutcome.reset();
        ApplyPortChoice();
        const TPart& part = SelectedPart();
        const TDeviceCheck check =
            TWholeChipJob(Programmer()).CheckDevice({TDevicePolicy::Named, &part});
        if (check.Verdict != TDeviceVerdict::Accepted) {
            ShowRunTime(1, 1);
            if (!StopAsked)
                ShowBox(RunRefusalText(check, part, PortHint()));
            return;
        }
        LastOutcome = Hex->RunProgramming();
        ResultIn();
        ShowProgrammed(LastOutcome == TRunOutcome::Completed, false);
        // A signal ends the run without a word; a user who closed the
        // window is told what the chip holds before it goes.
        if (StopAsked && !CloseByUser)
            return;
        if (LastOutcome == TRunOutcome::Completed && !StopAsked)
            NoteLeftOut();
        else if (LastOutcome == TRunOutcome::ChecksumError)
            ShowBox(ChecksumFollowUpText(ReadLoadedText().Detail, State_.WordsWritten));
        else if (LastOutcome == TRunOutcome::VerifyError)
            // The word that read back wrong is counted among those written.
            ShowBox(VerifyFollowUpText(part, std::max(State_.WordsWritten - 1, 0)));
        else if (LastOutcome == TRunOutcome::Interrupted)
            ShowBox(
                ChipAfterStopText(Hex->ChipErased(), State_.WordsWritten, ProgramWordsLoaded()));
    });
}

void TForm1::SpeedButton3Click() {
    if (CommandRunning || !Confirm(EraseQuestionText(SelectedPart())))
        return;
    RunLineCommand(QStringLiteral("Erase"), [this] {
        Programmer().EraseDevice();
        Programmer().ReleaseDataLine();
        StatusPanel1->setText(QString::fromStdString(EraseDoneText(SelectedPart())));
        ChipView_->SetChip({}, {}, QStringLiteral("not read since Erase"));
    });
}

void TForm1::SpeedButton5Click() {
    RunLineCommand(QStringLiteral("Reset"), [this] {
        Programmer().ResetTarget();
        StatusPanel1->setText(QString::fromStdString(ResetDoneText()));
    });
}

void TForm1::ReadChip1Click() {
    if (CommandRunning)
        return;
    std::optional<std::string> path;
    if (Hooks.ChooseSaveFile) {
        path = Hooks.ChooseSaveFile();
    } else {
        const QString name = QFileDialog::getSaveFileName(
            this, QStringLiteral("Read chip into"), LoadRemembered().LastFolder,
            QStringLiteral("Intel hex  file (*.hex);;All  files (*)"));
        if (!name.isEmpty()) {
            path = QFile::encodeName(name).toStdString();
            RememberFolder(QFileInfo(name).absolutePath());
        }
    }
    if (!path)
        return;
    RunLineCommand(QStringLiteral("Read chip"), [this, file = *path] {
        RunChipCommand(QStringLiteral("after Read"), [this, &file](TChipCommands& job) {
            return job.ReadChip(
                file, [this](const std::string& reason) { return AskSaveProtected(reason); });
        });
    });
}

void TForm1::Verify1Click() {
    if (!RunCommandEnabled)
        return;
    RunLineCommand(QStringLiteral("Verify"), [this] {
        if (!ReloadIfChanged())
            return;
        const std::optional<TChipImage> image = LoadedImage();
        if (image)
            RunChipCommand(QStringLiteral("after Verify"),
                           [&image](TChipCommands& job) { return job.Verify(*image); });
    });
}

void TForm1::BlankCheck1Click() {
    RunLineCommand(QStringLiteral("Blank check"), [this] {
        RunChipCommand(QStringLiteral("after Blank check"),
                       [](TChipCommands& job) { return job.BlankCheck(); });
    });
}

void TForm1::DeviceId1Click() {
    RunLineCommand(QStringLiteral("Device ID"), [this] {
        RunChipCommand(QStringLiteral("after Device ID"),
                       [](TChipCommands& job) { return job.DeviceId(); });
    });
}

void TForm1::Stop1Click() {
    if (!Busy || StopPressed)
        return;
    StopPressed = true;
    StatusPanel1->setText(QStringLiteral("Stopping..."));
}

void TForm1::RunWholeChip() {
    const std::optional<TChipImage> image = LoadedImage();
    if (!image)
        return;
    RunChipCommand(QStringLiteral("after the whole-chip run"),
                   [this, &image](TChipCommands& job) {
                       TCommandReport report = job.ProgramWholeChip(*image);
                       if (report.Outcome != TCommandOutcome::DeviceRefused &&
                           report.Outcome != TCommandOutcome::FileRefused)
                           ShowProgrammed(report.Outcome == TCommandOutcome::Done, true);
                       return report;
                   });
}

void TForm1::ShowProgrammed(bool verified, bool wholeChip) {
    if (!verified) {
        ChipView_->SetChip({}, {}, QStringLiteral("not read since the run that stopped"));
        return;
    }
    // What the run wrote and read back is what the chip holds there.
    TWordImage cells = TChipJob::FileCells(ReadLoadedText().Image);
    if (!wholeChip)
        std::erase_if(cells, [](const auto& cell) {
            return cell.first >= ConfigSpaceStart && cell.first != ConfigWordAddress;
        });
    ChipView_->SetChip(cells, {}, QStringLiteral("as the run wrote and verified it"));
}

void TForm1::RunChipCommand(const QString& what,
                            const std::function<TCommandReport(TChipCommands&)>& job) {
    ApplyPortChoice();
    Gau1->setValue(0);
    NameGauge(GaugeName(what));
    // Fast timing for these commands only: the window's run keeps its own.
    const TTimingProfile timing =
        Form2_->FastTimingChosen()
            ? FastTimingProfile(
                  FastBitDelay({}, OtherHost ? nullptr : &Form2_->SelectedWiring()).Us)
            : SpecTimingProfile;
    Programmer().SetTiming(timing);
    TChipCommands commands(
        Programmer(), SelectedPart(), PortHint(),
        [this](long done, long total) { JobProgress(done, total); },
        [this] { return StopRequested(); });
    Programmer().WatchMoves([this](int sent, int planned) { MoveProgress(sent, planned); });
    TCommandReport report = job(commands);
    Programmer().WatchMoves({});
    Programmer().SetTiming(SpecTimingProfile);
    ResultIn();
    const double seconds = static_cast<double>(*ResultNs - CommandStartNs) / 1e9;
    if (!report.Status.empty())
        SetTimePanel(QStringLiteral("%1 (%2 s)")
                         .arg(QString::fromStdString(report.Status))
                         .arg(seconds, 0, 'f', 1));
    // A stopped command's cells are what it read before the stop, if any.
    if (report.Outcome == TCommandOutcome::Interrupted)
        ChipView_->SetChip(report.Chip, report.Differing,
                           what + QStringLiteral(", stopped: partial, only the cells shown were read"));
    else if (!report.Chip.empty())
        ChipView_->SetChip(report.Chip, report.Differing, what);
    LastReport = report;
    // A close request or a signal ends the command without a box: the
    // window closes next.
    if (!report.Text.empty() && (!StopAsked || CloseByUser))
        ShowBox(report.Text);
}

void TForm1::ApplyPortChoice() {
    if (OtherHost) {
        SetPortStatusText({});
        return;
    }
    // As the window's run takes it: the Options window at the command's start.
    switch (Form2_->SelectedPort()) {
    case 1:
        State_.LptNumber = 1;
        State_.LptBase = Lpt1Base;
        break;
    case 2:
        State_.LptNumber = 2;
        State_.LptBase = Lpt2Base;
        break;
    default:
        break;
    }
    ShowPortStatus(State_.LptNumber, State_.LptBase);
}

long TForm1::ProgramWordsLoaded() const {
    long words = 0;
    // Counted as the run takes the file, whatever doubts the loader has of it.
    for (const auto& [address, word] :
         ParseChipImage(LoadedText(), 0xFF, WidestParts()).Image.Words)
        words += address < ConfigSpaceStart ? 1 : 0;
    return words;
}

std::string TForm1::PortHint() const {
    return WindowHostHint(OtherHost ? *HostInUse.Host : LptHost(), State_.LptNumber);
}

std::string TForm1::LoadedText() const {
    return {State_.HexBuffer.data(), static_cast<std::size_t>(std::max(State_.HexLast + 1, 0))};
}

THexReadResult TForm1::ReadLoadedText() const {
    // Through the loader the command line uses.
    return ReadHexText(LoadedText());
}

std::optional<TChipImage> TForm1::LoadedImage() {
    // With the command line's doubts; the part is checked against it later.
    const THexReadResult file = ReadLoadedText();
    std::string problem;
    switch (file.Error) {
    case THexReadError::None:
        break;
    case THexReadError::ChecksumError:
        problem = ChecksumErrorText;
        break;
    case THexReadError::NotIntelHex:
        problem = NotIntelHexText;
        break;
    case THexReadError::FileError:
    case THexReadError::TooLarge:
    case THexReadError::Doubtful:
        ShowBox("The file cannot be taken: " + HexRefusalText(file, false));
        return std::nullopt;
    }
    if (problem.empty() && !file.EndRecord) {
        TImageCheck check;
        check.Problem = TImageProblem::NoEndRecord;
        problem = "The " + ImageProblemText(check, TImageUse::Program, nullptr);
    }
    if (!problem.empty()) {
        ShowBox(problem, file.Detail);
        return std::nullopt;
    }
    if (!file.Warnings.empty()) {
        std::string text = "Taken, but perhaps not as meant:";
        for (const std::string& warning : file.Warnings)
            text += "\n" + warning;
        ShowBox(text);
    }
    return file.Image;
}

bool TForm1::AskSaveProtected(const std::string& reason) {
    if (Hooks.SaveProtected)
        return Hooks.SaveProtected(reason);
    return QMessageBox::question(this, windowTitle(),
                                 ScreenText(reason + ".\nSave what the chip shows all the same?"),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::JobProgress(long done, long total) {
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    const std::int64_t now = LineClock().NowNanoseconds();
    TimeLeft.Count(done, total, now);
    if (percent != LastPercent) {
        LastPercent = percent;
        Gau1->setValue(percent);
        Gau1->repaint();
    }
    PassIfDue(done, total, now, done == total);
}

void TForm1::MoveProgress(int sent, int planned) {
    const std::int64_t now = LineClock().NowNanoseconds();
    TimeLeft.Move(sent, planned, now);
    PassIfDue(TimeLeft.Done(), TimeLeft.Total(), now, false);
}

void TForm1::ShowRunProgress(const TRunProgress& progress) {
    Gau1->setValue(progress.Percent);
    // The run holds the GUI thread; paint now rather than from the event loop.
    Gau1->repaint();
    if (!CommandRunning)
        return;
    // Each word's step answers the desktop (window-manager pings, close
    // requests, SIGTERM) as the gauge always has; the reports of a long
    // counter move come every few dozen increments, and pass as chip
    // commands do.
    // In microseconds: the time left is told by the line time the run has
    // left, the counter's moves with the words.
    const auto doneUs = static_cast<long>(progress.WorkDoneNs / 1000);
    const auto totalUs = static_cast<long>(progress.WorkTotalNs / 1000);
    const std::int64_t now = LineClock().NowNanoseconds();
    TimeLeft.Count(doneUs, totalUs, now);
    PassIfDue(doneUs, totalUs, now, progress.GaugeStep);
}

void TForm1::PassIfDue(long done, long total, std::int64_t now, bool force) {
    if (!force && now - LastPassNs < PassEveryNs)
        return;
    LastPassNs = now;
    ShowRunTime(done, total);
    PassOverEvents();
}

void TForm1::ShowRunTime(long done, long total) {
    const std::int64_t nowNs = ResultNs.value_or(LineClock().NowNanoseconds());
    const std::int64_t elapsedNs = nowNs - CommandStartNs;
    const auto clock = [](std::int64_t ns) {
        const std::int64_t s = ns / 1'000'000'000;
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    if (StopPressed)
        return; // "Stopping..." stays until the command has ended
    if (done >= total) {
        SetTimePanel(QStringLiteral("%1 s").arg(static_cast<double>(elapsedNs) / 1e9, 0, 'f', 1));
        return;
    }
    QString text = clock(elapsedNs);
    if (const std::optional<std::int64_t> left = TimeLeft.LeftNs(nowNs))
        text += QStringLiteral(", %1 left").arg(clock(*left));
    SetTimePanel(text);
}

void TForm1::NoteLeftOut() {
    // After the run, which has said all it has to say of the file: a file
    // the loader doubts gets no second word here.
    const THexReadResult file = ReadLoadedText();
    if (file.Error != THexReadError::None)
        return;
    const std::string leftOut = LeftOutText(file.Image);
    if (leftOut.empty())
        return;
    ShowBox("Not written: " + leftOut +
                             ". This run programs program memory and the configuration word "
                             "only, and its erase may have cleared what the chip held there.\n"
                             "To write them, choose \"whole chip\" under Programming in Options "
                             "and run again.");
}

void TForm1::SetTimePanel(const QString& text) {
    StatusPanel1->setText(CommandNote.isEmpty() ? text : CommandNote + QStringLiteral("; ") + text);
}

} // namespace tolvik
