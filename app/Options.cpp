#include "app/Options.h"

#include "app/Utolvik.h"
#include "app/WindowPlace.h"
#include "host/LptPorts.h"

#include "host/BoardFiles.h"
#include "host/Boards.h"
#include "host/registry/Hosts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>

namespace tolvik {

namespace {

constexpr int WindowWidth = 640;
constexpr int WindowHeight = 236;
constexpr int ChoicesLeft = 261;
constexpr int ChoicesWidth = 370;

// A radio button with what it means in smaller text under it, on the
// lines given.
QRadioButton* MakeChoice(QGroupBox* box, int top, const char* text, const char* meaning,
                         int lines = 1) {
    auto* button = new QRadioButton(QString::fromUtf8(text), box);
    button->setGeometry(10, top, ChoicesWidth - 20, 18);
    if (meaning != nullptr) {
        auto* label = new QLabel(QString::fromUtf8(meaning), box);
        label->setWordWrap(true);
        label->setGeometry(30, top + 18, ChoicesWidth - 40, 16 * lines);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        label->setBuddy(button);
    }
    return button;
}

// The registry's texts as the widgets take them.
QString ViewText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TForm2::TForm2(TForm1& form1) : TChildWindow(form1) {
    UseDialogBorder(*this);
    setWindowTitle(QStringLiteral("Options"));
    // The port and OK keep their places; the board sits under them, the
    // run's choices beside them.
    setFixedSize(WindowWidth, WindowHeight);

    GroupBox1 = new QGroupBox(QStringLiteral("Port setting"), this);
    GroupBox1->setGeometry(53, 21, 150, 85);
    RadioButton1 = new QRadioButton(QStringLiteral("LPT 1 ( 378H )"), GroupBox1);
    RadioButton1->setGeometry(13, 26, 120, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("LPT 2 ( 278H )"), GroupBox1);
    RadioButton2->setGeometry(13, 59, 120, 17);
    RadioButton1->setChecked(true);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setGeometry(98, 122, 60, 31);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    CancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(164, 122, 80, 31);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &TForm2::CancelClick);

    ProgrammingBox = new QGroupBox(QStringLiteral("Programming"), this);
    ProgrammingBox->setGeometry(ChoicesLeft, 8, ChoicesWidth, 116);
    ProgramAsSpecified =
        MakeChoice(ProgrammingBox, 20, "as specified", "program memory and the configuration word");
    ProgramWholeChip = MakeChoice(ProgrammingBox, 58, "whole chip",
                                  "checks the device ID, then program memory, IDs, data "
                                  "EEPROM, the configuration word last",
                                  2);
    ProgramAsSpecified->setChecked(true);

    TimingBox = new QGroupBox(QStringLiteral("Timing"), this);
    TimingBox->setGeometry(ChoicesLeft, 130, ChoicesWidth, 98);
    TimingAsSpecified = MakeChoice(TimingBox, 20, "as specified", nullptr);
    TimingFast = MakeChoice(TimingBox, 40, "fast",
                            "the chips' own limits, for the whole chip, Read, Verify, Blank "
                            "check and Device ID",
                            2);
    TimingAsSpecified->setChecked(true);

    // Another host's own setting takes the port's place in its box.
    HostSetting = new QLineEdit(GroupBox1);
    HostSetting->setGeometry(10, 24, 130, 24);
    HostSettingNote = new QLabel(GroupBox1);
    HostSettingNote->setGeometry(10, 52, 134, 30);
    HostSettingNote->setWordWrap(true);
    HostSettingNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = HostSettingNote->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    HostSettingNote->setFont(small);

