#pragma once

#include "app/ChildWindow.h"
#include "app/Settings.h"
#include "host/BoardFiles.h"
#include "host/HostRegistry.h"
#include "host/Wiring.h"

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvik {

class TForm1;

// The host that the Options window chooses, with what opens it.
struct THostChoice {
    const THostEntry* Host = nullptr;
    std::string Setting; // ARG of --host NAME:ARG: the GPIO chip, the adapter
    std::string Board;   // what the host opens: a preset's name or a file's path
    friend bool operator==(const THostChoice&, const THostChoice&) = default;
};

// The Options window: which host carries the programming lines (the
// parallel port and its port, or another host of the build and its own
// setting) and through which board, what the run command programs and at
// what timing.
// The choices live in the widgets only; a command reads the port, the mode
// and the timing at its start, every line command the board.
class TForm2 final : public TChildWindow {
    Q_OBJECT

public:
    explicit TForm2(TForm1& form1);

    // 1 for LPT1, 2 for LPT2, 0 when neither is selected.
    int SelectedPort() const;
    // The run command programs the whole chip rather than as the window
    // always has (program memory and the configuration word).
    bool WholeChipChosen() const;
    // The chips' own timing limits for the whole-chip run and the commands
    // that read the chip; the window's run keeps its own timing.
    bool FastTimingChosen() const;

    void BitBtn1Click();
    // Cancel, or Esc: the choices go back to what they were when the
    // window opened, and the window closes with nothing else done.
    void CancelClick();
    // The choices remembered from an earlier run; a board no longer listed
    // leaves the first.
    void Restore(const TRemembered& remembered);
    // The choices as they stand, for the settings store.
    TRemembered Choices() const;

    // The board the lines go through: the presets, then the user's board
    // files that hold (read again each time the window opens); the
    // window's own board by default.
    const TWiring& SelectedWiring() const;
    // Selects a board given at start; one outside the presets and the
    // user's folder (a file's path) joins the list under its name.
    void ChooseBoard(const TBoardChoice& board);
    QComboBox* BoardBox = nullptr;

    // The host chosen: the parallel port unless another is; its board
    // lists the host's presets and the user's files of its wiring.
    const THostEntry& SelectedHost() const;
    THostChoice ChosenHost() const;
    // Selects a host given at start, with its setting and, when given, its
    // board (a preset's name or a file's path, which joins the list).
    void ChooseHost(const THostEntry& host, const std::string& setting,
                    const std::optional<std::string>& board);
    QComboBox* HostBox = nullptr;
    // Where the parallel port offers its port: another host's own setting.
    QLineEdit* HostSetting = nullptr;
    QLabel* HostSettingNote = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* CancelButton = nullptr;
    QGroupBox* ProgrammingBox = nullptr;
    QRadioButton* ProgramAsSpecified = nullptr;
    QRadioButton* ProgramWholeChip = nullptr;
    QGroupBox* TimingBox = nullptr;
    QRadioButton* TimingAsSpecified = nullptr;
    QRadioButton* TimingFast = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ListBoards();
    void Apply(const TRemembered& choices);
    // The host box moved: the setting and board of the host left are kept
    // for a return to it, and the new host's are shown.
    void HostChanged();
    // The host in the box with its setting, its boards and the board last
    // chosen for it.
    void ShowHostChoices();
    void ShowHostSetting();
    void KeepHostChoices();
    TRemembered Opened; // the choices when the window was shown
    // A board as the list holds it: the parallel port's wiring, or what
    // another host opens.
    struct TBoardItem {
        TWiring Wiring;
        std::string Request;
    };
    std::vector<TBoardItem> BoardItems; // by BoardBox index
    std::optional<TBoardChoice> ExtraBoard;
    std::optional<std::string> ExtraHostBoard; // another host's board given at start
    const THostEntry* ListedHost = nullptr;    // the host whose boards are listed
    QMap<QString, QString> HostSettings;       // by host name, for the hosts not shown
    QMap<QString, QString> HostBoards;
    QString PortBoard; // the parallel port's, while another host is shown
};

} // namespace tolvik
