/*
 * Shows the store's recordings in a list and acts on the selection. Every store question goes
 * through FWorker.Run, which takes the work done with the store and a handler that receives its
 * answer on the dialog. BeginAsking and EndAsking bracket those questions: FPending counts the
 * ones outstanding, and the list and buttons wait while it is above zero. A change of selection
 * updates the buttons and fetches the notes of a single selected recording. Open and the export
 * buttons read the whole recording through Read before handing it to the window's callbacks.
 * Delete asks first, then reports whatever was asked for and is still listed.
 */
#include "RecordingsDialog.h"

#include "CompareWindow.h"
#include "StoreWorker.h"
#include "recordings/RecordingStore.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int RecordingIdRole = Qt::UserRole;

QString DurationText(std::int64_t DurationMs)
{
    // Negative durations count as zero, minutes are truncated and hours are not wrapped. For
    // example, 5,430,000 ms gives 90 minutes, shown as "1:30".
    const std::int64_t minutes = std::max<std::int64_t>(DurationMs, 0) / 60'000;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString SizeText(std::int64_t Bytes)
{
    constexpr double KiloByte = 1024.0;
    const double kilo = double(std::max<std::int64_t>(Bytes, 0)) / KiloByte;
    // By the shown tenth, so that just under a megabyte reads "1.0 MB", not "1024.0 KB".
    if (std::round(kilo * 10.0) < KiloByte * 10.0)
        return FormatText(LoadStr(TTextId::RecordingsSizeKiloBytes), {QLocale().toString(kilo, 'f', 1)});
    // Example: 1,048,570 bytes is 1023.994 KB; times ten, that rounds to 10240, which is not below
    // 10240, so the text is 0.99999 MB, shown as "1.0".
    return FormatText(LoadStr(TTextId::RecordingsSizeMegaBytes), {QLocale().toString(kilo / KiloByte, 'f', 1)});
}

QString MarkText(const TRecordingInfo &Info)
{
    // A recording still being written shows only the live mark, even though it has not ended
    // cleanly.
    if (Info.Live)
        return LoadStr(TTextId::RecordingsLiveMark);
    if (!Info.EndedCleanly)
        return LoadStr(TTextId::RecordingsUncleanMark);
    return {};
}

} // namespace

