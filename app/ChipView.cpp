#include "app/ChipView.h"

#include "app/WindowPlace.h"
#include "icsp/ConfigWord.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tolvik {

namespace {
const QColor MarkColour(255, 190, 190);
}

// A block of cells as rows of eight, addressed by their TWordImage keys.
class TCellGridModel final : public QAbstractTableModel {
public:
    TCellGridModel(std::uint16_t firstKey, int cells, int digits, std::uint16_t labelBase)
        : FirstKey(firstKey), Cells(cells), Digits(digits), LabelBase(labelBase) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : Cells / Columns;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto key =
            static_cast<std::uint16_t>(FirstKey + index.row() * Columns + index.column());
        switch (role) {
        case Qt::DisplayRole:
            return Text(key);
        case Qt::BackgroundRole:
            return Differing != nullptr && Differing->count(key) != 0 ? QBrush(MarkColour)
                                                                      : QVariant();
        case Qt::ToolTipRole:
            return QStringLiteral("file %1, chip %2").arg(Value(File, key), Value(Chip, key));
        case Qt::TextAlignmentRole:
            return Qt::AlignCenter;
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return QStringLiteral("+%1").arg(section);
        return QStringLiteral("%1")
            .arg(LabelBase + section * Columns, 4, 16, QLatin1Char('0'))
            .toUpper();
    }

    QString Text(std::uint16_t key) const {
        const TWordImage* shown = Source == TViewSource::File ? File : Chip;
        if (shown == nullptr)
            return {};
        const auto it = shown->find(key);
        return it == shown->end()
                   ? QString()
                   : QStringLiteral("%1").arg(it->second, Digits, 16, QLatin1Char('0')).toUpper();
    }
    bool Contains(std::uint16_t key) const { return key >= FirstKey && key < FirstKey + Cells; }
    void Show(const TWordImage* file, const TWordImage* chip,
              const std::set<std::uint16_t>* differing, TViewSource source) {
        beginResetModel();
        File = file;
        Chip = chip;
        Differing = differing;
        Source = source;
        endResetModel();
    }

private:
    static constexpr int Columns = 8;
    static QString Value(const TWordImage* image, std::uint16_t key) {
        if (image == nullptr || image->count(key) == 0)
            return QStringLiteral("-");
        return QStringLiteral("0x%1").arg(image->at(key), 4, 16, QLatin1Char('0')).toUpper();
    }

    std::uint16_t FirstKey;
    int Cells;
    int Digits;
    std::uint16_t LabelBase;
    const TWordImage* File = nullptr;
    const TWordImage* Chip = nullptr;
    const std::set<std::uint16_t>* Differing = nullptr;
    TViewSource Source = TViewSource::File;
};

namespace {

QTableView* MakeGrid(QWidget* parent, TCellGridModel& model) {
    auto* grid = new QTableView(parent);
    grid->setModel(&model);
    grid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    return grid;
}

} // namespace

