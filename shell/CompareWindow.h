#pragma once
// The compare window (比较充电): two to four stored charges read through the store's worker and
// overlaid on a TCompareChart, with picture saving and the CSV of the overlaid values. And the
// picker that the recordings dialog offers: the charges of the chosen recordings, of which the
// user picks two to four. GUI thread only; the worker outlives both.
#include "SaveHooks.h"
#include "recordings/Charges.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class TCompareChart;
class TStoreWorker;

inline constexpr int MinComparedCharges = 2;
inline constexpr int MaxComparedCharges = 4;

class TfrmCompare : public QDialog
{
    Q_OBJECT

public:
    TfrmCompare(TStoreWorker &Worker, TSaveHooks Saving, std::vector<std::int64_t> ChargeIds, QWidget *Parent);

    bool Loading() const { return FLoading; }
    const std::vector<TChargeFrames> &Charges() const { return FCharges; }

    TCompareChart *Chart = nullptr;
    QLabel *lblLoading = nullptr;
    QPushButton *btnSavePicture = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void Loaded(std::vector<TChargeFrames> Charges, bool AllRead);

    TStoreWorker &FWorker;
    TSaveHooks FSaving;
    std::vector<TChargeFrames> FCharges;
    bool FLoading = true;
};

// Wanted, or as much of it as the screen's free area holds (a large scale factor, a small screen).
void ResizeWithin(QWidget &Window, QSize Wanted);

// Opens a compare window over Parent that closes itself for good; it shows once read.
TfrmCompare *OpenCompareWindow(TStoreWorker &Worker, const TSaveHooks &Saving, const std::vector<std::int64_t> &Ids,
                               QWidget *Parent);

// The charges of some recordings, newest first; accepted with two to four chosen.
class TfrmChargePicker : public QDialog
{
    Q_OBJECT

public:
    TfrmChargePicker(TStoreWorker &Worker, std::vector<std::int64_t> RecordingIds, QWidget *Parent);

    bool Loading() const { return FLoading; }
    std::vector<std::int64_t> Chosen() const;

    QTreeWidget *lvCharges = nullptr; // a row's data in column 0 holds the charge's id
    QLabel *lblLoading = nullptr;
    QPushButton *btnCompare = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool FLoading = true;
};
