/*
 * A dialog shows recorded charges grouped into cells: a cell table, the charges of the one
 * selected cell, a fade chart with its trend text, and buttons to rename, merge, export and
 * compare. Store work goes through TStoreWorker. BeginAsking and EndAsking bracket each request
 * and count the pending ones, disabling the cell table while any is pending. Refresh reads and
 * groups the charges; FillCells then rebuilds the cell table and reselects the cell remembered in
 * FChosenKey, and ShowCell fills the charge table, chart and trend from the selection. Renaming
 * and merging write labels through the worker and then refresh.
 */
#include "CellsView.h"

#include "CompareWindow.h"
#include "FadeChart.h"
#include "StoreWorker.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cell rows hold their index into FCells; charge rows hold the charge's Id.
constexpr int DataRole = Qt::UserRole;

// Milliseconds since the epoch, shown as a local date.
QString DayText(std::int64_t Ms) { return QDateTime::fromMSecsSinceEpoch(Ms).toString(QStringLiteral("yyyy-MM-dd")); }

// A missing capacity leaves the cell empty rather than showing zero.
QString Milliamps(std::optional<std::uint16_t> Value)
{
    return Value ? QStringLiteral("%1 mAh").arg(*Value) : QString();
}

// 4200 mV is shown as "4.200 V".
QString Volts(std::uint16_t MilliVolts) { return FormatText(QStringLiteral("%.3f V"), {MilliVolts / 1000.0}); }

TTextId EndingText(TChargeEnding Ending)
{
    switch (Ending) {
    case ceRunning:
        return TTextId::ChargeRunning;
    case ceIdle:
        return TTextId::ChargeEndedIdle;
    case ceClosed:
        return TTextId::ChargeEndedClosed;
    case ceAdapterLost:
        return TTextId::ChargeEndedAdapterLost;
    case ceCleared:
        return TTextId::ChargeEndedCleared;
    case ceProgramEnded:
        return TTextId::ChargeEndedProgram;
    }
    // Reached only for a value outside the enumeration.
    return TTextId::ChargeEndedProgram;
}

// A cell stays chosen by its key, or by its name when it has no label.
QString Identity(const TCell &Cell) { return Cell.Key.isEmpty() ? CellName(Cell) : Cell.Key; }

// Shared setup for both tables: flat rows, and extended selection of whole rows.
QTreeWidget *MakeTable(QWidget *Parent, const char *Name, int Columns)
{
    auto *table = new QTreeWidget(Parent);
    table->setObjectName(QLatin1String(Name));
    table->setColumnCount(Columns);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAllColumnsShowFocus(true);
    return table;
}

// All rows at once: one layout pass however many there are.
void FillTable(QTreeWidget *Table, const QList<QTreeWidgetItem *> &Rows)
{
    // Signals are blocked while the table is cleared and refilled, so the selection handlers never
    // run on a half-filled table. Columns are sized only once all rows are in.
    Table->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(Table);
        Table->clear();
        Table->addTopLevelItems(Rows);
    }
    for (int column = 0; column < Table->columnCount(); ++column)
        Table->resizeColumnToContents(column);
    Table->setUpdatesEnabled(true);
}

} // namespace

// A cell with a key is named by its label. One without a key is named by its channel (shown
// 1-based) and its day, through CellsUnlabelled.
QString CellName(const TCell &Cell)
{
    if (!Cell.Key.isEmpty())
        return Cell.Label;
    return FormatText(LoadStr(TTextId::CellsUnlabelled),
                      {Cell.Channel + 1LL, Cell.Day.toString(QStringLiteral("yyyy-MM-dd"))});
}

QStringList CellRowTexts(const TCell &Cell)
{
    // The printf pattern "%d%%" turns 87 into "87%"; with no value the column stays empty.
    const QString percent =
        Cell.LastPercentOfBest ? FormatText(QStringLiteral("%d%%"), {*Cell.LastPercentOfBest}) : QString();
    return {CellName(Cell),
            QString::number(Cell.Charges.size()),
            DayText(Cell.LastStartedMs),
            Milliamps(Cell.LastCapacity),
            Milliamps(Cell.BestCapacity),
            percent};
}

QStringList ChargeRowTexts(const TCharge &Charge)
{
    // Negative durations count as zero, and whole minutes are shown as hours:minutes, so 125
    // minutes reads "2:05". The channel in the last column is shown 1-based.
    const std::int64_t minutes = std::max<std::int64_t>(Charge.DurationMs(), 0) / 60'000;
    return {QDateTime::fromMSecsSinceEpoch(Charge.StartedMs).toString(QStringLiteral("yyyy-MM-dd hh:mm")),
            QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')),
            Milliamps(Charge.Capacity),
            FormatText(QStringLiteral("%f Wh"), {Charge.EnergyWh}),
            Volts(Charge.PeakMilliVolts),
            Volts(Charge.FinalMilliVolts),
            QStringLiteral("%1 mV").arg(Charge.DropMilliVolts()),
            QString::number(Charge.MaxTemperature),
            LoadStr(EndingText(Charge.Ending)),
            QString::number(Charge.Channel + 1)};
}

