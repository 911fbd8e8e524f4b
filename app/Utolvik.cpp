#include "app/Utolvik.h"

#include "app/ChipView.h"
#include "app/CommandLog.h"
#include "app/MissingPort.h"
#include "app/Options.h"
#include "app/Settings.h"
#include "app/SpeedButton.h"
#include "app/Unit4.h"
#include "app/WindowPlace.h"
#include "app/help.h"
#include "host/LptPorts.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

// The pictures live in a static library: register them before first use.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace tolvik {

TInputGate::TInputGate(QWidget* stopButton, std::function<void()> onStop)
    : StopButton(stopButton), OnStop(std::move(onStop)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TInputGate::~TInputGate() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TInputGate::AsksToStop(QObject* watched, QEvent* event) const {
    if (!OnStop)
        return false;
    // A window system's key comes first as a shortcut override: dropped,
    // it never becomes a key press.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    // Taken where the window system delivers it, before any widget sees it.
    if (event->type() != QEvent::MouseButtonPress || StopButton == nullptr ||
        qobject_cast<QWindow*>(watched) == nullptr)
        return false;
    const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
    const QWidget* hit = QApplication::widgetAt(global.toPoint());
    return hit != nullptr && (hit == StopButton || StopButton->isAncestorOf(hit));
}

bool TInputGate::ForMenus(QObject* watched, QEvent* event) {
    const auto isMenu = [](const QWidget* widget) {
        for (; widget != nullptr; widget = widget->parentWidget())
            if (qobject_cast<const QMenuBar*>(widget) != nullptr ||
                qobject_cast<const QMenu*>(widget) != nullptr)
                return true;
        return false;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return isMenu(widget);
        if (qobject_cast<QWindow*>(watched) == nullptr)
            return false;
        // A menu open takes every click, also the one that closes it.
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr)
            return true;
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        return isMenu(QApplication::widgetAt(global.toPoint()));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Keys move through an open menu and Esc closes it.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    default:
        return false;
    }
}

bool TInputGate::eventFilter(QObject* watched, QEvent* event) {
    if (Open)
        return false;
    if (ForMenus(watched, event))
        return false;
    if (AsksToStop(watched, event))
        OnStop();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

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

// One step above normal for the calling thread: lines and waits all run on
// the GUI thread. Raising may be refused without privileges; that is fine.
void RaiseGuiThreadPriority() {
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, now - 1);
}

} // namespace

QString ScreenText(const std::string& text) {
    QString s = QString::fromUtf8(text);
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void ShowMessageBox(QWidget* parent, const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TOLVIK"), ScreenText(text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    if (!detail.empty()) {
        box.setDetailedText(QString::fromUtf8(detail));
        // The details button keeps focus once clicked; Enter must still be OK.
        for (QPushButton* button : box.findChildren<QPushButton*>()) {
            if (box.buttonRole(button) != QMessageBox::AcceptRole) {
                button->setAutoDefault(false);
                button->setDefault(false);
            }
        }
    }
    box.exec();
}

TForm1::TForm1(TPortBackend& port, std::unique_ptr<TLineTimer> timer, TForm1Hooks hooks)
    : Port(port), Timer_(timer ? std::move(timer) : MakeHighResLineTimer()),
      Lines(State_, Port, Timer_->Clock(), *this), Icsp(Lines.Icsp()), Hex(State_, *this, Icsp),
      Hooks(std::move(hooks)) {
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
    if (Hooks.Board)
        Form2_->ChooseBoard(*Hooks.Board);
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
        Lines.SetWiring(Hooks.Board->Wiring);
    Icsp.ExitProgramMode();
    State_.LptNumber = 1;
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
    if (CommandRunning)
        CommandMessages << ScreenText(text);
    ShowMessageBox(this, text, detail);
}