QStringList NoteRowTexts(const TNote &Note)
{
    return {QDateTime::fromMSecsSinceEpoch(Note.WallMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            QString::number(Note.Step), Note.Text};
}

QStringList RecordingRowTexts(const TRecordingInfo &Info)
{
    QStringList charged;
    QStringList capacities;
    const QString capacityFormat = LoadStr(TTextId::RecordingsCapacityFormat);
    // Bit n of ChargedChannels stands for channel n+1. For example, mask 0b101 lists "1, 3", with
    // capacities for channels 1 and 3 only.
    for (int channel = 0; channel < RecordedChannels; ++channel) {
        if ((Info.ChargedChannels & (1u << channel)) == 0)
            continue;
        charged << QString::number(channel + 1);
        capacities << FormatText(capacityFormat,
                                 {channel + 1LL, static_cast<long long>(Info.FinalCapacity[std::size_t(channel)])});
    }
    QStringList descriptions;
    // Empty descriptions are dropped, so the join has no empty pieces between the separators.
    for (const QString &description : Info.Descriptions)
        if (!description.isEmpty())
            descriptions << description;

    QStringList texts;
    // The order here must match TRecordingColumn and the header labels set in SetTexts.
    texts << QDateTime::fromMSecsSinceEpoch(Info.StartedMs).toString(QStringLiteral("yyyy-MM-dd hh:mm"))
          << FormatText(LoadStr(TTextId::PortName), {static_cast<long long>(Info.ComNumber)})
          << DurationText(Info.DurationMs) << charged.join(QStringLiteral(", "))
          << capacities.join(QStringLiteral(", ")) << descriptions.join(QStringLiteral("; "))
          << SizeText(Info.SizeOnDisk) << MarkText(Info);
    return texts;
}

TfrmRecordings::TfrmRecordings(TStoreWorker &Worker, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FWorker(Worker)
{
    setObjectName(QStringLiteral("frmRecordings"));
    // SetTexts needs the widgets that CreateDesign makes, and Refresh needs lblLoading and the
    // buttons, so the order is fixed.
    CreateDesign();
    SetTexts();
    Refresh();
}

void TfrmRecordings::CreateDesign()
{
    setFont(DialogFont());
    resize(820, 460);

    lvRecordings = new QTreeWidget(this);
    lvRecordings->setObjectName(QStringLiteral("lvRecordings"));
    lvRecordings->setAccessibleName(LoadStr(TTextId::RecordingsCaption));
    lvRecordings->setColumnCount(static_cast<int>(TRecordingColumn::Count));
    lvRecordings->setRootIsDecorated(false);
    lvRecordings->setUniformRowHeights(true);
    lvRecordings->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRecordings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRecordings->setAllColumnsShowFocus(true);
    connect(lvRecordings, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateButtons();
        ReadNotes();
    });
    // Open itself does nothing while Loading, so a double-click during a request is ignored.
    connect(lvRecordings, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *Row) { Open(Row->data(0, RecordingIdRole).toLongLong()); });

    lblLoading = new QLabel(this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    lblLoading->hide();

    auto makeButton = [this](const char *Name) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(Name));
        // With autoDefault off, pressing Enter reaches only btnOpen, the one default button,
        // whichever button has focus.
        button->setAutoDefault(false);
        return button;
    };
    btnOpen = makeButton("btnOpen");
    btnOpen->setDefault(true);
    btnDelete = makeButton("btnDelete");
    btnExport = makeButton("btnExport");
    btnExportFull = makeButton("btnExportFull");
    btnCompare = makeButton("btnCompare");
    btnClose = makeButton("btnClose");
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(false); });
    connect(btnExportFull, &QPushButton::clicked, this, [this] { btnExportClick(true); });
    connect(btnCompare, &QPushButton::clicked, this, [this] { btnCompareClick(); });
    // Close rejects, so only a successful Open ends the dialog as accepted.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // After the buttons: the tab order goes from the list to its commands.
    lblNotes = new QLabel(this);
    lblNotes->setObjectName(QStringLiteral("lblNotes"));
    lvNotes = new QTreeWidget(this);
    lvNotes->setObjectName(QStringLiteral("lvNotes"));
    lvNotes->setAccessibleName(LoadStr(TTextId::RecordingsNoteTextColumn));
    lvNotes->setColumnCount(3);
    lvNotes->setRootIsDecorated(false);
    lvNotes->setUniformRowHeights(true);
    // The label's mnemonic moves focus to the notes list.
    lblNotes->setBuddy(lvNotes);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblLoading);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnExportFull);
    buttons->addWidget(btnCompare);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    // The recordings list gets three shares of the spare height and the notes list one.
    layout->addWidget(lvRecordings, 3);
    layout->addWidget(lblNotes);
    layout->addWidget(lvNotes, 1);
    layout->addLayout(buttons);
}

void TfrmRecordings::SetTexts()
{
    setWindowTitle(LoadStr(TTextId::RecordingsCaption));
    lvRecordings->setHeaderLabels(
        {LoadStr(TTextId::RecordingsStartColumn), LoadStr(TTextId::RecordingsPortColumn),
         LoadStr(TTextId::RecordingsDurationColumn), LoadStr(TTextId::RecordingsChargedColumn),
         LoadStr(TTextId::RecordingsCapacityColumn), LoadStr(TTextId::RecordingsDescriptionColumn),
         LoadStr(TTextId::RecordingsSizeColumn), LoadStr(TTextId::RecordingsMarkColumn)});
    lblNotes->setText(LoadStr(TTextId::RecordingsNotesCaption));
    lvNotes->setHeaderLabels({LoadStr(TTextId::RecordingsNoteTimeColumn), LoadStr(TTextId::RecordingsNoteStepColumn),
                              LoadStr(TTextId::RecordingsNoteTextColumn)});
    btnOpen->setText(LoadStr(TTextId::RecordingsOpenCaption));
    btnDelete->setText(LoadStr(TTextId::RecordingsDeleteCaption));
    btnExport->setText(LoadStr(TTextId::RecordingsExportCaption));
    btnExportFull->setText(LoadStr(TTextId::RecordingsExportFullCaption));
    btnCompare->setText(LoadStr(TTextId::CompareChargesCaption));
    btnClose->setText(LoadStr(TTextId::RecordingsCloseCaption));
}

void TfrmRecordings::BeginAsking(const QString &Text)
{
    // A counter rather than a flag: overlapping questions, such as a Refresh while a read is still
    // pending, each need their own EndAsking before the dialog stops waiting.
    ++FPending;
    lblLoading->setText(Text);
    lblLoading->show();
    // Disabling the list keeps the selection, and so SelectedIds, fixed until the answer comes.
    lvRecordings->setEnabled(false);
    setCursor(Qt::BusyCursor);
    UpdateButtons();
}

