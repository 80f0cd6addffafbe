#pragma once
// The stored-recordings dialog (记录): lists every recording the store holds, newest first, and
// hands the chosen one to the window through OnOpen and OnExport. Deleting goes to the store
// here, after the user confirms; a recording that is being written stays. Every question to the
// store goes to its worker: the dialog says that it is reading meanwhile, and the window's
// thread never waits for the disk. GUI thread only; the worker outlives the dialog.
#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TStoreWorker;
struct TNote;
struct TRecordingInfo;
struct TStoredRecording;

// The list's columns, in order.
enum class TRecordingColumn : int { Start, Port, Duration, Charged, Capacity, Descriptions, Size, Mark, Count };

// One row's texts, one per TRecordingColumn: the start in local time, the port, the duration
// (h:mm), the charged channels, each charged channel's final capacity, the channels'
// descriptions, the size on disk, and whether it is being written or did not end cleanly.
QStringList RecordingRowTexts(const TRecordingInfo &Info);
// A note's row in the notes list: its wall-clock time, its step, its text.
QStringList NoteRowTexts(const TNote &Note);

class TfrmRecordings : public QDialog
{
    Q_OBJECT

public:
    TfrmRecordings(TStoreWorker &Worker, QWidget *Parent);

    // Lists the store's recordings again; the selection is lost.
    void Refresh();
    // A question to the store is under way: the list and its buttons wait for the answer.
    bool Loading() const { return FPending > 0; }

    // Asked before a recording is read for opening; false keeps the dialog as it is (the user
    // kept the open port).
    std::function<bool()> OnOpening;
    // The window shows the recording read; the dialog then closes as accepted.
    std::function<void(const TStoredRecording &Recording)> OnOpen;
    // The window exports the recording read: the export list's lines, or every stored value (Full).
    std::function<void(const TStoredRecording &Recording, bool Full)> OnExport;
    // The window compares the charges picked from the chosen recordings.
    std::function<void(const std::vector<std::int64_t> &ChargeIds)> OnCompare;

    QTreeWidget *lvRecordings = nullptr; // a row's data in column 0 holds the recording's id
    QLabel *lblLoading = nullptr;        // shown while the store is asked
    // The notes of the one recording selected, read from the store as the selection changes.
    QLabel *lblNotes = nullptr;
    QTreeWidget *lvNotes = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnExportFull = nullptr;
    QPushButton *btnCompare = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void CreateDesign();
    void SetTexts();
    void FillList(const std::vector<TRecordingInfo> &Recordings);
    std::vector<std::int64_t> SelectedIds() const;
    void UpdateButtons();
    void ReadNotes();
    // Says Text while the store is asked, and waits no longer once the answer came.
    void BeginAsking(const QString &Text);
    void EndAsking();
    // Reads the recording, then hands it to Then; says so when it cannot be read.
    void Read(std::int64_t Id, std::function<void(const TStoredRecording &)> Then);
    void Open(std::int64_t Id);
    void btnOpenClick();
    void btnDeleteClick();
    void btnExportClick(bool Full);
    void btnCompareClick();
    void Deleted(const std::vector<std::int64_t> &Asked, int DeletedCount, const QString &Failure,
                 const std::vector<TRecordingInfo> &Left);

    TStoreWorker &FWorker;
    int FPending = 0;
    // The recording whose notes were asked for last; an older answer is dropped.
    std::int64_t FNotesOf = 0;
};