void TForm1::LogCommand() {
    const std::int64_t end = ResultNs.value_or(LineClock().NowNanoseconds());
    const QString chip = QStringLiteral("%1, LPT %2")
                             .arg(QString::fromLatin1(SelectedPart().Name))
                             .arg(State_.LptNumber);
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

void TForm1::ProcessPendingEvents() {
    PassOverEvents();
}

int TForm1::SelectedPort() const {
    return Form2_->SelectedPort();
}

void TForm1::SetPortStatusText(const std::string& text) {
    StatusPanel0->setText(QString::fromUtf8(text));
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

void TForm1::RunLineCommand(const QString& name, std::function<void()> command) {
    if (!StartupDone) {
        HeldCommands.emplace_back(name, std::move(command));
        return;
    }
    if (CommandRunning)
        return;
    CommandName = name;
    BeginCommand();
    // The board chosen in Options, for the run, Erase and Reset alike.
    if (Form2_)
        Lines.SetWiring(Form2_->SelectedWiring());
    command();
    EndCommand();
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
    const bool loaded = Hex.LoadHexFile();
    if (!ChosenName)
        return loaded;
    const QString name = QFile::decodeName(ChosenName->c_str());
    if (!loaded) {
        Loaded.reset();
        if (!QFileInfo::exists(name))
            ForgetRecent(name);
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

void TForm1::SetTimePanel(const QString& text) {
    StatusPanel1->setText(CommandNote.isEmpty() ? text : CommandNote + QStringLiteral("; ") + text);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::SpeedButton4Click() {
    close();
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
        const TDeviceCheck check = TWholeChipJob(Icsp).CheckDevice({TDevicePolicy::Named, &part});
        if (check.Verdict != TDeviceVerdict::Accepted) {
            ShowRunTime(1, 1);
            if (!StopAsked)
                ShowBox(RunRefusalText(check, part, PortHint()));
            return;
        }
        LastOutcome = Hex.RunProgramming();
        ResultIn();
        ShowProgrammed(LastOutcome == TRunOutcome::Completed, false);
        // A signal ends the run without a word; a user who closed the
        // window is told what the chip holds before it goes.
        if (StopAsked && !CloseByUser)
            return;
        if (LastOutcome == TRunOutcome::Completed && !StopAsked)
            NoteLeftOut();
        else if (LastOutcome == TRunOutcome::Interrupted)
            ShowBox(ChipAfterStopText(Hex.ChipErased(), State_.WordsWritten,
                                                   ProgramWordsLoaded()));
    });
}

void TForm1::SpeedButton3Click() {
    if (CommandRunning || !Confirm(EraseQuestionText(SelectedPart())))
        return;
    RunLineCommand(QStringLiteral("Erase"), [this] {
        Icsp.EraseDevice();
        Icsp.ReleaseDataLine();
        StatusPanel1->setText(QString::fromStdString(EraseDoneText(SelectedPart())));
        ChipView_->SetChip({}, {}, QStringLiteral("not read since Erase"));
    });
}

void TForm1::SpeedButton5Click() {
    RunLineCommand(QStringLiteral("Reset"), [this] {
        Icsp.ResetTarget();
        StatusPanel1->setText(QString::fromStdString(ResetDoneText()));
    });
}

// The lines still stand where the last board put them, and on another board
// those levels can mean Vpp or power on: the chosen board takes them at
// once rather than at the next command. The same board writes nothing.
void TForm1::UseChosenBoard() {
    const TWiring& wiring = Form2_->SelectedWiring();
    if (CommandRunning || !StartupDone || wiring == Lines.Wiring())
        return;
    Lines.SetWiring(wiring);
    Icsp.ExitProgramMode();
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
    if (!Port.DriverStarted()) {
        HeldCommands.clear();
        // The program ends after this box whatever else is asked meanwhile.
        CommandRunning = true;
        const std::string text =
            Hooks.MissingPortText.empty()
                ? MissingPortText(DiagnosePort(TBackendKind::Auto, Lpt1Device), Lpt1Device, {})
                : Hooks.MissingPortText;
        ShowBox(text, Port.RefusalReason());
        EndProgram(1);
        return;
    }
    CommandRunning = true;
    SetPortStatusText("Driver successfully started !");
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
    Icsp.ReleaseLines();
    event->accept();
    EndProgram(0);
}

void TForm1::EndProgram(int status) {
    if (Hooks.EndProgram)
        Hooks.EndProgram(status);
    else
        QCoreApplication::exit(status);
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

void TForm1::ChipView1Click() {
    ChipView_->SetPart(SelectedPart());
    ChipView_->show();
    ChipView_->raise();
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
        Form2_->FastTimingChosen() ? FastTimingProfile() : SpecTimingProfile;
    Icsp.SetTiming(timing);
    TChipCommands commands(
        Icsp, SelectedPart(), State_.LptNumber,
        [this](long done, long total) { JobProgress(done, total); },
        [this] { return StopRequested(); });
    TCommandReport report = job(commands);
    Icsp.SetTiming(SpecTimingProfile);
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
    return "LPT " + std::to_string(State_.LptNumber) + " in Options";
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
        ShowBox("The file cannot be taken: " + file.Detail + "; nothing was written");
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
    // A pass every few milliseconds keeps the window live and Stop heard
    // without a pass at every cell of a fast run.
    constexpr std::int64_t PassEveryNs = 20'000'000;
    if (percent != LastPercent) {
        LastPercent = percent;
        Gau1->setValue(percent);
        Gau1->repaint();
    }
    if (now - LastPassNs < PassEveryNs && done != total)
        return;
    LastPassNs = now;
    ShowRunTime(done, total);
    PassOverEvents();
}

void TForm1::ShowRunTime(long done, long total) {
    const std::int64_t elapsedNs = ResultNs.value_or(LineClock().NowNanoseconds()) - CommandStartNs;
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
    if (done > 0)
        text += QStringLiteral(", %1 left").arg(clock(elapsedNs * (total - done) / done));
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

void TForm1::LoadedIntoView() {
    ChipView_->SetFile(TChipJob::FileCells(ReadLoadedText().Image),
                       windowTitle().section(QStringLiteral(" - "), 1));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!CommandRunning && urls.size() == 1 && urls.constFirst().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (CommandRunning || urls.size() != 1 || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenAfterStartup(QFile::encodeName(urls.constFirst().toLocalFile()).toStdString());
}

} // namespace tolvik
