#pragma once
// The cells view (电池记录): every cell's label with its figures, the chosen cell's charges in
// a table and on the fade chart with the trend, renaming and merging labels, the history
// export and comparing charges. Every question to the store goes to its worker; the view says
// that it is reading meanwhile. GUI thread only; the worker outlives the dialog.
#include "SaveHooks.h"
#include "recordings/ChargeHistory.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class TFadeChart;
class TStoreWorker;

// The columns of the labels table and of a charges table, in order.
enum class TCellColumn : int { Label, Count, LastDate, LastCapacity, BestCapacity, Percent, Columns };
enum class TChargeColumn : int {
    Start,
    Duration,
    Capacity,
    Energy,
    Peak,
    Final,
    Drop,
    Temperature,
    Ending,
    Channel,
    Columns
};

QString CellName(const TCell &Cell);
QStringList CellRowTexts(const TCell &Cell);
QStringList ChargeRowTexts(const TCharge &Charge);
QString FadeTrendText(const TFadeTrend &Trend);
// The headers of a charges table (also the charge picker's).
QStringList ChargeColumnTitles();

class TfrmCells : public QDialog
{
    Q_OBJECT

public:
    TfrmCells(TStoreWorker &Worker, TSaveHooks Saving, QWidget *Parent);

    // Reads every charge again; the chosen cell stays chosen while its label exists.
    void Refresh();
    bool Loading() const { return FPending > 0; }
    const std::vector<TCell> &Cells() const { return FCells; }

    QTreeWidget *lvCells = nullptr;   // a row's data in column 0 holds its index in Cells()
    QTreeWidget *lvCharges = nullptr; // a row's data in column 0 holds the charge's id
    TFadeChart *Chart = nullptr;
    QLabel *lblTrend = nullptr;
    QLabel *lblLoading = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnMerge = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCompare = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void CreateDesign();
    void SetTexts();
    void BeginAsking();
    void EndAsking();
    void FillCells();
    void ShowCell();
    std::vector<const TCell *> SelectedCells() const;
    std::vector<std::int64_t> SelectedCharges() const;
    void UpdateButtons();
    // Gives every label in From the label To, then lists again with To chosen.
    void Relabel(const QStringList &From, const QString &To);
    void btnRenameClick();
    void btnMergeClick();
    void btnCompareClick();

    TStoreWorker &FWorker;
    TSaveHooks FSaving;
    std::vector<TCharge> FCharges;
    std::vector<TCell> FCells;
    QString FChosenKey; // kept across a refresh
    int FPending = 0;
};