// Keep this order the same as ChargeRowTexts, because ShowCell aligns the columns by TChargeColumn
// index.
QStringList ChargeColumnTitles()
{
    return {LoadStr(TTextId::ChargeStartColumn),    LoadStr(TTextId::ChargeDurationColumn),
            LoadStr(TTextId::ChargeCapacityColumn), LoadStr(TTextId::ChargeEnergyColumn),
            LoadStr(TTextId::ChargePeakColumn),     LoadStr(TTextId::ChargeFinalColumn),
            LoadStr(TTextId::ChargeDropColumn),     LoadStr(TTextId::ChargeTemperatureColumn),
            LoadStr(TTextId::ChargeEndingColumn),   LoadStr(TTextId::ChargeChannelColumn)};
}

QString FadeTrendText(const TFadeTrend &Trend)
{
    switch (Trend.Kind) {
    case TFadeTrend::ftTooFew:
        return LoadStr(TTextId::CellsTrendTooFew);
    case TFadeTrend::ftNotFalling:
        return LoadStr(TTextId::CellsTrendNotFalling);
    case TFadeTrend::ftFalling:
        break;
    }
    // The daily slope becomes a fall per 30-day month and is negated so the text shows a positive
    // fall: −0.5 per day reads as 15.
    constexpr double Month = 30;
    return FormatText(LoadStr(TTextId::CellsTrendFalling), {-Trend.PerDay * Month, DayText(Trend.ReachesEndMs)});
}