void TfrmRecordings::EndAsking()
{
    // The label, list and cursor come back only when the last outstanding question is answered.
    if (--FPending > 0)
        return;
    lblLoading->hide();
    lvRecordings->setEnabled(true);
    unsetCursor();
    UpdateButtons();
}

void TfrmRecordings::Refresh()
{
    BeginAsking(LoadStr(TTextId::RecordingsLoading));
    // The first lambda runs with the store on the worker; the second receives its answer back on
    // the dialog, with `this` as the context object.
    FWorker.Run([](TRecordingStore &Store) { return Store.List(); }, this,
                [this](const std::vector<TRecordingInfo> &Listed) {
                    FillList(Listed);
                    EndAsking();
                });
}

void TfrmRecordings::FillList(const std::vector<TRecordingInfo> &Recordings)
{
    std::vector<const TRecordingInfo *> newestFirst;
    newestFirst.reserve(Recordings.size());
    for (const TRecordingInfo &info : Recordings)
        newestFirst.push_back(&info);
    // Sorted newest first by StartedMs; equal starts fall back to the higher Id first, so ties
    // keep the same order on every refresh.
    std::sort(newestFirst.begin(), newestFirst.end(), [](const TRecordingInfo *A, const TRecordingInfo *B) {
        return A->StartedMs != B->StartedMs ? A->StartedMs > B->StartedMs : A->Id > B->Id;
    });

    // All rows go in at once: one layout pass, however many recordings there are.
    QList<QTreeWidgetItem *> rows;
    rows.reserve(qsizetype(newestFirst.size()));
    for (const TRecordingInfo *info : newestFirst) {
        auto *row = new QTreeWidgetItem(RecordingRowTexts(*info));
        row->setData(0, RecordingIdRole, qlonglong(info->Id));
        rows << row;
    }
    // Updates are paused and signals blocked, so clearing does not fire itemSelectionChanged row
    // by row. UpdateButtons and ReadNotes then run once, at the end.
    lvRecordings->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(lvRecordings);
        lvRecordings->clear();
        lvRecordings->addTopLevelItems(rows);
    }
    for (int column = 0; column < lvRecordings->columnCount(); ++column)
        lvRecordings->resizeColumnToContents(column);
    lvRecordings->setUpdatesEnabled(true);
    UpdateButtons();
    ReadNotes();
}

std::vector<std::int64_t> TfrmRecordings::SelectedIds() const
{
    std::vector<std::int64_t> ids;
    // In list order, not in the order the user picked them.
    for (int i = 0; i < lvRecordings->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = lvRecordings->topLevelItem(i);
        if (row->isSelected())
            ids.push_back(row->data(0, RecordingIdRole).toLongLong());
    }
    return ids;
}

void TfrmRecordings::UpdateButtons()
{
    // While a question is pending, every button acts as if nothing were selected.
    const std::size_t selected = Loading() ? 0 : SelectedIds().size();
    btnOpen->setEnabled(selected == 1);
    btnExport->setEnabled(selected == 1);
    btnExportFull->setEnabled(selected == 1);
    btnCompare->setEnabled(selected >= 1);
    // A store made by a newer build is only for viewing.
    btnDelete->setEnabled(selected >= 1 && FWorker.Opening().Status != TStoreStatus::ssReadOnly);
}

void TfrmRecordings::ReadNotes()
{
    const std::vector<std::int64_t> ids = SelectedIds();
    // With no selection or several selected, id is 0 and the notes list stays empty.
    const std::int64_t id = ids.size() == 1 ? ids.front() : 0;
    // A repeated selection event for the same recording does not ask the store again.
    if (id == FNotesOf)
        return;
    FNotesOf = id;
    lvNotes->clear();
    if (id == 0)
        return;
    // Not a wait of the list's: moving through it with the keys stays possible meanwhile.
    FWorker.Run([id](TRecordingStore &Store) { return Store.Notes(id); }, this,
                [this, id](const std::vector<TNote> &Notes) {
                    // If the user moved from recording A to recording B before A's notes arrived,
                    // FNotesOf is B's id and A's answer is dropped.
                    if (id != FNotesOf)
                        return;
                    QList<QTreeWidgetItem *> rows;
                    for (const TNote &note : Notes)
                        rows << new QTreeWidgetItem(NoteRowTexts(note));
                    lvNotes->addTopLevelItems(rows);
                    // The last column, the note text, is left to the header's own sizing.
                    for (int column = 0; column + 1 < lvNotes->columnCount(); ++column)
                        lvNotes->resizeColumnToContents(column);
                });
}

