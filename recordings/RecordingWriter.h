#pragma once
// The writer thread's side of the store. It keeps every recording not yet written whole in
// memory (the one in progress always, as a compact log), and each commit writes what the file
// lacks in one transaction with the recordings' summary rows. A lock held by another program
// leaves the frames waiting; a damaged file is moved aside and the recordings in memory are
// written whole into a new one; a file moved aside by another copy is followed the same way.
// Writer thread only.
#include "FrameLog.h"
#include "Recorder.h"

#include <memory>
#include <optional>

class TSqlDatabase;
class TSqlStatement;
class TLiveLocks;
class TOpenHere;

class TRecordingWriter
{
public:
    // Stop interrupts the check of the file's pages.
    TRecordingWriter(const QString &Path, int BusyTimeoutMs, const std::atomic<bool> &Stop);
    ~TRecordingWriter();
    TRecordingWriter(const TRecordingWriter &) = delete;
    TRecordingWriter &operator=(const TRecordingWriter &) = delete;

    // Connects and checks every page of the file before anything is written to it.
    void Start();
    void Write(const TRecorderBatch &Batch);
    // Something waits for a commit that another program's lock holds back.
    bool Waiting() const { return FPaused; }
    // The newest recording begun, and its id once committed (0 before).
    std::uint32_t Generation() const { return FGeneration; }
    std::int64_t CurrentId() const;

    // Called once for each recording that could not be written (GivenUp), each pause and each
    // file moved aside.
    std::function<void(std::uint32_t Generation, const TWriteFailure &Failure, bool GivenUp)> OnFailure;
    // The conversion of an older build's file: Done of Total recordings, Done == Total at its end.
    std::function<void(int Done, int Total)> OnConvertProgress;

private:
    struct TOpenRecording {
        std::uint32_t Generation = 0;
        TRecordingStart Start;
        TFrameLog Frames;
        TFrameLog::TCursor Stored; // the frames up to here are in the file
        std::int64_t Id = 0;       // its row in the file, 0 before
        std::int64_t FirstRow = 0;
        std::int64_t LastRow = 0;
        std::uint32_t LastStep = 0;
        std::int64_t LastMs = 0;
        std::uint8_t Charged = 0;
        std::uint8_t FrameMode = 0;
        std::array<std::uint16_t, RecordedChannels> Capacity{};
        std::array<QString, RecordedChannels> Descriptions;
        bool Ended = false;
        bool Dirty = false; // its row differs from memory
        TChargeTracker Charges;
        std::vector<TCharge> WrittenCharges; // as the file has them, with their ids
        std::vector<TNote> Notes;
        std::size_t NotesWritten = 0;
    };
    enum class TOutcome { Done, Paused, Damaged, Moved, Failed };

    void Take(const TRecorderBatch &Batch);
    void Append(const TRecordedFrame &Frame);
    TOpenRecording *Find(std::uint32_t Generation);
    bool Pending() const;
    void Commit();
    TOutcome TryCommit(TWriteFailure &Failure);
    // An empty reason when connected.
    TWriteFailure Connect();
    void Disconnect();
    // The connection's last failure, or Code's.
    TWriteFailure FailureNow(int Code = 0) const;
    TOutcome OutcomeOf(int Code) const;
    // Writes what the file lacks of the recording; SQLITE_OK or the code. Held gets a new row's id.
    int StoreRecording(TOpenRecording &Recording, std::vector<std::int64_t> &Held);
    // Inserts the charges new since the last commit and updates those that changed, and the
    // notes added since.
    int StoreCharges(TOpenRecording &Recording);
    // The recordings' rows are in a file no longer written: all goes into the next one whole.
    void ForgetRows();
    // Moves the damaged file aside, under this connection's write lock when it has one.
    bool Renew(TWriteFailure &Failure);
    void GiveUp(const TWriteFailure &Failure);

    const QString FPath;
    const int FBusyTimeoutMs;
    const std::atomic<bool> &FStop;
    std::unique_ptr<TSqlDatabase> FDb;
    std::unique_ptr<TLiveLocks> FLocks;
    std::unique_ptr<TOpenHere> FOpenHere;
    std::unique_ptr<TSqlStatement> FInsertFrame;
    std::unique_ptr<TSqlStatement> FInsertRecording;
    std::unique_ptr<TSqlStatement> FUpdateRecording;
    std::unique_ptr<TSqlStatement> FInsertCharge; // not valid in a file not yet converted
    std::unique_ptr<TSqlStatement> FUpdateCharge;
    std::unique_ptr<TSqlStatement> FInsertNote;
    std::vector<TOpenRecording> FOpen; // oldest first; more than one only while commits wait
    std::uint32_t FGeneration = 0;
    int FLastCode = 0;         // the code behind the last failure
    bool FDamageFound = false; // by the check, and not yet moved aside
    bool FPaused = false;
    bool FRenewedLast = false;  // the file was made new and nothing committed to it since
    bool FGiveBackRoom = false; // asked for, and not yet done
    // The file of an older build could not be converted: nothing is written to it.
    std::optional<TWriteFailure> FNotConverted;
};