    // The host, then the board through which it reaches the chip: the
    // hosts of this build, from the list the command line offers.
    auto* hostLabel = new QLabel(QStringLiteral("Host"), this);
    hostLabel->setGeometry(13, 171, 40, 22);
    HostBox = new QComboBox(this);
    HostBox->setGeometry(53, 169, 195, 26);
    hostLabel->setBuddy(HostBox);
    for (const THostEntry* host : BuiltInHosts()) {
        if (!host->Unavailable().empty())
            continue;
        HostBox->addItem(ViewText(host->Name()));
        HostBox->setItemData(HostBox->count() - 1, ViewText(host->Summary()), Qt::ToolTipRole);
    }
    auto* boardLabel = new QLabel(QStringLiteral("Board"), this);
    boardLabel->setGeometry(13, 202, 40, 22);
    BoardBox = new QComboBox(this);
    BoardBox->setGeometry(53, 200, 195, 26);
    boardLabel->setBuddy(BoardBox);
    ListedHost = &SelectedHost();
    ShowHostSetting();
    ListBoards();
    connect(HostBox, &QComboBox::currentIndexChanged, this, [this] { HostChanged(); });
    CentreOnScreen(*this);
}

const THostEntry& TForm2::SelectedHost() const {
    const THostEntry* host = FindHost(BuiltInHosts(), HostBox->currentText().toStdString());
    return host != nullptr ? *host : LptHost();
}

THostChoice TForm2::ChosenHost() const {
    THostChoice choice;
    choice.Host = &SelectedHost();
    if (choice.Host->IsParallelPort())
        return choice;
    choice.Setting = HostSetting->text().trimmed().toStdString();
    const int index = BoardBox->currentIndex();
    if (index >= 0)
        choice.Board = BoardItems[static_cast<std::size_t>(index)].Request;
    return choice;
}

void TForm2::ChooseHost(const THostEntry& host, const std::string& setting,
                        const std::optional<std::string>& board) {
    const int index = HostBox->findText(ViewText(host.Name()));
    if (index < 0)
        return;
    HostBox->setCurrentIndex(index);
    HostSetting->setText(QString::fromStdString(setting));
    if (board) {
        ExtraHostBoard = *board;
        ListBoards();
        BoardBox->setCurrentIndex(BoardBox->findText(QString::fromStdString(*board)));
    }
}

void TForm2::KeepHostChoices() {
    if (ListedHost == nullptr)
        return;
    const QString name = ViewText(ListedHost->Name());
    if (ListedHost->IsParallelPort()) {
        PortBoard = BoardBox->currentText();
        return;
    }
    HostSettings[name] = HostSetting->text();
    HostBoards[name] = BoardBox->currentText();
}

void TForm2::HostChanged() {
    KeepHostChoices();
    ShowHostChoices();
}

void TForm2::ShowHostChoices() {
    ListedHost = &SelectedHost();
    ShowHostSetting();
    BoardBox->clear(); // the host's boards, not the last one's choice
    ListBoards();
    const QString board = ListedHost->IsParallelPort() ? PortBoard
                                                       : HostBoards.value(HostBox->currentText());
    const int index = BoardBox->findText(board);
    BoardBox->setCurrentIndex(index >= 0 ? index : 0);
}

void TForm2::ShowHostSetting() {
    const THostEntry& host = SelectedHost();
    const bool port = host.IsParallelPort();
    RadioButton1->setVisible(port);
    RadioButton2->setVisible(port);
    HostSetting->setVisible(!port);
    HostSettingNote->setVisible(!port);
    if (port) {
        GroupBox1->setTitle(QStringLiteral("Port setting"));
        return;
    }
    GroupBox1->setTitle(ViewText(host.SettingName()));
    HostSetting->setText(HostSettings.value(HostBox->currentText()));
    HostSetting->setPlaceholderText(ViewText(host.SettingDefault()));
    HostSetting->setToolTip(ViewText(host.ArgumentHelp()));
    HostSettingNote->setText(ViewText(SettingDefaultNote(host)));
}

bool TForm2::WholeChipChosen() const {
    return ProgramWholeChip->isChecked();
}

bool TForm2::FastTimingChosen() const {
    return TimingFast->isChecked();
}

void TForm2::ListBoards() {
    const QString chosen = BoardBox->currentText();
    BoardBox->clear();
    BoardItems.clear();
    const auto add = [this](const std::string& name, const std::string& tip, TBoardItem item) {
        BoardBox->addItem(QString::fromStdString(name));
        BoardBox->setItemData(BoardBox->count() - 1, QString::fromStdString(tip), Qt::ToolTipRole);
        BoardItems.push_back(std::move(item));
    };
    const THostEntry& host = SelectedHost();
    const std::string folder = UserBoardFolder();
    if (host.IsParallelPort()) {
        for (const TBoard& board : BoardPresets())
            add(board.Name, board.Note, {board.Wiring, {}});
        for (const std::string& name : UserBoardNames()) {
            // Through its path, so a file named like a preset is still the file.
            const TBoardLookup lookup = LookUpBoard(folder + "/" + name);
            if (!lookup.Board)
                continue; // 'tolvik-cli boards' says why
            add(name, WiringText(lookup.Board->Wiring), {lookup.Board->Wiring, {}});
        }
        if (ExtraBoard && BoardBox->findText(QString::fromStdString(ExtraBoard->Name)) < 0)
            add(ExtraBoard->Name, WiringText(ExtraBoard->Wiring), {ExtraBoard->Wiring, {}});
    } else {
        for (const THostBoardListing& board : host.Boards())
            add(board.Name, board.Note.empty() ? board.Pins : board.Note,
                {DefaultWiring, board.Name});
        for (const THostBoardListing& board : host.UserBoards())
            add(board.Name, board.Pins, {DefaultWiring, folder + "/" + board.Name});
        if (ExtraHostBoard && BoardBox->findText(QString::fromStdString(*ExtraHostBoard)) < 0)
            add(*ExtraHostBoard, *ExtraHostBoard, {DefaultWiring, *ExtraHostBoard});
    }
    const int index = BoardBox->findText(chosen);
    BoardBox->setCurrentIndex(index >= 0 ? index : 0);
}

void TForm2::ChooseBoard(const TBoardChoice& board) {
    ExtraBoard = board;
    ListBoards();
    BoardBox->setCurrentIndex(BoardBox->findText(QString::fromStdString(board.Name)));
}

void TForm2::showEvent(QShowEvent* event) {
    ListBoards();
    Opened = Choices();
    TChildWindow::showEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // The close box keeps the choices, as OK does, without the status text.
    SaveOptions(Choices());
    TChildWindow::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        CancelClick();
        return;
    }
    TChildWindow::keyPressEvent(event);
}