TChipView::TChipView(QWidget& owner)
    : QWidget(nullptr, Qt::Window), Owner(owner),
      ProgramModel(std::make_unique<TCellGridModel>(0, WidestParts().ProgramWords, 4, 0)),
      EepromModel(
          std::make_unique<TCellGridModel>(EepromWordBase, WidestParts().EepromBytes, 2, 0)) {
    setWindowTitle(QStringLiteral("Chip view"));
    auto* layout = new QVBoxLayout(this);
    Heading = new QLabel(this);
    layout->addWidget(Heading);
    Source = new QComboBox(this);
    Source->addItems({QStringLiteral("The file"), QStringLiteral("The chip")});
    layout->addWidget(Source);
    Pages = new QTabWidget(this);
    ProgramGrid = MakeGrid(Pages, *ProgramModel);
    EepromGrid = MakeGrid(Pages, *EepromModel);
    ConfigList = new QTreeWidget(Pages);
    ConfigList->setHeaderLabels(
        {QStringLiteral("Cell"), QStringLiteral("Value"), QStringLiteral("Meaning")});
    ConfigList->setRootIsDecorated(false);
    Pages->addTab(ProgramGrid, QStringLiteral("Program memory"));
    Pages->addTab(ConfigList, QStringLiteral("IDs and configuration"));
    Pages->addTab(EepromGrid, QStringLiteral("Data EEPROM"));
    layout->addWidget(Pages);
    connect(Source, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    resize(560, 420);
    Refresh();
}

TChipView::~TChipView() = default;

void TChipView::showEvent(QShowEvent* event) {
    KeepAbove(*this, Owner);
    QWidget::showEvent(event);
}

void TChipView::SetFile(const TWordImage& cells, const QString& name) {
    File = cells;
    FileName = name;
    Differing.clear();
    Refresh();
}

void TChipView::SetChip(const TWordImage& cells, const std::set<std::uint16_t>& differing,
                        const QString& what) {
    Chip = cells;
    Differing = differing;
    ChipWhat = what;
    Source->setCurrentIndex(1);
    Refresh();
}

void TChipView::SetPart(const TPart& part) {
    Part = &part;
    Refresh();
}

void TChipView::ShowSource(TViewSource source) {
    Source->setCurrentIndex(source == TViewSource::File ? 0 : 1);
}

QString TChipView::ShownText(std::uint16_t key) const {
    for (const TCellGridModel* model : {ProgramModel.get(), EepromModel.get()})
        if (model->Contains(key))
            return model->Text(key);
    const TWordImage& shown = Source->currentIndex() == 0 ? File : Chip;
    const auto it = shown.find(key);
    return it == shown.end()
               ? QString()
               : QStringLiteral("%1").arg(it->second, 4, 16, QLatin1Char('0')).toUpper();
}

bool TChipView::Marked(std::uint16_t key) const {
    return Differing.count(key) != 0;
}

QStringList TChipView::ConfigLines() const {
    QStringList lines;
    for (int i = 0; i < ConfigList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ConfigList->topLevelItem(i);
        lines << QStringLiteral("%1 = %2: %3").arg(item->text(0), item->text(1), item->text(2));
    }
    return lines;
}

void TChipView::Refresh() {
    const TViewSource source = Source->currentIndex() == 0 ? TViewSource::File : TViewSource::Chip;
    ProgramModel->Show(&File, &Chip, &Differing, source);
    EepromModel->Show(&File, &Chip, &Differing, source);
    Heading->setText(
        QStringLiteral("%1: %2\nThe chip: %3; %4")
            .arg(QString::fromLatin1(Part->Name),
                 FileName.isEmpty() ? QStringLiteral("no file loaded") : FileName,
                 ChipWhat.isEmpty() ? QStringLiteral("not read yet") : ChipWhat,
                 Differing.empty()
                     ? QStringLiteral("no cell marked")
                     : QStringLiteral("%1 differing cells marked").arg(Differing.size())));

    ConfigList->clear();
    const TWordImage& shown = source == TViewSource::File ? File : Chip;
    const auto add = [&](const QString& cell, const QString& value, const QString& meaning,
                         bool marked) {
        auto* item = new QTreeWidgetItem(ConfigList, {cell, value, meaning});
        if (marked)
            for (int c = 0; c < 3; ++c)
                item->setBackground(c, MarkColour);
    };
    for (std::uint16_t id = ConfigSpaceStart; id < ConfigSpaceStart + IdWords; ++id)
        add(QStringLiteral("ID %1H").arg(id, 4, 16).toUpper(), ShownText(id), QString(),
            Marked(id));
    if (const auto it = Chip.find(DeviceIdAddress); it != Chip.end()) {
        const auto identity = IdentifyDevice(it->second);
        add(QStringLiteral("Device ID"), ShownText(DeviceIdAddress),
            identity ? QStringLiteral("%1 rev %2")
                           .arg(QString::fromLatin1(identity->Part->Name))
                           .arg(identity->Revision)
                     : QStringLiteral("not one of the parts TOLVIK knows"),
            false);
    }
    // The configuration word, and the second one where the part has it,
    // each with its fields.
    for (std::uint16_t address = ConfigWordAddress; Part->IsConfigWord(address); ++address) {
        add(address == Config2Address ? QStringLiteral("Configuration word 2")
                                      : QStringLiteral("Configuration word"),
            ShownText(address), QString(), Marked(address));
        const auto config = shown.find(address);
        if (config == shown.end())
            break;
        for (const TConfigFieldValue& field : DecodeConfigWord(*Part, config->second, address))
            add(QStringLiteral("  %1 (%2)")
                    .arg(QString::fromStdString(field.Name), QString::fromStdString(field.Bits)),
                QString::fromStdString(field.Value), QString::fromStdString(field.Meaning),
                false);
    }
    for (int c = 0; c < 3; ++c)
        ConfigList->resizeColumnToContents(c);
}

} // namespace tolvik
