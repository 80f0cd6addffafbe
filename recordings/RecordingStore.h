#pragma once
// The database of recordings: opening it (a damaged file is moved aside and a new one made),
// and what the window asks of it: unfinished recordings, the list, one recording whole,
// deleting, holding an unfinished one while it is offered, marking a restored one ended.
// Writing frames is TRecorder's, on its own connection in its own thread. One thread at a time
// uses a store. When the file is moved aside while the store is open (the recorder found it
// damaged, or another copy did), the next query opens the new one.
#include "Charges.h"
#include "RecordingTypes.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TSqlDatabase;
class TLiveLocks;
class TOpenHere;

enum class TStoreStatus : std::uint8_t {
    ssReady,       // recordings are kept
    ssRenewed,     // a damaged file was moved aside (MovedAsideTo) and a new one made
    ssReadOnly,    // made by a newer build: listed and loaded, nothing recorded
    ssUnavailable, // nothing can be kept (Reason); recordings stay in memory only
};

// What was wrong with the files found at the path.
enum class TStoreProblem : std::uint8_t {
    spNone,
    spDamaged,        // moved aside
    spForeign,        // a valid database of another program: moved aside
    spStrayLog,       // a log without its database: moved aside
    spNewer,          // made by a newer build
    spNotAFile,       // a folder or other non-file where the database, its log or its index goes (Reason: which)
    spReadOnlyFile,   // the database may not be written
    spReadOnlyFolder, // its folder may not be written
    spOtherOwner,     // the database or its folder belongs to another user, who alone may write it
    spOther,          // Reason says
};

struct TStoreOpening {
    TStoreStatus Status = TStoreStatus::ssUnavailable;
    TStoreProblem Problem = TStoreProblem::spNone;
    QString MovedAsideTo;
    QString Reason; // the system's or the database's words, for the message's second line
    bool CanRecord() const { return Status == TStoreStatus::ssReady || Status == TStoreStatus::ssRenewed; }
};

class TRecordingStore
{
public:
    TRecordingStore();
    ~TRecordingStore();
    TRecordingStore(const TRecordingStore &) = delete;
    TRecordingStore &operator=(const TRecordingStore &) = delete;

    // Opens or creates the database at Path, making its folder when missing.
    TStoreOpening Open(const QString &Path);
    const TStoreOpening &Opening() const { return FOpening; }
    const QString &Path() const { return FPath; }
    bool IsOpen() const;

    // Not ended cleanly and written by nobody now: for the restore question, oldest first.
    std::vector<TRecordingInfo> Unfinished();
    // Every stored recording, oldest first.
    std::vector<TRecordingInfo> List();
    std::optional<TRecordingInfo> Info(std::int64_t Id);
    // Meta and every frame; none when the recording does not exist or cannot be read.
    std::optional<TStoredRecording> Load(std::int64_t Id);
    // Deletes those not being written; the number deleted. The file keeps the room until
    // GiveBackRoom.
    int Delete(const std::vector<std::int64_t> &Ids);
    // Hands the pages of deleted recordings back to the file system; as long as a rewrite of
    // the file the first time on a file of an older build: call it off the window's thread (or
    // let the recorder's thread do it, TRecorder::GiveBackRoom).
    bool GiveBackRoom();
    // After a restore: the recording counts as ended cleanly from now on.
    bool MarkEnded(std::int64_t Id);
    // Holds an unfinished recording as its writer would, so that no other copy offers it
    // meanwhile: false when another copy holds it or it has ended. Held until Release or the
    // store's end.
    bool Hold(std::int64_t Id);
    void Release(std::int64_t Id);
    // Every charge of every recording, by start. A running charge of a recording nobody writes
    // now ended with the program (ceProgramEnded).
    std::vector<TCharge> Charges();
    std::vector<TCharge> RecordingCharges(std::int64_t Recording);
    // The charge and its channel's frames from its start to its end.
    std::optional<TChargeFrames> LoadCharge(std::int64_t ChargeId);
    // Every charge whose label matches From (LabelKey) gets To: a rename, or a merge when To is
    // in use. The recordings' descriptions stay as they were. The number changed, -1 on failure.
    int Relabel(const QString &From, const QString &To);
    // A recording's notes, by step.
    std::vector<TNote> Notes(std::int64_t Recording);
    // Adds a note to a stored recording (Note.Recording); its id, 0 on failure. Notes of the
    // recording in progress go through TRecorder::AddNote.
    std::int64_t AddNote(const TNote &Note);

    // The last failure's words.
    const QString &LastError() const { return FLastError; }

    // How long a query waits for another copy's write before it fails.
    int BusyTimeoutMs = 2000;

private:
    std::vector<TRecordingInfo> Select(const char *Where, std::int64_t Id);
    std::vector<TCharge> SelectCharges(const char *Where, std::int64_t Id);
    std::vector<TNote> ReadNotes(std::int64_t Recording);
    // Made by this version or converted to it.
    bool HasChargeTables();
    bool Failed();
    // Opens the file now at the path when the one open was moved aside.
    void Follow();
    std::unique_ptr<TOpenHere> FOpenHere;

    QString FPath;
    TStoreOpening FOpening;
    QString FLastError;
    std::unique_ptr<TSqlDatabase> FDb;
    std::unique_ptr<TLiveLocks> FLocks;
};
