#pragma once
// Writing recordings to the store without holding up the window. The owner's thread (the GUI
// thread) begins and ends recordings and pushes each reported channel frame: a push stamps the
// frame's time and copies it into a list under a lock that the writer thread takes only to swap
// lists, so it never waits for the disk and allocates nothing once the lists have grown to a
// second's frames. The writer thread first reads every page of the file (a damaged one is
// moved aside and a new one made), then commits what came once a second in one transaction, so
// a crash or a power cut loses at most the last second. It keeps the recording in progress in
// memory: a file found damaged later is moved aside and the recording written whole into a new
// one, and while another program holds the database the frames wait and are all written once
// it lets go. Each of these is reported once through OnWriteFailure, queued to the owner's
// thread; any other failure gives the recording up, and the next one tries again.
#include "Charges.h"
#include "RecordingTypes.h"

#include <QEvent>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

enum class TWriteFailureKind : std::uint8_t {
    wfDiskFull,     // no room, or the file may grow no further: the recording is given up
    wfLocked,       // another program holds the database longer than the busy time-out: writing
                    // pauses, and goes on by itself once the lock is free (said once a pause)
    wfCannotWrite,  // anything else: the folder or file cannot be written; the recording is given up
    wfDamaged,      // the file was found damaged and moved aside (MovedAsideTo); the recording
                    // in progress goes on whole in a new file
    wfNotConverted, // a file of an older build could not be converted: it stays as it was, and
                    // recordings are kept in memory only
};

struct TWriteFailure {
    TWriteFailureKind Kind = TWriteFailureKind::wfCannotWrite;
    QString Reason; // the database's words
    QString MovedAsideTo;
};

// What the owner handed over since the writer last looked: frames, and the commands between
// them, each placed by the number of frames that came before it.
struct TRecorderBatch {
    enum class TKind : std::uint8_t { Begin, End, FrameMode, Description, GiveBackRoom, Note };
    struct TCommand {
        TKind Kind = TKind::End;
        std::size_t At = 0;
        std::uint32_t Generation = 0;
        TRecordingStart Start;
        int Channel = 0;
        QString Text;
        std::uint8_t FrameMode = 0;
        TChargeEnding Ending = ceClosed;
        TNote Note;
    };
    std::vector<TRecordedFrame> Frames;
    std::vector<TCommand> Commands;
    bool Empty() const { return Frames.empty() && Commands.empty(); }
    void Clear()
    {
        Frames.clear();
        Commands.clear();
    }
};

struct TRecorderTiming {
    int CommitIntervalMs = 1000;
    // How long a commit waits for another copy's write before writing pauses.
    int BusyTimeoutMs = 2000;
    // A monotonic clock in milliseconds (the system's steady clock when empty): frame times
    // and durations come from it, so that setting the wall clock changes neither.
    std::function<std::int64_t()> Clock = nullptr;
};

class TRecorder : public QObject
{
public:
    // The writer opens its own connection to the database at Path at its first commit.
    explicit TRecorder(const QString &DatabasePath, QObject *Owner = nullptr, TRecorderTiming Timing = {});
    // Ends a recording still going, commits it and waits for the writer to finish.
    ~TRecorder() override;

    // Owner's thread only. Begin ends a recording still going first.
    void Begin(const TRecordingStart &Start);
    // The frame's time is the recorder's: the start's wall clock plus the monotonic time since
    // Begin; whatever WallMs holds is replaced.
    void Push(const TRecordedFrame &Frame);
    void SetFrameMode(std::uint8_t Mode);
    void SetDescription(int Channel, const QString &Text);
    // Marks the recording ended cleanly, Why ending its running charges; committed at once,
    // without waiting for it here.
    void End(TChargeEnding Why = ceClosed);
    // A note at a step of the recording in progress (its Recording is ignored), stored with it.
    void AddNote(const TNote &Note);
    bool IsRecording() const { return FActive; }
    // The writer gave up the current recording.
    bool Failed() const { return FActive && FFailedGeneration.load(std::memory_order_acquire) == FGeneration; }
    // The store's id of the current recording, 0 until its first commit.
    std::int64_t CurrentId() const;
    // Waits until everything handed over so far is committed or has failed; returns at once
    // while writing is paused by another program's lock.
    void Flush();
    // Hands the pages of deleted recordings back to the file system, on the writer's thread
    // after its next commit (TRecordingStore::GiveBackRoom).
    void GiveBackRoom();

    std::function<void(const TWriteFailure &Failure)> OnWriteFailure;
    // A file of an older build is converted once by the writer's thread before anything is
    // written to it: Done of Total recordings, queued to the owner's thread; Done == Total at
    // the end (also when it failed, which OnWriteFailure says).
    std::function<void(int Done, int Total)> OnConvertProgress;

protected:
    bool event(QEvent *Event) override;

private:
    static QEvent::Type ReportEvent();
    void Command(TRecorderBatch::TCommand Command, bool Urgent);
    void Run();
    void Report(std::uint32_t Generation, const TWriteFailure &Failure, bool GivenUp);
    std::int64_t Now() const;

    const QString FPath;
    const TRecorderTiming FTiming;
    bool FActive = false;
    std::uint32_t FGeneration = 0;
    std::int64_t FStartedMs = 0; // the recording's wall-clock start
    std::int64_t FBeganAt = 0;   // and the monotonic clock then
    std::atomic<std::uint32_t> FFailedGeneration{0};
    std::atomic<bool> FStopping{false};

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    TRecorderBatch FPending;             // guarded by FMutex
    std::vector<TWriteFailure> FReports; // guarded by FMutex: for the owner's thread
    bool FUrgent = false;                // guarded by FMutex
    bool FStop = false;                  // guarded by FMutex
    bool FPaused = false;                // guarded by FMutex: commits wait for another program
    std::uint64_t FFlushAsked = 0;       // guarded by FMutex
    std::uint64_t FFlushDone = 0;        // guarded by FMutex
    std::uint32_t FStoredGeneration = 0; // guarded by FMutex
    std::int64_t FStoredId = 0;          // guarded by FMutex
    std::thread FThread;
};
