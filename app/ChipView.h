#pragma once

#include "icsp/ChipReader.h"
#include "icsp/Parts.h"

#include <QWidget>

#include <memory>
#include <set>

class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QShowEvent;
class QTreeWidget;

namespace tolvik {

class TCellGridModel;

// What the chip view shows of each cell: the loaded file's value, the
// chip's (after a Read, Verify or Blank check) and whether they differ.
enum class TViewSource { File, Chip };

// A read-only view of the loaded file and of the chip: program memory and
// data EEPROM as hex grids, the IDs, the device ID and the configuration
// word split into its named bits. Cells found different are marked in both
// sources. A window of its own that stays usable beside the main window.
class TChipView final : public QWidget {
    Q_OBJECT

public:
    explicit TChipView(QWidget& owner);
    ~TChipView() override;

    void SetFile(const TWordImage& cells, const QString& name);
    // The chip's cells as a command read them, the cells found different,
    // and what read them ("after Verify").
    void SetChip(const TWordImage& cells, const std::set<std::uint16_t>& differing,
                 const QString& what);
    // The part whose configuration bits are named.
    void SetPart(const TPart& part);
    void ShowSource(TViewSource source);

    // What a cell shows now ("2805", empty when the source lacks it), and
    // whether it is marked as differing.
    QString ShownText(std::uint16_t key) const;
    bool Marked(std::uint16_t key) const;
    // The configuration lines, "FOSC1:FOSC0 (1:0) = 10: HS oscillator".
    QStringList ConfigLines() const;

    QComboBox* Source = nullptr;
    QLabel* Heading = nullptr;
    QTabWidget* Pages = nullptr;
    QTableView* ProgramGrid = nullptr;
    QTableView* EepromGrid = nullptr;
    QTreeWidget* ConfigList = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();

    QWidget& Owner;
    TWordImage File;
    TWordImage Chip;
    std::set<std::uint16_t> Differing;
    QString FileName;
    QString ChipWhat;
    const TPart* Part = &PartNamed("PIC16F877");
    std::unique_ptr<TCellGridModel> ProgramModel;
    std::unique_ptr<TCellGridModel> EepromModel;
};

} // namespace tolvik
