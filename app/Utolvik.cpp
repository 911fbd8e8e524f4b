#include "app/Utolvik.h"

#include "app/ChipView.h"
#include "app/CommandLog.h"
#include "app/MissingPort.h"
#include "app/Options.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "app/SpeedButton.h"
#include "app/Unit4.h"
#include "app/WindowPlace.h"
#include "app/help.h"
#include "host/LptPorts.h"
#include "host/registry/Hosts.h"
#include "job/HexFile.h"
#include "job/ResultText.h"
#include "job/WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

// The pictures live in a static library: register them before first use.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace tolvik {

namespace {

constexpr int ClientWidth = 437;
constexpr int ClientHeight = 251;
constexpr int StatusBarHeight = 21;
constexpr std::uint32_t StartupCalibrationMs = 3000;
// How long the notice may take to reach the screen. A window manager
// answers within tens of milliseconds; without one nothing may come at all.
constexpr int NoticeExposeLimitMs = 1000;

QFrame* MakeFrame(QWidget* parent, QFrame::Shape shape, QFrame::Shadow shadow, QRect place) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    frame->setGeometry(place);
    return frame;
}

QLabel* MakeLabel(QWidget* parent, const char* text, QPoint place) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->move(place);
    label->adjustSize();
    return label;
}

// A picture and its drawing for screens scaled by two, and the greyed copies.
QIcon ButtonPicture(const char* name, int size, bool withGreyedCopy) {
    const QString base = QStringLiteral(":/pictures/") + QString::fromLatin1(name);
    QIcon icon;
    for (const int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        const QSize pixels(size * scale, size * scale);
        icon.addFile(base + suffix, pixels, QIcon::Normal);
        if (withGreyedCopy)
            icon.addFile(base + QStringLiteral("-grey") + suffix, pixels, QIcon::Disabled);
    }
    return icon;
}

QToolButton* MakeSpeedButton(QWidget* parent, QRect place, const char* hint, const char* picture,
                             int pictureSize, bool withGreyedCopy) {
    auto* button = new TSpeedButton(parent, pictureSize);
    button->setGeometry(place);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QString::fromUtf8(hint));
    button->setIcon(ButtonPicture(picture, pictureSize, withGreyedCopy));
    return button;
}

