#include "app/Options.h"

#include "app/Utolvik.h"
#include "app/WindowPlace.h"
#include "host/LptPorts.h"

#include "host/BoardFiles.h"
#include "host/Boards.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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

    auto* boardLabel = new QLabel(QStringLiteral("Board"), this);
    boardLabel->setGeometry(13, 171, 40, 22);
    BoardBox = new QComboBox(this);
    BoardBox->setGeometry(53, 169, 195, 26);
    boardLabel->setBuddy(BoardBox);
    ListBoards();
    CentreOnScreen(*this);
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
    BoardWirings.clear();
    const auto add = [this](const std::string& name, const std::string& tip,
                            const TWiring& wiring) {
        BoardBox->addItem(QString::fromStdString(name));
        BoardBox->setItemData(BoardBox->count() - 1, QString::fromStdString(tip), Qt::ToolTipRole);
        BoardWirings.push_back(wiring);
    };
    for (const TBoard& board : BoardPresets())
        add(board.Name, board.Note, board.Wiring);
    const std::string folder = UserBoardFolder();
    for (const std::string& name : UserBoardNames()) {
        // Through its path, so a file named like a preset is still the file.
        const TBoardLookup lookup = LookUpBoard(folder + "/" + name);
        if (!lookup.Board)
            continue; // 'tolvik-cli boards' says why
        add(name, WiringText(lookup.Board->Wiring), lookup.Board->Wiring);
    }
    if (ExtraBoard && BoardBox->findText(QString::fromStdString(ExtraBoard->Name)) < 0)
        add(ExtraBoard->Name, WiringText(ExtraBoard->Wiring), ExtraBoard->Wiring);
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
    choices.Board = BoardBox->currentText();
    return choices;
}

void TForm2::Apply(const TRemembered& choices) {
    (choices.Port == 2 ? RadioButton2 : RadioButton1)->setChecked(true);
    (choices.WholeChip ? ProgramWholeChip : ProgramAsSpecified)->setChecked(true);
    (choices.FastTiming ? TimingFast : TimingAsSpecified)->setChecked(true);
    const int board = BoardBox->findText(choices.Board);
    BoardBox->setCurrentIndex(board >= 0 ? board : 0);
}

void TForm2::Restore(const TRemembered& remembered) {
    Apply(remembered);
}

const TWiring& TForm2::SelectedWiring() const {
    const int index = BoardBox->currentIndex();
    return index >= 0 ? BoardWirings[static_cast<std::size_t>(index)] : DefaultWiring;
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
