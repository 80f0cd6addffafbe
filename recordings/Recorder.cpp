/*
 * Hands frames and commands from the owner's thread to a writer thread running Run, which owns a
 * TRecordingWriter. Owner-side calls append to FPending under FMutex, each command tagged with the
 * current generation and the number of frames before it. Run swaps FPending out, writes it without
 * the lock, then publishes the writer's paused state, generation, id and the flush ticket it
 * served. Failures come back through Report, are queued in FReports, and a posted event delivers
 * them on the owner's thread.
 */
#include "Recorder.h"

#include "RecordingWriter.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>

TRecorder::TRecorder(const QString &DatabasePath, QObject *Owner, TRecorderTiming Timing)
    : QObject(Owner), FPath(DatabasePath), FTiming(Timing)
{
    // The thread starts in the body, after every member is initialised, since Run reads FPath,
    // FTiming and the guarded state.
    FThread = std::thread([this] { Run(); });
}

TRecorder::~TRecorder()
{
    // The final End command is queued before FStop, so Run commits it. FStopping is handed to the
    // writer, and Run leaves only once a stop was asked and FPending is empty.
    End(ceProgramEnded);
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FStopping = true;
        FWake.notify_one();
    }
    FThread.join();
}

std::int64_t TRecorder::Now() const
{
    if (FTiming.Clock)
        return FTiming.Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

TRecorderBatch::TCommand MadeCommand(TRecorderBatch::TKind Kind, std::uint32_t Generation)
{
    TRecorderBatch::TCommand command;
    command.Kind = Kind;
    command.Generation = Generation;
    return command;
}

} // namespace

void TRecorder::Command(TRecorderBatch::TCommand Command, bool Urgent)
{
    std::lock_guard lock(FMutex);
    // At holds how many frames were pending, so the writer applies the command between the right
    // frames: a command after three frames gets At 3.
    Command.At = FPending.Frames.size();
    FPending.Commands.push_back(std::move(Command));
    FUrgent = FUrgent || Urgent;
    FWake.notify_one();
}

void TRecorder::Begin(const TRecordingStart &Start)
{
    End();
    FActive = true;
    // Each Begin takes a new generation. Later commands carry it, and failures and stored ids of
    // an older recording are told apart by comparing generations.
    ++FGeneration;
    FStartedMs = Start.StartedMs;
    FBeganAt = Now();
    TRecorderBatch::TCommand command = MadeCommand(TRecorderBatch::TKind::Begin, FGeneration);
    command.Start = Start;
    Command(std::move(command), false);
}

void TRecorder::Push(const TRecordedFrame &Frame)
{
    if (!FActive || FFailedGeneration.load(std::memory_order_relaxed) == FGeneration)
        return;
    // A recording started at 1000000 with 2500 ms of monotonic time since Begin stamps the frame
    // 1002500.
    const std::int64_t at = FStartedMs + (Now() - FBeganAt);
    std::lock_guard lock(FMutex);
    const bool wake = FPending.Empty();
    FPending.Frames.push_back(Frame);
    FPending.Frames.back().WallMs = at;
    // Only the first frame of a second wakes the writer; it then waits out the second.
    if (wake)
        FWake.notify_one();
}

void TRecorder::SetFrameMode(std::uint8_t Mode)
{
    if (!FActive)
        return;
    TRecorderBatch::TCommand command = MadeCommand(TRecorderBatch::TKind::FrameMode, FGeneration);
    command.FrameMode = Mode;
    Command(std::move(command), false);
}

void TRecorder::SetDescription(int Channel, const QString &Text)
{
    if (!FActive || Channel < 0 || Channel >= RecordedChannels)
        return;
    TRecorderBatch::TCommand command = MadeCommand(TRecorderBatch::TKind::Description, FGeneration);
    command.Channel = Channel;
    command.Text = Text;
    Command(std::move(command), false);
}

void TRecorder::End(TChargeEnding Why)
{
    if (!FActive)
        return;
    FActive = false;
    TRecorderBatch::TCommand command = MadeCommand(TRecorderBatch::TKind::End, FGeneration);
    command.Ending = Why;
    Command(std::move(command), true);
}