// What a file holds, to tell whether it changed since it was loaded; empty
// for one that cannot be read.
QByteArray FileDigest(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// One local file, taken as a copy whatever the source proposed: the window
// only reads it, and a source told that its file was moved deletes it. A
// source that offers no copy is refused.
bool TakeAsCopy(QDropEvent& event, bool commandRunning) {
    const QList<QUrl> urls = event.mimeData()->urls();
    if (commandRunning || urls.size() != 1 || !urls.constFirst().isLocalFile() ||
        !event.possibleActions().testFlag(Qt::CopyAction)) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

} // namespace

TForm1::TForm1(TPortBackend& port, std::unique_ptr<TLineTimer> timer, TForm1Hooks hooks)
    : Port(port), Timer_(timer ? std::move(timer) : MakeHighResLineTimer()),
      PortLines(State_, Port, Timer_->Clock(), *this),
      Hooks(std::move(hooks)), HostInUse{&LptHost(), {}, {}},
      Hex(std::make_unique<THexProgrammer>(State_, *this, PortLines.Icsp())) {
    InitPictures();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("TOLVIK  V3"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/tolvik.png")));
    BuildMenu();
    BuildComponents();
    FormCreate();
    // The other windows, created hidden in this order.
    Form3_ = std::make_unique<TForm3>(*this);
    Form2_ = std::make_unique<TForm2>(*this);
    Form2_->Restore(LoadRemembered());
    if (Hooks.Host != nullptr)
        Form2_->ChooseHost(*Hooks.Host, Hooks.HostSetting, Hooks.HostBoard);
    if (Hooks.Board)
        Form2_->ChooseBoard(*Hooks.Board);
    // Another host opens now, as the port was opened before the window;
    // a refusal is said by the start-up check.
    if (!Form2_->SelectedHost().IsParallelPort())
        OpenChosenHost();
    Form4_ = std::make_unique<TForm4>(*this);
    ChipView_ = std::make_unique<TChipView>(*this);
    Log_ = std::make_unique<TCommandLog>(*this);
    // The chip view names the part selected, whichever way it was chosen.
    connect(DeviceGroup.get(), &QButtonGroup::buttonToggled, this,
            [this] { ChipView_->SetPart(SelectedPart()); });
    connect(OtherPart->List, &QComboBox::currentIndexChanged, this,
            [this] { ChipView_->SetPart(SelectedPart()); });
    setAcceptDrops(true);
    CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

void TForm1::BuildMenu() {
    QMenu* file1 = menuBar()->addMenu(QStringLiteral("&File"));
    Open1 = file1->addAction(QStringLiteral(" &Open"));
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Recent1 = file1->addMenu(QStringLiteral("Open &recent"));
    connect(Recent1, &QMenu::aboutToShow, this, &TForm1::ListRecentFiles);
    N1 = file1->addSeparator();
    Exit1 = file1->addAction(QStringLiteral("&Exit"));

    QMenu* programdevices1 = menuBar()->addMenu(QStringLiteral("&Run"));
    Program1 = programdevices1->addAction(QStringLiteral("&Ereas+Program+Verify"));
    Program1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Program1->setEnabled(false);
    Erase1 = programdevices1->addAction(QStringLiteral("&Erase"));
    Erase1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Reset1 = programdevices1->addAction(QStringLiteral("Re&set"));
    Reset1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    programdevices1->addSeparator();
    ReadChip1 = programdevices1->addAction(QStringLiteral("&Read chip..."));
    ReadChip1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    Verify1 = programdevices1->addAction(QStringLiteral("&Verify"));
    Verify1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    Verify1->setEnabled(false);
    BlankCheck1 = programdevices1->addAction(QStringLiteral("&Blank check"));
    BlankCheck1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    DeviceId1 = programdevices1->addAction(QStringLiteral("&Device ID"));
    DeviceId1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    programdevices1->addSeparator();
    Stop1 = programdevices1->addAction(QStringLiteral("S&top"));
    Stop1->setShortcut(QKeySequence(Qt::Key_Escape));
    Stop1->setEnabled(false);
    ChipView1 = programdevices1->addAction(QStringLiteral("Chip &view"));

    QMenu* view1 = menuBar()->addMenu(QStringLiteral("&View"));
    view1->addAction(ChipView1);
    CommandLog1 = view1->addAction(QStringLiteral("Command &log"));
    CommandLog1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(CommandLog1, &QAction::triggered, this, [this] {
        Log_->show();
        Log_->raise();
    });

    Options1 = menuBar()->addAction(QStringLiteral("&Options"));

    QMenu* help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    About2 = help1->addAction(QStringLiteral("&About"));

    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(Program1, &QAction::triggered, this, &TForm1::SpeedButton1Click);
    connect(Erase1, &QAction::triggered, this, &TForm1::SpeedButton3Click);
    connect(Reset1, &QAction::triggered, this, &TForm1::SpeedButton5Click);
    connect(Options1, &QAction::triggered, this, &TForm1::Options1Click);
    connect(About2, &QAction::triggered, this, &TForm1::Ab1Click);
    connect(ReadChip1, &QAction::triggered, this, &TForm1::ReadChip1Click);
    connect(Verify1, &QAction::triggered, this, &TForm1::Verify1Click);
    connect(BlankCheck1, &QAction::triggered, this, &TForm1::BlankCheck1Click);
    connect(DeviceId1, &QAction::triggered, this, &TForm1::DeviceId1Click);
    connect(Stop1, &QAction::triggered, this, &TForm1::Stop1Click);
    connect(ChipView1, &QAction::triggered, this, &TForm1::ChipView1Click);
}

void TForm1::BuildComponents() {
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    setCentralWidget(client);

    Bevel1 = MakeFrame(client, QFrame::HLine, QFrame::Sunken, {0, 0, ClientWidth, 2});
    Bevel3 = MakeFrame(client, QFrame::HLine, QFrame::Raised, {0, 2, ClientWidth, 2});

    SpeedButton1 = MakeSpeedButton(client, {0, 7, 25, 26}, "Open file", "open", 14, false);
    SpeedButton2 =
        MakeSpeedButton(client, {26, 7, 31, 26}, "Erase + Program + Verify", "program", 16, true);
    SpeedButton2->setEnabled(false);
    SpeedButton3 = MakeSpeedButton(client, {62, 7, 27, 26}, "Erase only", "erase", 16, true);
    SpeedButton5 = MakeSpeedButton(client, {89, 7, 19, 17}, "Reset CPU", "reset", 16, true);
    SpeedButton6 = MakeSpeedButton(client, {106, 7, 18, 17}, "About product", "about", 16, true);
    SpeedButton4 = MakeSpeedButton(client, {125, 7, 19, 17}, "Exit", "exit", 16, true);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::Open1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    // The chip commands beyond the specified three, in a row of their own
    // beside the part choice.
    const auto chipButton = [client, this](int left, const char* hint, QStyle::StandardPixmap picture) {
        auto* button = new QToolButton(client);
        button->setGeometry(left, 48, 26, 26);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QString::fromUtf8(hint));
        button->setIcon(style()->standardIcon(picture));
        return button;
    };
    ReadButton = chipButton(182, "Read chip (Ctrl+R)", QStyle::SP_DialogSaveButton);
    VerifyButton = chipButton(210, "Verify (Ctrl+Y)", QStyle::SP_DialogApplyButton);
    VerifyButton->setEnabled(false);
    BlankCheckButton = chipButton(238, "Blank check (Ctrl+B)", QStyle::SP_FileDialogContentsView);
    DeviceIdButton = chipButton(266, "Device ID (Ctrl+I)", QStyle::SP_MessageBoxInformation);
    connect(ReadButton, &QToolButton::clicked, this, &TForm1::ReadChip1Click);
    connect(VerifyButton, &QToolButton::clicked, this, &TForm1::Verify1Click);
    connect(BlankCheckButton, &QToolButton::clicked, this, &TForm1::BlankCheck1Click);
    connect(DeviceIdButton, &QToolButton::clicked, this, &TForm1::DeviceId1Click);

    Label4 = new QLabel(QStringLiteral("PIC16F877 In-Circuit Serial Programming"), client);
    // Bold and larger, as large as the title's box allows in the font at hand.
    QFont titleFont = Label4->font();
    titleFont.setBold(true);
    for (int pixels = 14; pixels >= 9; --pixels) {
        titleFont.setPixelSize(pixels);
        if (QFontMetrics(titleFont).horizontalAdvance(Label4->text()) <= 279)
            break;
    }
    Label4->setFont(titleFont);
    QPalette titlePalette = Label4->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::blue);
    Label4->setPalette(titlePalette);
    Label4->setGeometry(150, 7, 279, 16);

    Bevel2 = MakeFrame(client, QFrame::HLine, QFrame::Sunken, {0, 36, 430, 5});

    RadioGroup1 = new QGroupBox(QStringLiteral("SELECT"), client);
    RadioGroup1->setGeometry(24, 48, 145, 97);
    // Siblings of the frame, not its items: exactly one is selected at a time.
    pic877 = new QRadioButton(QStringLiteral("PIC16F 877"), client);
    pic877->setGeometry(40, 72, 97, 17);
    pic877a = new QRadioButton(QStringLiteral("PIC16F 877 A"), client);
    pic877a->setGeometry(40, 104, 120, 17);
    DeviceGroup = std::make_unique<QButtonGroup>();
    DeviceGroup->addButton(pic877);
    DeviceGroup->addButton(pic877a);
    pic877->setChecked(true);
    OtherPart = std::make_unique<TOtherPartChoice>(client, *DeviceGroup, 40, 148);

    Edit1 = new QLineEdit(client);
    Edit1->setReadOnly(true);
    Edit1->setGeometry(192, 88, 49, 21);
    Label2 = MakeLabel(client, "Word", {248, 88});
    Label2->resize(Label2->width(), Edit1->height()); // level with the box's text
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Image1 = new QLabel(client);
    Image1->setGeometry(312, 44, 113, 117);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.png")));

    Label1 = MakeLabel(client, "Programming", {182, 156});
    Bevel4 = MakeFrame(client, QFrame::Panel, QFrame::Sunken, {39, 176, 358, 39});
    Gau1 = new QProgressBar(client);
    Gau1->setGeometry(46, 182, 345, 27);
    Gau1->setRange(0, 100);
    Gau1->setValue(0);
    Gau1->setTextVisible(true);
    Gau1->setFormat(QStringLiteral("%p%"));
    Gau1->setAlignment(Qt::AlignCenter);
    QPalette gaugePalette = Gau1->palette();
    gaugePalette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    Gau1->setPalette(gaugePalette);
    // Beside the gauge it stops: enabled only while a command runs.
    StopButton = new QToolButton(client);
    StopButton->setGeometry(402, 182, 27, 27);
    StopButton->setAutoRaise(true);
    StopButton->setFocusPolicy(Qt::NoFocus);
    StopButton->setToolTip(QStringLiteral("Stop (Esc)"));
    StopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    StopButton->setEnabled(false);
    connect(StopButton, &QToolButton::clicked, this, &TForm1::Stop1Click);

    QStatusBar* statusBar1 = statusBar();
    statusBar1->setSizeGripEnabled(false);
    statusBar1->setFixedHeight(StatusBarHeight);
    StatusPanel0 = new QLabel(statusBar1);
    StatusPanel0->setFixedWidth(200);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel1 = new QLabel(statusBar1);
    // 50 pixels when empty, as wide as a command's time and result need.
    StatusPanel1->setMinimumWidth(50);
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar1->addWidget(StatusPanel0);
    statusBar1->addWidget(StatusPanel1);

    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
}

void TForm1::FormCreate() {
    State_.LptBase = Lpt1Base;
    if (Hooks.Board)
        PortLines.SetWiring(Hooks.Board->Wiring);
    PortLines.Icsp().ExitProgramMode();
    State_.LptNumber = 1;
}

std::string TForm1::PortRefusalText() const {
    return Hooks.MissingPortText.empty()
               ? MissingPortText(DiagnosePort(TBackendKind::Auto, Lpt1Device), Lpt1Device, {})
               : Hooks.MissingPortText;
}

bool TForm1::HostReady() const {
    return OtherLines != nullptr || (HostInUse.Host->IsParallelPort() && Port.DriverStarted());
}

std::string TForm1::CloseOtherHost() {
    OtherLines.reset();
    std::string error;
    if (OtherHost) {
        error = OtherHost->Finish();
        OtherHost.reset();
    }
    Hex = std::make_unique<THexProgrammer>(State_, *this, PortLines.Icsp());
    return error;
}

void TForm1::LeaveOtherHost() {
    const std::string name(HostInUse.Host->Name());
    if (const std::string error = CloseOtherHost(); !error.empty())
        ShowBox(HostFailedAtCloseText(name, error));
}

bool TForm1::OpenChosenHost() {
    const THostChoice chosen = Form2_->ChosenHost();
    if (CommandRunning || (chosen == HostInUse && HostReady()))
        return HostReady();
    // The host left lets go of its lines, as the window does when it closes.
    if (HostReady())
        Programmer().ReleaseLines();
    LeaveOtherHost();
    HostInUse = chosen;
    Refusal.clear();
    const std::string name(chosen.Host->Name());
    if (chosen.Host->IsParallelPort()) {
        if (!Port.DriverStarted()) {
            Refusal = PortRefusalText();
            SetPortStatusText(HostClosedStatusText(name));
            return false;
        }
        PortLines.SetWiring(Form2_->SelectedWiring());
        PortLines.Icsp().ExitProgramMode();
        ShowPortStatus(State_.LptNumber, State_.LptBase);
        return true;
    }
    THostRequest request;
    request.Argument = chosen.Setting;
    request.Board = chosen.Board;
    request.Clock = &Timer_->Clock();
    THostOpen open = chosen.Host->Open(request);
    if (!open.Host) {
        Refusal = open.Refusal == THostRefusal::BadInput ? open.Error
                                                         : NoHostAccessText(name, open.Error);
        SetPortStatusText(HostClosedStatusText(name));
        return false;
    }
    OtherHost = std::move(open.Host);
    OtherLines = std::make_unique<TLineStack>(OtherHost->Lines(), Timer_->Clock(), *this);
    Hex = std::make_unique<THexProgrammer>(State_, *this, OtherLines->Icsp());
    OtherLines->Icsp().ExitProgramMode();
    SetPortStatusText({});
    return true;
}

bool TForm1::UseChosenHost() {
    if (OpenChosenHost())
        return true;
    // Empty only while a command runs, when no host is opened.
    if (!Refusal.empty())
        ShowBox(Refusal);
    return false;
}

std::string TForm1::OtherHostStatus() const {
    return HostStatusText(HostInUse.Host->Name(), OtherHost->BoardName());
}

// Each radio button stands for a row of the parts table; "Other" for the
// row its list shows.
const TPart& TForm1::SelectedPart() const {
    if (OtherPart->Selected())
        return OtherPart->Part();
    return PartNamed(pic877a->isChecked() ? "PIC16F877A" : "PIC16F877");
}

void TForm1::SelectPart(const TPart& part) {
    if (&part == &PartNamed("PIC16F877"))
        pic877->setChecked(true);
    else if (&part == &PartNamed("PIC16F877A"))
        pic877a->setChecked(true);
    else
        OtherPart->Select(part);
}

std::optional<std::string> TForm1::ChooseHexFile() {
    ChosenName = AskForHexFile();
    return ChosenName;
}

std::optional<std::string> TForm1::AskForHexFile() {
    if (FileToOpen) {
        std::optional<std::string> name;
        name.swap(FileToOpen);
        return name;
    }
    if (Hooks.ChooseFile)
        return Hooks.ChooseFile();
    QFileDialog openD1(this);
    openD1.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: opening it then reports the system's error.
    openD1.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog, so that the filter names read exactly as ours: Qt
    // folds their double blanks, and a native dialog would show the folded
    // names. The list entries are labelled again; the filters stay by index.
    openD1.setOption(QFileDialog::DontUseNativeDialog);
    openD1.setOption(QFileDialog::HideNameFilterDetails);
    openD1.setNameFilters(
        {QStringLiteral("Intel hex  file (*.hex)"), QStringLiteral("All  files (*)")});
    if (auto* types = openD1.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types != nullptr && types->count() == 2) {
        types->setItemText(0, QStringLiteral("Intel hex  file"));
        types->setItemText(1, QStringLiteral("All  files"));
    }
    const QString folder = LoadRemembered().LastFolder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        openD1.setDirectory(folder);
    if (openD1.exec() != QDialog::Accepted || openD1.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(openD1.selectedFiles().constFirst()).toStdString();
}

void TForm1::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromUtf8(caption));
}