void TfrmRecordings::Read(std::int64_t Id, std::function<void(const TStoredRecording &)> Then)
{
    BeginAsking(LoadStr(TTextId::RecordingsLoading));
    FWorker.Run([Id](TRecordingStore &Store) { return Store.Load(Id); }, this,
                [this, Then](const std::optional<TStoredRecording> &Loaded) {
                    // The wait ends before Then runs, because Then may accept and close the
                    // dialog.
                    EndAsking();
                    if (Loaded)
                        Then(*Loaded);
                    else
                        ShowWarning(this, LoadStr(TTextId::RecordingOpenFailed));
                });
}

void TfrmRecordings::Open(std::int64_t Id)
{
    // OnOpening is asked before anything is read; a false answer leaves the dialog and the
    // selection untouched.
    if (Loading() || (OnOpening && !OnOpening()))
        return;
    Read(Id, [this](const TStoredRecording &Recording) {
        if (OnOpen)
            OnOpen(Recording);
        accept();
    });
}

void TfrmRecordings::btnOpenClick()
{
    const std::vector<std::int64_t> ids = SelectedIds();
    if (ids.size() == 1)
        Open(ids.front());
}

void TfrmRecordings::btnExportClick(bool Full)
{
    const std::vector<std::int64_t> ids = SelectedIds();
    if (ids.size() != 1 || Loading())
        return;
    Read(ids.front(), [this, Full](const TStoredRecording &Recording) {
        if (OnExport)
            OnExport(Recording, Full);
    });
}

void TfrmRecordings::btnCompareClick()
{
    const std::vector<std::int64_t> ids = SelectedIds();
    if (ids.empty() || Loading())
        return;
    // The picker runs modally and uses the same worker to read the charges of the selected
    // recordings.
    TfrmChargePicker picker(FWorker, ids, this);
    if (picker.exec() == QDialog::Accepted && OnCompare)
        OnCompare(picker.Chosen());
}

void TfrmRecordings::btnDeleteClick()
{
    const std::vector<std::int64_t> ids = SelectedIds();
    if (ids.empty() || Loading())
        return;
    if (AskOkCancel(
            this, FormatText(LoadStr(TTextId::RecordingsDeleteQuestion), {static_cast<long long>(ids.size())})) != IdOk)
        return;
    struct TDeletion {
        int Count = 0;
        QString Failure;
        std::vector<TRecordingInfo> Left;
    };
    BeginAsking(LoadStr(TTextId::RecordingsDeleting));
    // A single trip to the store deletes the recordings, records any error and lists what remains,
    // so the dialog refills from the store's own answer.
    FWorker.Run(
        [ids](TRecordingStore &Store) {
            // Deleting and giving the room back to the file system belong here, on the store's
            // thread, never in the dialog.
            TDeletion done;
            done.Count = Store.Delete(ids);
            done.Failure = Store.LastError();
            // Room is given back only when at least one recording went.
            if (done.Count > 0)
                Store.GiveBackRoom();
            done.Left = Store.List();
            return done;
        },
        this,
        [this, ids](const TDeletion &Done) {
            // Refilling clears the selection, and with it the notes list.
            FillList(Done.Left);
            EndAsking();
            Deleted(ids, Done.Count, Done.Failure, Done.Left);
        });
}

void TfrmRecordings::Deleted(const std::vector<std::int64_t> &Asked, int DeletedCount, const QString &Failure,
                             const std::vector<TRecordingInfo> &Left)
{
    // When every asked recording was deleted, nothing is reported.
    if (DeletedCount >= static_cast<int>(Asked.size()))
        return;
    // What is still listed was kept: being written, or the store refused.
    long long live = 0;
    long long refused = 0;
    for (const TRecordingInfo &info : Left) {
        // Recordings the user did not ask to delete are not counted.
        if (std::find(Asked.begin(), Asked.end(), info.Id) == Asked.end())
            continue;
        if (info.Live)
            ++live;
        else
            ++refused;
    }
    // Live recordings get only a warning, while the others get an error carrying the store's
    // failure text; both can appear after the same deletion.
    if (live > 0)
        ShowWarning(this, FormatText(LoadStr(TTextId::RecordingsLiveNotDeleted), {live}));
    if (refused > 0)
        ShowError(this, LoadStr(TTextId::RecordingWriteFailed) + QLatin1Char('\n') + Failure);
}