void TRecorder::AddNote(const TNote &Note)
{
    if (!FActive)
        return;
    TRecorderBatch::TCommand command = MadeCommand(TRecorderBatch::TKind::Note, FGeneration);
    command.Note = Note;
    Command(std::move(command), false);
}

std::int64_t TRecorder::CurrentId() const
{
    std::lock_guard lock(FMutex);
    // The stored id counts only when the writer's last written generation is the current one, so
    // an older recording's id is never returned for a new one.
    return FActive && FStoredGeneration == FGeneration ? FStoredId : 0;
}

void TRecorder::Flush()
{
    std::unique_lock lock(FMutex);
    const std::uint64_t ticket = ++FFlushAsked;
    FUrgent = true;
    FWake.notify_one();
    // Run copies FFlushAsked when it swaps lists, so a done count at or past this ticket means
    // everything handed over before the call has been through a write.
    FDone.wait(lock, [&] { return FFlushDone >= ticket || FPaused; });
}

void TRecorder::GiveBackRoom() { Command(MadeCommand(TRecorderBatch::TKind::GiveBackRoom, 0), false); }

void TRecorder::Report(std::uint32_t Generation, const TWriteFailure &Failure, bool GivenUp)
{
    if (GivenUp)
        FFailedGeneration.store(Generation, std::memory_order_release);
    // A file that could not be converted was said once, when found.
    if (GivenUp && Failure.Kind == TWriteFailureKind::wfNotConverted)
        return;
    {
        std::lock_guard lock(FMutex);
        FReports.push_back(Failure);
    }
    // A plain posted event: the owner's thread takes the reports under the lock.
    QCoreApplication::postEvent(this, new QEvent(ReportEvent()));
}

QEvent::Type TRecorder::ReportEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TRecorder::event(QEvent *Event)
{
    if (Event->type() != ReportEvent())
        return QObject::event(Event);
    std::vector<TWriteFailure> reports;
    {
        std::lock_guard lock(FMutex);
        reports.swap(FReports);
    }
    for (const TWriteFailure &failure : reports)
        if (OnWriteFailure)
            OnWriteFailure(failure);
    return true;
}

void TRecorder::Run()
{
    TRecordingWriter writer(FPath, FTiming.BusyTimeoutMs, FStopping);
    writer.OnFailure = [this](std::uint32_t Generation, const TWriteFailure &Failure, bool GivenUp) {
        Report(Generation, Failure, GivenUp);
    };
    writer.OnConvertProgress = [this](int Done, int Total) {
        QMetaObject::invokeMethod(
            this,
            [this, Done, Total] {
                if (OnConvertProgress)
                    OnConvertProgress(Done, Total);
            },
            Qt::QueuedConnection);
    };
    writer.Start();
    TRecorderBatch working;
    std::unique_lock lock(FMutex);
    FPaused = writer.Waiting();
    const auto interval = std::chrono::milliseconds(FTiming.CommitIntervalMs);
    for (;;) {
        auto asked = [&] { return FStop || FUrgent || !FPending.Empty(); };
        // While paused, the writer tries again every interval even when nothing new came.
        if (FPaused)
            FWake.wait_for(lock, interval, asked);
        else
            FWake.wait(lock, asked);
        // Gather a second's frames unless a recording ends or somebody waits.
        if (!FStop && !FUrgent && !FPaused)
            FWake.wait_for(lock, interval, [&] { return FStop || FUrgent; });
        // Frames pushed during the write go into the emptied list. The ticket and the stop flag
        // are taken with the swap, so they describe exactly the batch being written.
        FUrgent = false;
        std::swap(FPending, working);
        const std::uint64_t ticket = FFlushAsked;
        const bool stop = FStop;
        lock.unlock();

        writer.Write(working);
        working.Clear();

        lock.lock();
        FPaused = writer.Waiting();
        FStoredGeneration = writer.Generation();
        FStoredId = writer.CurrentId();
        FFlushDone = ticket;
        FDone.notify_all();
        // After a stop, the loop goes round again while frames or commands arrived during the last
        // write.
        if (stop && FPending.Empty())
            break;
    }
}
