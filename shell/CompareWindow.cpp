/*
 * Holds two dialogs and their helpers. The charge picker asks the store worker for the charges of
 * some recordings, lists them newest first and enables Compare only while the number selected lies
 * within the allowed bounds; the caller reads Chosen after the dialog is accepted. The compare
 * window asks the worker for each chosen charge's frames, then on the GUI thread sorts them oldest
 * first, hands them to the chart, enables the picture and CSV buttons and warns if any charge
 * could not be read. OpenCompareWindow shows such a window that deletes itself when closed.
 */
#include "CompareWindow.h"

#include "CellsView.h"
#include "CompareChart.h"
#include "StoreWorker.h"
#include "recordings/ChargeHistory.h"
#include "resources/Texts.h"
#include "settings/Constant.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column 0 of each picker row holds the charge's id under this role.
constexpr int ChargeIdRole = Qt::UserRole;

QPushButton *MakeButton(QWidget *Owner, const char *Name, TTextId Caption)
{
    auto *button = new QPushButton(LoadStr(Caption), Owner);
    button->setObjectName(QLatin1String(Name));
    // Not auto-default, so Enter does not press every focused button.
    button->setAutoDefault(false);
    return button;
}

QLabel *LoadingLabel(QWidget *Owner)
{
    auto *label = new QLabel(LoadStr(TTextId::RecordingsLoading), Owner);
    label->setObjectName(QStringLiteral("lblLoading"));
    return label;
}

} // namespace

void ResizeWithin(QWidget &Window, QSize Wanted)
{
    // The parent's screen, so the window is sized for the screen it opens on.
    const QScreen *screen = Window.parentWidget() ? Window.parentWidget()->screen() : Window.screen();
    // Room for the window manager's frame and task bar.
    constexpr int Frame = 60;
    // An available 1366 by 728 leaves 1336 by 668; a wanted 900 by 680 becomes 900 by 668.
    const QSize room = screen->availableSize() - QSize(Frame / 2, Frame);
    Window.resize(Wanted.boundedTo(room));
}

TfrmCompare::TfrmCompare(TStoreWorker &Worker, TSaveHooks Saving, std::vector<std::int64_t> ChargeIds, QWidget *Parent)
    : QDialog(Parent, Qt::Window), FWorker(Worker), FSaving(std::move(Saving))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(LoadStr(TTextId::CompareCaption));
    setFont(DialogFont());
    ResizeWithin(*this, {900, 680});
    Chart = new TCompareChart(this);
    Chart->setAccessibleName(LoadStr(TTextId::CompareCaption));
    lblLoading = LoadingLabel(this);
    btnSavePicture = MakeButton(this, "btnSavePicture", TTextId::CompareSavePictureCaption);
    btnExport = MakeButton(this, "btnExport", TTextId::CompareExportCaption);
    btnClose = MakeButton(this, "btnClose", TTextId::RecordingsCloseCaption);
    // Both stay off until the charges are read and at least one is there.
    btnSavePicture->setEnabled(false);
    btnExport->setEnabled(false);
    connect(btnSavePicture, &QPushButton::clicked, this, [this] {
        // A queued repaint may still be due; the picture shows the chart as it is now.
        Chart->replot();
        SavePictureThrough(FSaving, Chart->toPixmap(Chart->width(), Chart->height()).toImage());
    });
    connect(btnExport, &QPushButton::clicked, this,
            [this] { SaveCsvThrough(FSaving, LoadStr(TTextId::CompareDialogTitle), CompareCsv(FCharges)); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblLoading);
    buttons->addWidget(btnSavePicture);
    buttons->addWidget(btnExport);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Chart, 1);
    layout->addLayout(buttons);

    struct TRead {
        std::vector<TChargeFrames> Charges;
        bool AllRead = true;
    };
    // The busy cursor stays until Loaded.
    setCursor(Qt::BusyCursor);
    FWorker.Run(
        [ChargeIds](TRecordingStore &Store) {
            TRead read;
            for (std::int64_t id : ChargeIds) {
                // A charge that cannot be read is left out and noted, and the others are still
                // shown.
                if (std::optional<TChargeFrames> charge = Store.LoadCharge(id))
                    read.Charges.push_back(std::move(*charge));
                else
                    read.AllRead = false;
            }
            return read;
        },
        this, [this](TRead Read) { Loaded(std::move(Read.Charges), Read.AllRead); });
}