// The widgets come first, then their texts, then the first read from the store.
TfrmCells::TfrmCells(TStoreWorker &Worker, TSaveHooks Saving, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      FWorker(Worker), FSaving(std::move(Saving))
{
    setObjectName(QStringLiteral("frmCells"));
    CreateDesign();
    SetTexts();
    Refresh();
}

void TfrmCells::CreateDesign()
{
    setFont(DialogFont());
    ResizeWithin(*this, {980, 640});
    lvCells = MakeTable(this, "lvCells", int(TCellColumn::Columns));
    lvCells->setSortingEnabled(false);
    lvCharges = MakeTable(this, "lvCharges", int(TChargeColumn::Columns));
    // A single selected cell becomes the remembered choice, so a later refill can select it again.
    // With several cells or none selected, the previous choice is kept.
    connect(lvCells, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (const std::vector<const TCell *> cells = SelectedCells(); cells.size() == 1)
            FChosenKey = Identity(*cells.front());
        ShowCell();
    });
    connect(lvCharges, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    Chart = new TFadeChart(this);
    Chart->setMinimumHeight(200);
    Chart->setAccessibleName(LoadStr(TTextId::AccessibleFadeChart));
    lvCells->setAccessibleName(LoadStr(TTextId::CellsCaption));
    lvCharges->setAccessibleName(LoadStr(TTextId::AccessibleChargeList));
    lblTrend = new QLabel(this);
    lblTrend->setObjectName(QStringLiteral("lblTrend"));
    lblLoading = new QLabel(this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    lblLoading->hide();

    auto makeButton = [this](const char *Name) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(Name));
        button->setAutoDefault(false);
        return button;
    };
    btnRename = makeButton("btnRename");
    btnMerge = makeButton("btnMerge");
    btnExport = makeButton("btnExport");
    btnCompare = makeButton("btnCompare");
    btnClose = makeButton("btnClose");
    connect(btnRename, &QPushButton::clicked, this, [this] { btnRenameClick(); });
    connect(btnMerge, &QPushButton::clicked, this, [this] { btnMergeClick(); });
    // Export writes every charge in FCharges, not only those of the selected cell.
    connect(btnExport, &QPushButton::clicked, this,
            [this] { SaveCsvThrough(FSaving, LoadStr(TTextId::CellsHistoryDialogTitle), HistoryCsv(FCharges)); });
    connect(btnCompare, &QPushButton::clicked, this, [this] { btnCompareClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(lvCharges);
    auto *chartBox = new QWidget(right);
    auto *chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Chart, 1);
    chartLayout->addWidget(lblTrend);
    right->addWidget(chartBox);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(lvCells);
    split->addWidget(right);
    // The side with the charges and the chart gets twice the stretch of the cell table.
    split->setStretchFactor(1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblLoading);
    for (QPushButton *button : {btnRename, btnMerge, btnExport, btnCompare})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

void TfrmCells::SetTexts()
{
    setWindowTitle(LoadStr(TTextId::CellsCaption));
    lvCells->setHeaderLabels({LoadStr(TTextId::CellsLabelColumn), LoadStr(TTextId::CellsCountColumn),
                              LoadStr(TTextId::CellsLastDateColumn), LoadStr(TTextId::CellsLastCapacityColumn),
                              LoadStr(TTextId::CellsBestCapacityColumn), LoadStr(TTextId::CellsPercentColumn)});
    lvCharges->setHeaderLabels(ChargeColumnTitles());
    btnRename->setText(LoadStr(TTextId::CellsRenameCaption));
    btnMerge->setText(LoadStr(TTextId::CellsMergeCaption));
    btnExport->setText(LoadStr(TTextId::CellsExportCaption));
    btnCompare->setText(LoadStr(TTextId::CompareChargesCaption));
    btnClose->setText(LoadStr(TTextId::RecordingsCloseCaption));
    lblLoading->setText(LoadStr(TTextId::RecordingsLoading));
}

void TfrmCells::BeginAsking()
{
    // Requests can overlap, and the count keeps the busy state until the last one has returned.
    ++FPending;
    lblLoading->show();
    lvCells->setEnabled(false);
    setCursor(Qt::BusyCursor);
    UpdateButtons();
}

void TfrmCells::EndAsking()
{
    // Each call must match one BeginAsking; the cell table is enabled again only when the count
    // drops back to zero.
    if (--FPending > 0)
        return;
    lblLoading->hide();
    lvCells->setEnabled(true);
    unsetCursor();
    UpdateButtons();
}

void TfrmCells::Refresh()
{
    BeginAsking();
    // The grouping is done on the store's thread too: ten thousand charges are no work for the window.
    struct TRead {
        std::vector<TCharge> Charges;
        std::vector<TCell> Cells;
    };
    // The first callable works on the store and returns TRead; the second receives that result
    // with the dialog as its context.
    FWorker.Run(
        [](TRecordingStore &Store) {
            TRead read;
            read.Charges = Store.Charges();
            read.Cells = GroupCells(read.Charges);
            return read;
        },
        this,
        [this](TRead Read) {
            // Both lists are replaced together, so the indexes held by the cell rows match FCells.
            FCharges = std::move(Read.Charges);
            FCells = std::move(Read.Cells);
            FillCells();
            EndAsking();
        });
}

void TfrmCells::FillCells()
{
    QList<QTreeWidgetItem *> rows;
    QTreeWidgetItem *chosen = nullptr;
    for (std::size_t i = 0; i < FCells.size(); ++i) {
        auto *row = new QTreeWidgetItem(CellRowTexts(FCells[i]));
        row->setData(0, DataRole, qulonglong(i));
        if (Identity(FCells[i]) == FChosenKey)
            chosen = row;
        rows << row;
    }
    FillTable(lvCells, rows);
    // The figures whole beside the charges, up to half the dialog.
    int wanted = 2 * lvCells->frameWidth() + lvCells->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < lvCells->columnCount(); ++column)
        wanted += lvCells->columnWidth(column);
    lvCells->setMinimumWidth(std::min(wanted, width() / 2));
    // If the remembered cell is gone, the first cell is chosen instead. With no cells nothing is
    // selected.
    if (!chosen && !rows.isEmpty())
        chosen = rows.front();
    // Making the row current selects it, which runs the selection handler. ShowCell is still
    // called afterwards to cover the case with no rows.
    if (chosen)
        lvCells->setCurrentItem(chosen);
    ShowCell();
}

std::vector<const TCell *> TfrmCells::SelectedCells() const
{
    std::vector<const TCell *> cells;
    for (int i = 0; i < lvCells->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *row = lvCells->topLevelItem(i); row->isSelected())
            cells.push_back(&FCells[row->data(0, DataRole).toULongLong()]);
    return cells;
}

std::vector<std::int64_t> TfrmCells::SelectedCharges() const
{
    std::vector<std::int64_t> ids;
    for (int i = 0; i < lvCharges->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *row = lvCharges->topLevelItem(i); row->isSelected())
            ids.push_back(row->data(0, DataRole).toLongLong());
    return ids;
}

void TfrmCells::ShowCell()
{
    const std::vector<const TCell *> cells = SelectedCells();
    const std::vector<TCharge> none;
    // Charges are shown only when exactly one cell is selected; otherwise the table and chart are
    // emptied.
    const std::vector<TCharge> &charges = cells.size() == 1 ? cells.front()->Charges : none;
    QList<QTreeWidgetItem *> rows;
    // Newest first, as the recordings are listed.
    for (auto charge = charges.rbegin(); charge != charges.rend(); ++charge) {
        auto *row = new QTreeWidgetItem(ChargeRowTexts(*charge));
        row->setData(0, DataRole, qlonglong(charge->Id));
        // The columns from Capacity up to, but not including, Ending hold figures and are
        // right-aligned.
        for (int column = int(TChargeColumn::Capacity); column < int(TChargeColumn::Ending); ++column)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
    }
    FillTable(lvCharges, rows);
    const TFadeTrend trend = FadeTrendOf(charges);
    Chart->Show(charges, trend);
    // Zero or several selected cells give no text. A single cell without a best capacity gets the
    // CellsNoComplete text instead of a trend.
    lblTrend->setText(cells.size() != 1             ? QString()
                      : cells.front()->BestCapacity ? FadeTrendText(trend)
                                                    : LoadStr(TTextId::CellsNoComplete));
    // No empty line for a screen reader to stop at.
    lblTrend->setVisible(!lblTrend->text().isEmpty());
    UpdateButtons();
}

void TfrmCells::UpdateButtons()
{
    // While loading, no cell counts as selected, which turns rename and merge off.
    const std::vector<const TCell *> cells = Loading() ? std::vector<const TCell *>{} : SelectedCells();
    // all_of is true for an empty list, but the size checks below still keep rename and merge off
    // in that case.
    const bool labelled =
        std::all_of(cells.begin(), cells.end(), [](const TCell *Cell) { return !Cell->Key.isEmpty(); });
    // A store made by a newer build is only for viewing.
    const bool writable = FWorker.Opening().Status != TStoreStatus::ssReadOnly;
    btnRename->setEnabled(writable && cells.size() == 1 && labelled);
    btnMerge->setEnabled(writable && cells.size() >= 2 && labelled);
    btnExport->setEnabled(!Loading() && !FCharges.empty());
    const auto compared = int(Loading() ? 0 : SelectedCharges().size());
    // Compare is enabled only for a number of selected charges between MinComparedCharges and
    // MaxComparedCharges.
    btnCompare->setEnabled(compared >= MinComparedCharges && compared <= MaxComparedCharges);
}

void TfrmCells::Relabel(const QStringList &From, const QString &To)
{
    struct TDone {
        bool Failed = false;
        QString Failure;
    };
    // The target's key is remembered before the write, so the refilled table selects the renamed
    // or merged cell.
    FChosenKey = LabelKey(To);
    BeginAsking();
    FWorker.Run(
        [From, To](TRecordingStore &Store) {
            TDone done;
            // Each source label is relabelled in turn. A failure does not stop the others, and
            // only the last error text is kept.
            for (const QString &from : From)
                if (Store.Relabel(from, To) < 0) {
                    done.Failed = true;
                    done.Failure = Store.LastError();
                }
            return done;
        },
        this,
        [this](const TDone &Done) {
            // This request ends before Refresh starts its own, and the refresh also runs after a
            // failure, so the table shows what was actually written.
            EndAsking();
            if (Done.Failed)
                ShowError(this, LoadStr(TTextId::CellsRelabelFailed) + QLatin1Char('\n') + Done.Failure);
            Refresh();
        });
}

void TfrmCells::btnRenameClick()
{
    const std::vector<const TCell *> cells = SelectedCells();
    // The conditions behind the button's state are checked again before acting; cells without a
    // key cannot be renamed.
    if (cells.size() != 1 || cells.front()->Key.isEmpty() || Loading())
        return;
    const QString from = cells.front()->Label;
    bool ok = false;
    const QString to = QInputDialog::getText(this, LoadStr(TTextId::CellsRenameCaption),
                                             LoadStr(TTextId::CellsRenamePrompt), QLineEdit::Normal, from, &ok)
                           .trimmed();
    // The input is trimmed. A cancelled dialog, an empty name or an unchanged name does nothing.
    if (ok && !to.isEmpty() && to != from)
        Relabel({from}, to);
}

void TfrmCells::btnMergeClick()
{
    const std::vector<const TCell *> cells = SelectedCells();
    if (cells.size() < 2 || Loading())
        return;
    QStringList names;
    for (const TCell *cell : cells)
        names << cell->Label;
    bool ok = false;
    // The user picks one of the selected labels as the target, and the other labels are relabelled
    // to it.
    const QString to = QInputDialog::getItem(this, LoadStr(TTextId::CellsMergeCaption),
                                             LoadStr(TTextId::CellsMergePrompt), names, 0, false, &ok);
    if (!ok || to.isEmpty())
        return;
    // removeAll drops the target and any duplicates of it, so no label is relabelled onto itself.
    names.removeAll(to);
    Relabel(names, to);
}

void TfrmCells::btnCompareClick()
{
    const std::vector<std::int64_t> ids = SelectedCharges();
    // The same count limits as the button's enabled state.
    if (ids.size() >= std::size_t(MinComparedCharges) && ids.size() <= std::size_t(MaxComparedCharges))
        OpenCompareWindow(FWorker, FSaving, ids, this);
}