void TForm2::CancelClick() {
    Apply(Opened);
    hide();
    Form1.setEnabled(true);
}

TRemembered TForm2::Choices() const {
    TRemembered choices;
    choices.Port = SelectedPort() == 2 ? 2 : 1;
    choices.WholeChip = WholeChipChosen();
    choices.FastTiming = FastTimingChosen();
    choices.HostSettings = HostSettings;
    choices.HostBoards = HostBoards;
    choices.Board = PortBoard;
    choices.Host = HostBox->currentText();
    if (SelectedHost().IsParallelPort()) {
        choices.Board = BoardBox->currentText();
    } else {
        choices.HostSettings[choices.Host] = HostSetting->text();
        choices.HostBoards[choices.Host] = BoardBox->currentText();
    }
    return choices;
}

void TForm2::Apply(const TRemembered& choices) {
    (choices.Port == 2 ? RadioButton2 : RadioButton1)->setChecked(true);
    (choices.WholeChip ? ProgramWholeChip : ProgramAsSpecified)->setChecked(true);
    (choices.FastTiming ? TimingFast : TimingAsSpecified)->setChecked(true);
    HostSettings = choices.HostSettings;
    HostBoards = choices.HostBoards;
    PortBoard = choices.Board;
    // A host this build does not carry leaves the parallel port.
    const int host = HostBox->findText(choices.Host);
    {
        const QSignalBlocker quiet(HostBox);
        HostBox->setCurrentIndex(host >= 0 ? host : 0);
    }
    ShowHostChoices();
}

void TForm2::Restore(const TRemembered& remembered) {
    Apply(remembered);
}

const TWiring& TForm2::SelectedWiring() const {
    const int index = BoardBox->currentIndex();
    return index >= 0 ? BoardItems[static_cast<std::size_t>(index)].Wiring : DefaultWiring;
}

int TForm2::SelectedPort() const {
    if (RadioButton1->isChecked())
        return 1;
    if (RadioButton2->isChecked())
        return 2;
    return 0;
}

void TForm2::BitBtn1Click() {
    SaveOptions(Choices());
    hide();
    Form1.setEnabled(true);
    // The host chosen opens now, or says why it cannot; another host's
    // status stands.
    if (!Form1.UseChosenHost() || !SelectedHost().IsParallelPort())
        return;
    Form1.UseChosenBoard();
    // Reported only: the port in use changes at the start of the next run.
    switch (SelectedPort()) {
    case 1:
        Form1.ShowPortStatus(1, Lpt1Base);
        break;
    case 2:
        Form1.ShowPortStatus(2, Lpt2Base);
        break;
    default:
        break;
    }
}

} // namespace tolvik