void TfrmCompare::Loaded(std::vector<TChargeFrames> Charges, bool AllRead)
{
    FLoading = false;
    unsetCursor();
    lblLoading->hide();
    // Oldest first, so that the colours follow the order of the charges.
    std::sort(Charges.begin(), Charges.end(),
              [](const TChargeFrames &A, const TChargeFrames &B) { return A.Charge.StartedMs < B.Charge.StartedMs; });
    FCharges = std::move(Charges);
    Chart->SetCharges(FCharges);
    btnSavePicture->setEnabled(!FCharges.empty());
    btnExport->setEnabled(!FCharges.empty());
    // The warning comes after the chart is filled, so the charges that were read are already in
    // view.
    if (!AllRead)
        ShowWarning(this, LoadStr(TTextId::CompareLoadFailed));
}

TfrmCompare *OpenCompareWindow(TStoreWorker &Worker, const TSaveHooks &Saving, const std::vector<std::int64_t> &Ids,
                               QWidget *Parent)
{
    auto *window = new TfrmCompare(Worker, Saving, Ids, Parent);
    // The window deletes itself on close; the returned pointer is good only until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

TfrmChargePicker::TfrmChargePicker(TStoreWorker &Worker, std::vector<std::int64_t> RecordingIds, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmChargePicker"));
    setWindowTitle(LoadStr(TTextId::ChargePickerCaption));
    setFont(DialogFont());
    ResizeWithin(*this, {820, 320});
    lvCharges = new QTreeWidget(this);
    lvCharges->setObjectName(QStringLiteral("lvCharges"));
    lvCharges->setRootIsDecorated(false);
    lvCharges->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An extra label column comes first, so the charge columns sit one place to the right of
    // ChargeColumnTitles.
    lvCharges->setHeaderLabels(QStringList{LoadStr(TTextId::CellsLabelColumn)} + ChargeColumnTitles());
    lblLoading = LoadingLabel(this);
    btnCompare = MakeButton(this, "btnCompare", TTextId::CompareChargesCaption);
    btnCompare->setDefault(true);
    btnCompare->setEnabled(false);
    btnCancel = MakeButton(this, "btnCancel", TTextId::RecordingsCloseCaption);
    connect(btnCompare, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each change of selection counts the rows again against MinComparedCharges and
    // MaxComparedCharges.
    connect(lvCharges, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto chosen = int(Chosen().size());
        btnCompare->setEnabled(chosen >= MinComparedCharges && chosen <= MaxComparedCharges);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblLoading);
    buttons->addStretch(1);
    buttons->addWidget(btnCompare);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvCharges, 1);
    layout->addLayout(buttons);

    Worker.Run(
        [RecordingIds](TRecordingStore &Store) {
            std::vector<TCharge> charges;
            // The charges of all the given recordings go into one list.
            for (std::int64_t id : RecordingIds)
                for (TCharge &charge : Store.RecordingCharges(id))
                    charges.push_back(std::move(charge));
            return charges;
        },
        this,
        [this](std::vector<TCharge> Charges) {
            FLoading = false;
            lblLoading->hide();
            // Newest first.
            std::sort(Charges.begin(), Charges.end(),
                      [](const TCharge &A, const TCharge &B) { return A.StartedMs > B.StartedMs; });
            for (const TCharge &charge : Charges) {
                auto *row = new QTreeWidgetItem(lvCharges, QStringList{charge.Label} + ChargeRowTexts(charge));
                row->setData(0, ChargeIdRole, qlonglong(charge.Id));
            }
            // Widths are fitted after all rows exist.
            for (int column = 0; column < lvCharges->columnCount(); ++column)
                lvCharges->resizeColumnToContents(column);
            // With nothing listed, Compare can never be enabled, so the user is told.
            if (Charges.empty())
                ShowWarning(this, LoadStr(TTextId::ChargePickerNone));
        });
}

std::vector<std::int64_t> TfrmChargePicker::Chosen() const
{
    std::vector<std::int64_t> ids;
    // The ids follow the rows' order, newest first, not the order of clicking.
    for (int i = 0; i < lvCharges->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *row = lvCharges->topLevelItem(i); row->isSelected())
            ids.push_back(row->data(0, ChargeIdRole).toLongLong());
    return ids;
}