void TForm1::SetWordCountText(const std::string& text) {
    Edit1->setText(QString::fromUtf8(text));
}

void TForm1::SetRunCommandEnabled(bool enabled) {
    RunCommandEnabled = enabled;
    Program1->setEnabled(enabled && !Busy);
    SpeedButton2->setEnabled(enabled && !Busy);
    Verify1->setEnabled(enabled && !Busy);
    VerifyButton->setEnabled(enabled && !Busy);
    // Disabled by a failed load: nothing is loaded, and the window says so
    // rather than keep the refused file's name and count.
    if (!enabled) {
        setWindowTitle(QStringLiteral("TOLVIK  V3"));
        Edit1->setText(QStringLiteral("  0"));
    }
}

void TForm1::SetGauge(int percent) {
    Gau1->setValue(percent);
    // The run holds the GUI thread; paint now rather than from the event loop.
    Gau1->repaint();
    // Called at every word: the window repaints and answers the desktop
    // (window-manager pings, close requests, SIGTERM) while the run goes on.
    if (CommandRunning) {
        ShowRunTime(percent, 100);
        PassOverEvents();
    }
}

void TForm1::ProcessPendingEvents() {
    PassOverEvents();
}

int TForm1::SelectedPort() const {
    // Another host leaves the port's number and base as they are.
    return OtherHost ? 0 : Form2_->SelectedPort();
}

