// Keeping recordings on disk: each recording goes to the store while it is received, one that
// did not end (a crash, a power cut) is offered again at the next start, and past recordings
// can be listed, shown again and exported.
#include "Main.h"

#include "CellsView.h"
#include "CompareWindow.h"
#include "FileReplacement.h"
#include "MainAlerts.h"
#include "NoticeBar.h"
#include "RecordingFeed.h"
#include "RecordingsDialog.h"
#include "SaveFiles.h"
#include "StoreWorker.h"
#include "StoredExport.h"
#include "display/ChartPages.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "display/StatusPanels.h"
#include "recordings/FullCsv.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QDateTime>
#include <QDir>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

// The notice bar's keys for what the store says at start.
const QString StoreNoticeKey = QStringLiteral("recordings-store");
const QString UnfinishedNoticeKey = QStringLiteral("recordings-unfinished");

// Milliseconds since the epoch as local wall time, in the same pattern the note dialog uses.
QString StartText(std::int64_t StartedMs)
{
    return QDateTime::fromMSecsSinceEpoch(StartedMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A locked store gives only the paused and resumes-later lines. A damaged one gives only the text
// with the path it was moved aside to. Every other kind ends with the in-memory line. For example,
// a full disk with reason R gives: the write-failed text, the disk-full line, R, then the
// in-memory line.
QString WriteFailureText(const TWriteFailure &Failure)
{
    if (Failure.Kind == TWriteFailureKind::wfLocked)
        return LoadStr(TTextId::RecordingPaused) + QLatin1Char('\n') + LoadStr(TTextId::RecordingResumesLater);
    if (Failure.Kind == TWriteFailureKind::wfDamaged)
        return FormatText(LoadStr(TTextId::RecordingDamaged), {Failure.MovedAsideTo});
    // The not-converted kind has its own opening text; every other kind reaching here uses the
    // write-failed text.
    QString text = LoadStr(Failure.Kind == TWriteFailureKind::wfNotConverted ? TTextId::RecordingsNotConverted
                                                                             : TTextId::RecordingWriteFailed);
    switch (Failure.Kind) {
    case TWriteFailureKind::wfDiskFull:
        text += QLatin1Char('\n') + LoadStr(TTextId::RecordingDiskFull);
        break;
    default:
        break;
    }
    if (!Failure.Reason.isEmpty())
        text += QLatin1Char('\n') + Failure.Reason;
    return text + QLatin1Char('\n') + LoadStr(TTextId::RecordingInMemory);
}

// What the store found at start, with the cause on a line of its own.
QString OpeningText(const TStoreOpening &Opening)
{
    // The three moved-aside problems name the new path. spNewer gives the read-only text only.
    // spNotAFile and the permission problems give the unavailable line followed by the cause.
    switch (Opening.Problem) {
    case TStoreProblem::spForeign:
        return FormatText(LoadStr(TTextId::RecordingsForeign), {Opening.MovedAsideTo});
    case TStoreProblem::spStrayLog:
        return FormatText(LoadStr(TTextId::RecordingsStrayLog), {Opening.MovedAsideTo});
    case TStoreProblem::spDamaged:
        return FormatText(LoadStr(TTextId::RecordingsRenewed), {Opening.MovedAsideTo});
    case TStoreProblem::spNewer:
        return LoadStr(TTextId::RecordingsReadOnly);
    case TStoreProblem::spNotAFile:
        return LoadStr(TTextId::RecordingsUnavailable) + QLatin1Char('\n') +
               FormatText(LoadStr(TTextId::RecordingsNotAFile), {Opening.Reason});
    case TStoreProblem::spReadOnlyFile:
    case TStoreProblem::spReadOnlyFolder:
    case TStoreProblem::spOtherOwner: {
        const TTextId cause = Opening.Problem == TStoreProblem::spOtherOwner     ? TTextId::RecordingsOtherOwner
                              : Opening.Problem == TStoreProblem::spReadOnlyFile ? TTextId::RecordingsReadOnlyFile
                                                                                 : TTextId::RecordingsReadOnlyFolder;
        return LoadStr(TTextId::RecordingsUnavailable) + QLatin1Char('\n') + LoadStr(cause);
    }
    // spNone and spOther fall through to the generic unavailable text, with the store's reason on
    // a second line when it has one.
    case TStoreProblem::spNone:
    case TStoreProblem::spOther:
        break;
    }
    return LoadStr(TTextId::RecordingsUnavailable) +
           (Opening.Reason.isEmpty() ? QString() : QLatin1Char('\n') + Opening.Reason);
}

} // namespace

QString TfrmMain::RecordingsPath()
{
    // ~/.local/share/Korvane on Linux, beside the settings' folder name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Korvane/recordings.sqlite");
}

void TfrmMain::OpenRecordings()
{
    // Opened once the first frame is on the screen, or before, when something needs it first:
    // always before a port opens. From then on only the worker's thread touches it.
    if (FRecordingsOpened)
        return;
    // Set before opening, so a store that fails to open is not tried again in this run.
    FRecordingsOpened = true;
    auto store = std::make_unique<TRecordingStore>();
    FStoreOpening = store->Open(RecordingsPath());
    // A worker exists only for an open store; callers test StoreWorker before any store work.
    if (store->IsOpen())
        StoreWorker = std::make_unique<TStoreWorker>(std::move(store));
    // A store can be open yet refuse recording, as a read-only one does. Listing and showing then
    // work, but no Recorder or RecordingFeed is made.
    if (!FStoreOpening.CanRecord())
        return;
    // The recorder gets the path, not the store object, which from here on belongs to the worker's
    // thread.
    Recorder = std::make_unique<TRecorder>(RecordingsPath(), this);
    Recorder->OnWriteFailure = [this](const TWriteFailure &Failure) { RecordingWriteFailed(Failure); };
    Recorder->OnConvertProgress = [this](int Done, int Total) { ConvertProgress(Done, Total); };
    // The feed ties reception and charger to the recorder, so frames go to disk as they arrive.
    RecordingFeed = std::make_unique<TRecordingFeed>(*Reception, *Charger, *Recorder);
}

void TfrmMain::RecordingWriteFailed(const TWriteFailure &Failure)
{
    // The alert and the warning box get the same text, built twice.
    Alerts->RecordingFailed(Failure.Kind, WriteFailureText(Failure));
    ShowWarning(this, WriteFailureText(Failure), LoadStr(TTextId::AppTitle));
}

void TfrmMain::ConvertProgress(int Done, int Total)
{
    // Shown only when the file of an older build takes a while; nothing can be recorded before
    // it is done, so the window waits with it.
    if (!FConvertProgress && Done < Total) {
        FConvertProgress = new QProgressDialog(LoadStr(TTextId::RecordingsConverting), QString(), 0, Total, this);
        FConvertProgress->setWindowTitle(LoadStr(TTextId::AppTitle));
        FConvertProgress->setWindowModality(Qt::WindowModal);
        // Qt shows the dialog only if the work looks set to take longer than 500 ms.
        FConvertProgress->setMinimumDuration(500);
        FConvertProgress->setAutoClose(true);
    }
    if (!FConvertProgress)
        return;
    FConvertProgress->setValue(Done);
    // Once done, the dialog is scheduled for deletion rather than deleted inside its own update.
    if (Done >= Total)
        FConvertProgress->deleteLater();
}

void TfrmMain::TellStoreOpening(bool Quietly)
{
    // A ready store says nothing; otherwise the text goes to the notice bar when quiet, or to a
    // warning box.
    if (FStoreOpening.Status == TStoreStatus::ssReady)
        return;
    const QString text = OpeningText(FStoreOpening);
    if (Quietly)
        Notices->ShowNotice(StoreNoticeKey, text);
    else
        ShowWarning(this, text, LoadStr(TTextId::AppTitle));
}

void TfrmMain::StartRecordings(bool Quietly)
{
    OpenRecordings();
    TellStoreOpening(Quietly);
    // Unfinished recordings are looked at only when the store is open and can record.
    if (!StoreWorker || !FStoreOpening.CanRecord())
        return;
    // Quietly only counts them in a notice; otherwise each one is offered in turn.
    if (Quietly)
        TellUnfinished();
    else
        OfferUnfinished();
}

// The lambda runs on the worker's thread with the store; the reply runs on this window.
void TfrmMain::OfferUnfinished()
{
    StoreWorker->Run(
        [](TRecordingStore &Store) -> std::optional<TRecordingInfo> {
            // Newest first. One without frames has nothing to restore and needs no question;
            // one that another copy holds is that copy's to offer.
            const std::vector<TRecordingInfo> unfinished = Store.Unfinished();
            // Walked from the back of Unfinished, which the comment above calls newest first.
            for (auto info = unfinished.rbegin(); info != unfinished.rend(); ++info) {
                // Recordings with no frames are marked ended in the same pass, so they are never
                // offered.
                if (info->FrameCount == 0)
                    Store.MarkEnded(info->Id);
                else if (Store.Hold(info->Id))
                    return *info;
            }
            return std::nullopt;
        },
        this,
        [this](const std::optional<TRecordingInfo> &Offered) {
            if (!Offered)
                return;
            const QString text =
                LoadStr(TTextId::RestoreQuestion) + QLatin1Char('\n') +
                FormatText(LoadStr(TTextId::RestoreDetail),
                           {StartText(Offered->StartedMs), static_cast<long long>(Offered->ComNumber)});
            // Blocks in a modal question while the recording stays held.
            const bool restore = AskOkCancel(this, text, LoadStr(TTextId::AppTitle)) == IdOk;
            // A question cut short by the end of the program was not answered: the recording
            // stays for the next start.
            if (!FSessionEnding)
                AnswerOffer(Offered->Id, restore);
        });
}

void TfrmMain::AnswerOffer(std::int64_t Id, bool Restore)
{
    StoreWorker->Run(
        [Id, Restore](TRecordingStore &Store) -> std::optional<TStoredRecording> {
            // Marked ended and released whatever the answer, so a declined recording is not
            // offered again.
            Store.MarkEnded(Id);
            Store.Release(Id);
            // Loaded only when restoring; an empty result then means the load failed.
            return Restore ? Store.Load(Id) : std::nullopt;
        },
        this,
        [this, Restore](const std::optional<TStoredRecording> &Loaded) {
            // Declined: the next one. Restored: the others wait for the next start, as showing
            // one would replace this one.
            if (!Restore)
                OfferUnfinished();
            else if (!Loaded)
                ShowWarning(this, LoadStr(TTextId::RecordingOpenFailed), LoadStr(TTextId::AppTitle));
            else if (ConfirmReplaceConnection() == IdOk) // a port opened while the disk was slow
                ShowStoredRecording(*Loaded);
        });
}

void TfrmMain::TellUnfinished()
{
    // Only counts recordings and holds none; frameless ones are marked ended here as well.
    StoreWorker->Run(
        [](TRecordingStore &Store) {
            long long left = 0;
            for (const TRecordingInfo &info : Store.Unfinished()) {
                if (info.FrameCount == 0)
                    Store.MarkEnded(info.Id);
                else
                    ++left;
            }
            return left;
        },
        this,
        [this](long long Left) {
            // The notice's button opens the recordings list, where the rest can be shown.
            if (Left > 0)
                Notices->ShowNotice(UnfinishedNoticeKey,
                                    FormatText(LoadStr(TTextId::RecordingsUnfinishedNotice), {Left}),
                                    LoadStr(TTextId::RecordingsShowCaption), [this] { actFileRecordingsExecute(); });
        });
}

void TfrmMain::ShowStoredRecording(const TStoredRecording &Recording)
{
    // The live link is taken down first, so no live or reconnect frames mix into the replay.
    StopReconnecting();
    Charger->Close();
    Charger->ResetLink();
    // The reception switches to the stored recording's descriptions, id and notes before any frame
    // is replayed.
    Reception->BeginStored(Recording.Info.Descriptions, Recording.Info.Id, Recording.Notes);

    const auto mode = static_cast<TFrameMode>(Recording.Info.FrameMode);
    for (const TRecordedFrame &frame : Recording.Frames) {
        // Only the first frame of a step sets its wall time; later channels of the same step keep
        // it.
        if (!Reception->StepClock.Knows(frame.Step))
            Reception->StepClock.Record(frame.Step, frame.WallMs);
        // The lines break over the time the adapter was away, as they did when it came back.
        if (frame.Flag & RecordedAfterGap)
            AddChartGap(static_cast<double>(frame.Step) - 0.5);
        TReplayedFrame replayed;
        replayed.Channel = frame.Channel;
        replayed.Step = frame.Step;
        replayed.State = static_cast<TChannelState>(frame.State);
        replayed.MilliVolts = frame.MilliVolts;
        replayed.MilliAmps = frame.MilliAmps;
        replayed.Temperature = frame.Temperature;
        replayed.Minutes = frame.Minutes;
        replayed.MilliAmpHours = frame.MilliAmpHours;
        // The gap flag is only for this loop; the charger gets the frame without it.
        replayed.Flag = frame.Flag & ~RecordedAfterGap;
        // Each frame goes through the charger in the recording's frame mode.
        Charger->Replay(replayed, mode);
    }
    Charger->EndReplay();

    // After the replay, scrolling, panels, counts, data box and chart are refreshed once rather
    // than per frame.
    Pages->UpdateChartScroll(0);
    UpdatePortStatePanel(Charger->LinkState(), false);
    UpdateTotalFrameCount();
    UpdateLostFrameCount();
    vstChannelInfo->Model()->RowChanged(-1);
    Chart->QueueRepaint();
    const QString title = FormatText(LoadStr(TTextId::AppTitleWithRecording), {StartText(Recording.Info.StartedMs)});
    setWindowTitle(title);
}

void TfrmMain::ExportStoredRecording(const TStoredRecording &Recording, bool Full)
{
    // Full writes the whole recording through WriteFullCsv; otherwise the usual export lines are
    // built and saved.
    const TTextId title = Full ? TTextId::FullExportDialogTitle : TTextId::ExportDialogTitle;
    if (!ExecuteSaveDialog(LoadStr(title), LoadStr(TTextId::ExportDialogFilter), QStringLiteral(".csv")))
        return;
    // ExecuteSaveDialog leaves the chosen name in FSaveFileName.
    const QString target = FSaveFileName;
    if (!ConfirmOverwrite(target))
        return;
    bool saved = false;
    TSaveFailure failure;
    if (Full) {
        saved = WriteOrReplaceFile(
            target, [&Recording](QIODevice &Device) { return WriteFullCsv(Recording, Device); }, &failure);
    } else {
        TExportLines lines;
        FillExportLines(Recording, lines);
        saved = SaveExportFile(lines, target, &failure);
    }
    // Both paths report through SaveFinished with the target, the outcome and any failure.
    SaveFinished(target, saved, failure);
}

// Opens the store if needed and returns false only when there is no worker, after telling the
// user.
bool TfrmMain::StoreAskedAfterCommit()
{
    OpenRecordings();
    if (!StoreWorker) {
        ShowWarning(this, LoadStr(TTextId::RecordingsUnavailable), LoadStr(TTextId::AppTitle));
        return false;
    }
    // What was received so far is listed too: the worker waits for the writer's commit before
    // it answers, and the window waits for neither.
    if (Recorder)
        StoreWorker->Post([Recorder = Recorder.get()](TRecordingStore &) { Recorder->Flush(); });
    return true;
}

void TfrmMain::actFileRecordingsExecute()
{
    if (!StoreAskedAfterCommit())
        return;
    TfrmRecordings dialog(*StoreWorker, this);
    dialog.OnOpening = [this] { return ConfirmReplaceConnection() == IdOk; };
    dialog.OnOpen = [this](const TStoredRecording &Recording) { ShowStoredRecording(Recording); };
    dialog.OnExport = [this](const TStoredRecording &Recording, bool Full) { ExportStoredRecording(Recording, Full); };
    // Captures the dialog by reference; this holds while exec runs, and the compare window is
    // given the dialog as its parent.
    dialog.OnCompare = [this, &dialog](const std::vector<std::int64_t> &ChargeIds) {
        OpenCompareWindow(*StoreWorker, SaveHooks(), ChargeIds, &dialog);
    };
    dialog.exec();
}

void TfrmMain::actFileCellsExecute()
{
    if (!StoreAskedAfterCommit())
        return;
    TfrmCells dialog(*StoreWorker, SaveHooks(), this);
    dialog.exec();
}

// Lets other windows reuse this window's save dialog, overwrite question and result reporting.
TSaveHooks TfrmMain::SaveHooks()
{
    TSaveHooks hooks;
    hooks.Ask = [this](const QString &Title, const QString &Filter, const QString &DefaultExt, int &FilterIndex) {
        // An empty name means the dialog was cancelled; FilterIndex is then left unchanged.
        if (!ExecuteSaveDialog(Title, Filter, DefaultExt))
            return QString();
        FilterIndex = FSaveFilterIndex;
        return FSaveFileName;
    };
    hooks.ConfirmOverwrite = [this](const QString &FileName) { return ConfirmOverwrite(FileName); };
    hooks.Finished = [this](const QString &Target, bool Saved, const TSaveFailure &Failure) {
        SaveFinished(Target, Saved, Failure);
    };
    return hooks;
}