void TForm1::SetPortStatusText(const std::string& text) {
    // On another host the port's status would name a port the lines do not
    // use: the panel names the host and its board instead.
    StatusPanel0->setText(QString::fromUtf8(OtherHost ? OtherHostStatus() : text));
}

void TForm1::ShowPortStatus(std::int32_t number, std::uint16_t base) {
    SetPortStatusText(PortStatusText(number, base));
}

bool TForm1::StopRequested() const {
    return StopAsked || StopPressed;
}

void TForm1::RequestStop(bool fromSignal) {
    StopAsked = true;
    if (fromSignal) {
        // Nobody is there to answer a dialog: end it, and the code that
        // opened it goes on to its end.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        Form2_->hide();
        Form3_->hide();
        setEnabled(true);
    }
    if (!CommandRunning)
        close();
}

void TForm1::OpenAfterStartup(const std::string& fileName) {
    const std::string full =
        QFile::encodeName(QFileInfo(QFile::decodeName(fileName.c_str())).absoluteFilePath())
            .toStdString();
    auto open = [this, full] {
        FileToOpen = full;
        Open1Click();
        FileToOpen.reset();
    };
    if (StartupDone)
        open();
    else
        connect(this, &TForm1::StartupCheckFinished, this, open, Qt::SingleShotConnection);
}

void TForm1::Open1Click() {
    // Loading replaces the text a run reads, so it never runs inside one.
    if (CommandRunning)
        return;
    CommandRunning = true;
    LoadChosenFile();
    CommandRunning = false;
    if (StopAsked)
        close();
}

bool TForm1::LoadChosenFile() {
    ChosenName.reset();
    const bool loaded = Hex->LoadHexFile();
    if (!ChosenName)
        return loaded;
    const QString name = QFile::decodeName(ChosenName->c_str());
    if (!loaded) {
        Loaded.reset();
        if (!QFileInfo::exists(name))
            ForgetRecent(name);
        return false;
    }
    // Any text loads, but one that is not Intel HEX is said to be so now,
    // not at the first run, and nothing stays loaded.
    if (const THexReadResult file = ReadLoadedText(); file.Error == THexReadError::NotIntelHex) {
        Loaded.reset();
        SetRunCommandEnabled(false);
        ShowBox(NotIntelHexText, file.Detail);
        return false;
    }
    Loaded = TLoadedFile{*ChosenName, FileDigest(name)};
    RememberOpened(QFileInfo(name).absoluteFilePath());
    LoadedIntoView();
    return true;
}

bool TForm1::ReloadIfChanged() {
    if (!Loaded || FileDigest(QFile::decodeName(Loaded->Name.c_str())) == Loaded->Digest)
        return true;
    // What is on disk now is what the user means to program or compare.
    FileToOpen = Loaded->Name;
    const std::string name = Loaded->Name;
    const bool loaded = LoadChosenFile();
    FileToOpen.reset();
    if (loaded)
        CommandNote = QString::fromStdString(FileReloadedText(name));
    return loaded;
}

void TForm1::OpenRecent(const QString& fullName) {
    if (CommandRunning)
        return;
    FileToOpen = QFile::encodeName(fullName).toStdString();
    Open1Click();
    FileToOpen.reset();
}

void TForm1::ListRecentFiles() {
    Recent1->clear();
    const QStringList files = LoadRemembered().RecentFiles;
    for (const QString& file : files)
        connect(Recent1->addAction(file), &QAction::triggered, this,
                [this, file] { OpenRecent(file); });
    Recent1->menuAction()->setEnabled(!files.isEmpty() && !Busy);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::SpeedButton4Click() {
    close();
}

// The lines still stand where the last board put them, and on another board
// those levels can mean Vpp or power on: the chosen board takes them at
// once rather than at the next command. The same board writes nothing.
void TForm1::UseChosenBoard() {
    const TWiring& wiring = Form2_->SelectedWiring();
    if (CommandRunning || !StartupDone || OtherHost || !HostReady() || wiring == PortLines.Wiring())
        return;
    PortLines.SetWiring(wiring);
    PortLines.Icsp().ExitProgramMode();
}

void TForm1::Options1Click() {
    setEnabled(false);
    Form2_->show();
}

void TForm1::Ab1Click() {
    setEnabled(false);
    Form3_->show();
}

void TForm1::SpeedButton6Click() {
    Form3_->show();
    setEnabled(false);
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    // Without the port the program ends, unless the lines go over another
    // host: its refusal is said once the window is ready, and the window
    // stays for another choice in Options.
    if (HostInUse.Host->IsParallelPort() && !Port.DriverStarted()) {
        HeldCommands.clear();
        // The program ends after this box whatever else is asked meanwhile.
        CommandRunning = true;
        ShowBox(PortRefusalText(), Port.RefusalReason());
        EndProgram(1);
        return;
    }
    CommandRunning = true;
    if (HostInUse.Host->IsParallelPort())
        SetPortStatusText("Driver successfully started !");
    else if (OtherHost)
        SetPortStatusText({});
    Form4_->show();
    RaiseGuiThreadPriority();
    Timer_->SetEnabled(true);
    PaintNotice();
    Timer_->Calibrate(StartupCalibrationMs);
    Form4_->hide();
    CommandRunning = false;
    StartupDone = true;
    if (StopAsked) {
        HeldCommands.clear();
        close();
        return;
    }
    if (!Refusal.empty())
        ShowBox(Refusal);
    emit StartupCheckFinished();
    RunHeldCommands();
}

void TForm1::PaintNotice() {
    // Under a window manager the notice is reparented and exposed some time
    // after it is mapped: one pass over events would paint nothing, and the
    // notice would stay blank for the whole calibration.
    QWindow* notice = Form4_->windowHandle();
    QElapsedTimer waited;
    waited.start();
    QEventLoop wait;
    QTimer look;
    look.setInterval(5);
    connect(&look, &QTimer::timeout, &wait, [&] {
        if (notice == nullptr || notice->isExposed() || waited.elapsed() >= NoticeExposeLimitMs)
            wait.quit();
    });
    look.start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Form4_->repaint();
    // The pixels are in the display server before the GUI thread is held.
    QGuiApplication::sync();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // In the middle of a command (a close arrives during the run's passes
    // over events) the command stops at its next word and the window
    // closes after it.
    if (CommandRunning) {
        event->ignore();
        // A chip half written is the user's to choose; the start-up check
        // and Open leave nothing half done.
        if (StopAsked || (Busy && !Confirm(CloseDuringCommandQuestionText())))
            return;
        CloseByUser = true;
        RequestStop(false);
        return;
    }
    // A disabled window takes no close request (a signal enables it first).
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // The port's lines are released as they always were, with or without
    // port access; another host's only when it opened.
    if (OtherLines || HostInUse.Host->IsParallelPort())
        Programmer().ReleaseLines();
    LeaveOtherHost();
    event->accept();
    EndProgram(0);
}

void TForm1::EndProgram(int status) {
    if (Hooks.EndProgram)
        Hooks.EndProgram(status);
    else
        QCoreApplication::exit(status);
}

void TForm1::ChipView1Click() {
    ChipView_->SetPart(SelectedPart());
    ChipView_->show();
    ChipView_->raise();
}

void TForm1::LoadedIntoView() {
    ChipView_->SetFile(TChipJob::FileCells(ReadLoadedText().Image),
                       windowTitle().section(QStringLiteral(" - "), 1));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    TakeAsCopy(*event, CommandRunning);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    TakeAsCopy(*event, CommandRunning);
}

void TForm1::dropEvent(QDropEvent* event) {
    if (TakeAsCopy(*event, CommandRunning))
        OpenAfterStartup(
            QFile::encodeName(event->mimeData()->urls().constFirst().toLocalFile()).toStdString());
}

} // namespace tolvik
