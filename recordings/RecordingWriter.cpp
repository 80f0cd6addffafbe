/*
 * Turns the recorder's batches into commits on a connection of its own. Write replays a batch into
 * FOpen, the recordings held in memory, through Take. Commit then calls TryCommit up to three
 * times; TryCommit opens the connection on demand through Connect, which reads every page and
 * converts an older file before anything is written, and stores every open recording in one
 * IMMEDIATE transaction. A failed transaction restores each recording's row ids and cursors, so
 * the next commit writes the same rows again. Damage moves the file aside through Renew, and a
 * file another copy moved aside is followed; either way ForgetRows makes every open recording
 * start over whole in the new file.
 */
#include "RecordingWriter.h"

#include "ChargeRows.h"
#include "LiveLocks.h"
#include "RecordingSchema.h"
#include "SchemaConversion.h"
#include "Sqlite.h"
#include "StoreFiles.h"
#include "charger/KRVCharger.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

// A write refused for want of room: the file system is (nearly) full, or a file of the
// database reached the process's file size limit. The system's error number is often lost by
// the time SQLite reports the failed write, so the room is looked at directly.
bool OutOfRoom(const QString &Path)
{
    // Less than 1 MiB (1 << 20 bytes) free on the volume of the database's folder counts as full.
    if (QStorageInfo(QFileInfo(Path).absolutePath()).bytesAvailable() < 1 << 20)
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    // Elsewhere the process's file size limit also refuses writes. The larger of the database and
    // its -wal log counts as full within 64 KiB (1 << 16) of the limit. Example: with a limit of
    // 10,000,000 bytes, a log of 9,950,000 gives 9,950,000 + 65,536 ≥ 10,000,000, so it counts as
    // full.
    struct rlimit limit = {};
    // A limit that cannot be read, or no limit at all, rules this cause out.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    const qint64 largest = std::max(QFileInfo(Path).size(), QFileInfo(Path + QStringLiteral("-wal")).size());
    return largest + (1 << 16) >= qint64(limit.rlim_cur);
#endif
}

// SQLite's system error: errno here, GetLastError() on Windows.
bool NoRoomError(int SystemError)
{
#ifdef Q_OS_WIN
    return SystemError == ERROR_DISK_FULL || SystemError == ERROR_HANDLE_DISK_FULL;
#else
    // No space, file too large and quota exceeded.
    return SystemError == ENOSPC || SystemError == EFBIG || SystemError == EDQUOT;
#endif
}

TWriteFailureKind KindOf(int Code, int SystemErrno, const QString &Path)
{
    // Tested before the switch because the primary code of SQLITE_IOERR_WRITE is SQLITE_IOERR. A
    // write error counts as full only when the room check agrees.
    if (Code == SQLITE_IOERR_WRITE && OutOfRoom(Path))
        return TWriteFailureKind::wfDiskFull;
    // The low byte is SQLite's primary result code, so every extended code falls under its primary
    // one.
    switch (Code & 0xFF) {
    case SQLITE_FULL:
        return TWriteFailureKind::wfDiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TWriteFailureKind::wfLocked;
    case SQLITE_IOERR:
        if (NoRoomError(SystemErrno))
            return TWriteFailureKind::wfDiskFull;
        [[fallthrough]];
    default:
        return TWriteFailureKind::wfCannotWrite;
    }
}

} // namespace

// std::atomic cannot be copied, so FStop refers to the caller's flag, which must outlive the
// writer. FDb is made here but not opened: Start or the first commit opens it.
TRecordingWriter::TRecordingWriter(const QString &Path, int BusyTimeoutMs, const std::atomic<bool> &Stop)
    : FPath(Path), FBusyTimeoutMs(BusyTimeoutMs), FStop(Stop), FDb(std::make_unique<TSqlDatabase>())
{}

TRecordingWriter::~TRecordingWriter() { Disconnect(); }

// The statements go first because they were prepared on the connection. FLocks and FOpenHere are
// dropped after it closes.
void TRecordingWriter::Disconnect()
{
    FInsertFrame.reset();
    FInsertRecording.reset();
    FUpdateRecording.reset();
    FInsertCharge.reset();
    FUpdateCharge.reset();
    FInsertNote.reset();
    FDb->Close();
    FLocks.reset();
    FOpenHere.reset();
}

// SQLITE_OK stands for the connection's latest error, or SQLITE_CANTOPEN when there is no
// connection. The connection's words are used only when they are about this same code; otherwise,
// or when they read "not an error", sqlite3_errstr's generic text for the code is used.
TWriteFailure TRecordingWriter::FailureNow(int Code) const
{
    TWriteFailure failure;
    const bool open = FDb->IsOpen();
    if (Code == SQLITE_OK)
        Code = open ? FDb->ExtendedErrorCode() : SQLITE_CANTOPEN;
    failure.Kind = KindOf(Code, open ? sqlite3_system_errno(FDb->Handle()) : 0, FPath);
    failure.Reason = open && FDb->ExtendedErrorCode() == Code ? FDb->ErrorText() : QString();
    if (failure.Reason.isEmpty() || failure.Reason == QLatin1String("not an error"))
        failure.Reason = QString::fromUtf8(sqlite3_errstr(Code));
    return failure;
}

TRecordingWriter::TOutcome TRecordingWriter::OutcomeOf(int Code) const
{
    // Damage is tested first. Busy or locked gives Paused, for a later commit to retry; anything
    // else gives Failed.
    if (IsDamage(Code))
        return TOutcome::Damaged;
    const int primary = Code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? TOutcome::Paused : TOutcome::Failed;
}

TWriteFailure TRecordingWriter::Connect()
{
    // Once a conversion has failed, every later connect returns the same failure at once and
    // leaves the file alone.
    if (FNotConverted) {
        FLastCode = SQLITE_ERROR;
        return *FNotConverted;
    }
    int code = FDb->Open(FPath, false);
    // A file that could only be opened read only counts as a read-only failure.
    if (code == SQLITE_OK && sqlite3_db_readonly(FDb->Handle(), "main") == 1)
        code = SQLITE_READONLY;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    if (code == SQLITE_OK) {
        FOpenHere = std::make_unique<TOpenHere>(FPath);
        sqlite3_busy_timeout(FDb->Handle(), FBusyTimeoutMs);
        code = FDb->QueryValue("PRAGMA user_version", version);
    }
    if (code == SQLITE_OK)
        code = FDb->QueryValue("SELECT count(*) FROM sqlite_master", objects);
    // A file that has no version and no objects is empty, so it gets the schema.
    if (code == SQLITE_OK && version == 0 && objects == 0) {
        code = MakeRecordingDatabase(*FDb, FBusyTimeoutMs); // the file was moved aside and is made anew
    } else if (code == SQLITE_OK) {
        code = ConfigureConnection(*FDb, FBusyTimeoutMs);
        if (code == SQLITE_OK && !HasRecordingTables(*FDb))
            code = version == 0 ? SQLITE_CANTOPEN : SQLITE_CORRUPT; // replaced by another program's file
    }
    // Nothing is written before every page was read once; a damaged file stays open so that it
    // is moved aside under this connection's write lock.
    if (code == SQLITE_OK) {
        // Setting FStop interrupts the check. An interrupt is not damage, so it makes the connect
        // fail.
        const int check = CheckPages(*FDb, nullptr, &FStop);
        FDamageFound = IsDamage(check);
        if (!FDamageFound)
            code = check;
    }
    bool converting = false;
    int converted = -1; // recordings, once told
    // Only versions from 1 up to one below RecordingSchemaVersion are converted.
    if (code == SQLITE_OK && !FDamageFound && version >= 1 && version < RecordingSchemaVersion) {
        converting = true;
        // Total is kept so that the final report below knows whether anything was reported.
        code = ConvertRecordings(*FDb, [this, &converted](int Done, int Total) {
            converted = Total;
            if (OnConvertProgress)
                OnConvertProgress(Done, Total);
        });
        // Done == Total once more when nothing was told: a file without recordings, or a failure.
        if (OnConvertProgress && (code != SQLITE_OK || converted < 0))
            OnConvertProgress(std::max(converted, 0), std::max(converted, 0));
        // Damage found during conversion is no connect failure: the connection stays open so that
        // the commit moves the file aside under its lock.
        FDamageFound = IsDamage(code);
        if (FDamageFound)
            code = SQLITE_OK;
    }
    if (code == SQLITE_OK) {
        FLocks = std::make_unique<TLiveLocks>(FPath);
        if (!FLocks->IsOpen())
            code = SQLITE_CANTOPEN;
    }
    if (code == SQLITE_OK && !FDamageFound)
        FDb->KeepLogOnClose(false);
    // The failure is read before Disconnect closes the connection whose error it needs.
    if (code != SQLITE_OK) {
        TWriteFailure failure = FailureNow(code);
        FLastCode = code;
        Disconnect();
        // Another copy's lock only delays the conversion; anything else leaves the file alone.
        if (converting && OutcomeOf(code) == TOutcome::Failed) {
            // Stored as the sticky failure that every later Connect returns. It is reported to
            // OnFailure with false as its last argument.
            failure.Kind = TWriteFailureKind::wfNotConverted;
            FNotConverted = failure;
            if (OnFailure)
                OnFailure(FGeneration, failure, false);
        }
        return failure;
    }
    sqlite3 *db = FDb->Handle();
    // Prepared only on a connection that passed every check. Their parameter numbers match the
    // binds in StoreRecording and StoreCharges.
    FInsertFrame = std::make_unique<TSqlStatement>(
        db, "INSERT INTO frame (recording, step, channel, ms, millivolts, milliamps, minutes, milliamphours, "
            "temperature, state, flags) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    FInsertRecording = std::make_unique<TSqlStatement>(
        db, "INSERT INTO recording (started_ms, com_number, device, frame_mode, description0, description1, "
            "description2, description3) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    FUpdateRecording = std::make_unique<TSqlStatement>(
        db, "UPDATE recording SET frame_mode = ?1, ended = ?2, frame_count = ?3, first_frame = ?4, last_frame = ?5, "
            "last_step = ?6, last_ms = ?7, charged = ?8, capacity0 = ?9, capacity1 = ?10, capacity2 = ?11, "
            "capacity3 = ?12, description0 = ?13, description1 = ?14, description2 = ?15, description3 = ?16 "
            "WHERE id = ?17");
    FInsertCharge = std::make_unique<TSqlStatement>(db, InsertChargeSql);
    FUpdateCharge = std::make_unique<TSqlStatement>(db, UpdateChargeSql);
    FInsertNote = std::make_unique<TSqlStatement>(
        db, "INSERT INTO note (recording, step, wall_ms, text) VALUES (?1, ?2, ?3, ?4)");
    return {};
}

// Opening early runs the page check and any conversion before the first frame comes. Damage found,
// whether kept open or as the failing code, goes to Commit at once so the file is moved aside.
// Connect returns a failure with an empty Reason on success.
void TRecordingWriter::Start()
{
    if (FDb->IsOpen())
        return;
    const TWriteFailure failure = Connect();
    if (FDamageFound || (!failure.Reason.isEmpty() && IsDamage(FLastCode))) {
        FDamageFound = true;
        Commit();
    }
}

// The recording of the latest Begin, while it has not ended. It gives 0 before its first commit
// gives it a row.
std::int64_t TRecordingWriter::CurrentId() const
{
    for (const TOpenRecording &recording : FOpen)
        if (recording.Generation == FGeneration && !recording.Ended)
            return recording.Id;
    return 0;
}

TRecordingWriter::TOpenRecording *TRecordingWriter::Find(std::uint32_t Generation)
{
    for (TOpenRecording &recording : FOpen)
        if (recording.Generation == Generation)
            return &recording;
    return nullptr;
}

// Frames go only to the current generation; those for an ended recording or for a channel of 4 or
// above are dropped. Example: a frame on channel 2 in the working state sets bit 0b100 of Charged.
// Capacity is taken only from plausible reports.
void TRecordingWriter::Append(const TRecordedFrame &Frame)
{
    TOpenRecording *recording = Find(FGeneration);
    if (!recording || recording->Ended || Frame.Channel >= RecordedChannels)
        return;
    const std::int64_t ms = Frame.WallMs - recording->Start.StartedMs;
    recording->Frames.Append(Frame, ms);
    recording->LastStep = Frame.Step;
    recording->LastMs = ms;
    if (Frame.State == static_cast<std::uint8_t>(csWorking))
        recording->Charged |= static_cast<std::uint8_t>(1u << Frame.Channel);
    if (Frame.Flag & ReportPlausible)
        recording->Capacity[Frame.Channel] = Frame.MilliAmpHours;
    recording->Charges.Push(Frame);
    recording->Dirty = true;
}

// Each command's At is the index of the first frame that follows it. Frames before it are appended
// first, to the recording that was current then. Example: with At = 3, frames 0 to 2 are appended
// before the command runs. A Begin makes its generation current for the frames after it.
void TRecordingWriter::Take(const TRecorderBatch &Batch)
{
    using TKind = TRecorderBatch::TKind;
    std::size_t next = 0;
    auto framesUpTo = [&](std::size_t End) {
        for (; next < End; ++next)
            Append(Batch.Frames[next]);
    };
    for (const TRecorderBatch::TCommand &command : Batch.Commands) {
        framesUpTo(command.At);
        if (command.Kind == TKind::Begin) {
            TOpenRecording &recording = FOpen.emplace_back();
            recording.Generation = command.Generation;
            recording.Start = command.Start;
            recording.FrameMode = command.Start.FrameMode;
            recording.Descriptions = command.Start.Descriptions;
            // Each channel's description is also the label of its charges.
            for (int i = 0; i < RecordedChannels; ++i)
                recording.Charges.SetLabel(i, recording.Descriptions[static_cast<std::size_t>(i)]);
            FGeneration = command.Generation;
            continue;
        }
        if (command.Kind == TKind::GiveBackRoom) {
            FGiveBackRoom = true;
            continue;
        }
        TOpenRecording *recording = Find(command.Generation);
        if (!recording)
            continue;
        if (command.Kind == TKind::End) {
            recording->Ended = true;
            // The charge ends at the time of the recording's last frame: its start plus LastMs.
            recording->Charges.End(command.Ending, recording->Start.StartedMs + recording->LastMs);
        } else if (command.Kind == TKind::FrameMode) {
            recording->FrameMode = command.FrameMode;
        } else if (command.Kind == TKind::Description) {
            recording->Descriptions[static_cast<std::size_t>(command.Channel)] = command.Text;
            recording->Charges.SetLabel(command.Channel, command.Text);
        } else if (command.Kind == TKind::Note) {
            recording->Notes.push_back(command.Note);
        }
        // Every command that reaches a recording, End included, marks it for a summary update.
        recording->Dirty = true;
    }
    framesUpTo(Batch.Frames.size());
}

// True when frames are not yet stored, or when a recording that already has a row has changed. A
// dirty recording without a row waits, because StoreRecording stores nothing before its first
// frame.
bool TRecordingWriter::Pending() const
{
    for (const TOpenRecording &recording : FOpen)
        if (recording.Frames.Count() > recording.Stored.Count || (recording.Dirty && recording.Id != 0))
            return true;
    return false;
}

void TRecordingWriter::Write(const TRecorderBatch &Batch)
{
    Take(Batch);
    // A recording that received nothing leaves no trace.
    std::erase_if(FOpen, [](const TOpenRecording &Recording) {
        return Recording.Ended && Recording.Id == 0 && Recording.Frames.Count() == 0;
    });
    // Commit also runs while damage waits to be moved aside, or while paused, so each batch
    // retries.
    if (Pending() || FDamageFound || FPaused)
        Commit();
    // Not while paused, since the file is busy then. On a damaged file the room is not given back
    // either.
    if (FGiveBackRoom && !FPaused) {
        FGiveBackRoom = false;
        if (!FDb->IsOpen())
            Connect();
        if (FDb->IsOpen() && !FDamageFound)
            GiveBackRoom(*FDb);
    }
}

void TRecordingWriter::Commit()
{
    // Twice at most: after following or renewing the file, the recordings go into the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TWriteFailure failure;
        switch (TryCommit(failure)) {
        case TOutcome::Done:
            FPaused = false;
            FRenewedLast = false;
            return;
        case TOutcome::Paused:
            failure.Kind = TWriteFailureKind::wfLocked;
            // Reported only on the first pause. FPaused then makes every Write retry until a
            // commit succeeds.
            if (!FPaused && OnFailure)
                OnFailure(FGeneration, failure, false);
            FPaused = true;
            return;
        case TOutcome::Moved:
            // Another copy moved the file aside: the recordings go on whole in the new one.
            Disconnect();
            ForgetRows();
            continue;
        case TOutcome::Damaged:
            // A file made new that is damaged at once is no file to write to.
            if (FRenewedLast || !Renew(failure)) {
                GiveUp(failure);
                return;
            }
            if (OnFailure)
                OnFailure(FGeneration, failure, false);
            continue;
        case TOutcome::Failed:
            GiveUp(failure);
            return;
        }
    }
}

TRecordingWriter::TOutcome TRecordingWriter::TryCommit(TWriteFailure &Failure)
{
    if (!FDb->IsOpen()) {
        Failure = Connect();
        if (!Failure.Reason.isEmpty())
            return OutcomeOf(FLastCode);
    }
    if (FDb->HasMoved())
        return TOutcome::Moved;
    int code = FDb->Exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK) {
        Failure = FailureNow(code);
        FLastCode = code;
        return OutcomeOf(code);
    }
    // Moved aside by another copy while this one waited for the lock.
    if (FDb->HasMoved()) {
        FDb->Exec("ROLLBACK");
        return TOutcome::Moved;
    }
    // Returns with the write lock still held, so that Renew moves the file aside before the
    // rollback.
    if (FDamageFound) {
        Failure.Reason = QStringLiteral("database disk image is malformed");
        return TOutcome::Damaged; // moved aside under this lock
    }

    // A snapshot of what StoreRecording changes in memory. Restored after a failed transaction, so
    // no recording claims ids or rows that were rolled back.
    struct TSaved {
        std::int64_t Id, FirstRow, LastRow;
        TFrameLog::TCursor Stored;
        bool Dirty;
        std::vector<TCharge> WrittenCharges;
        std::size_t NotesWritten;
    };
    std::vector<TSaved> saved;
    saved.reserve(FOpen.size());
    for (const TOpenRecording &r : FOpen)
        saved.push_back({r.Id, r.FirstRow, r.LastRow, r.Stored, r.Dirty, r.WrittenCharges, r.NotesWritten});
    // Locks taken for rows made in this try. They are released when the transaction fails, because
    // the rolled-back ids may be handed out again.
    std::vector<std::int64_t> held;
    code = SQLITE_OK;
    for (TOpenRecording &recording : FOpen)
        if (code = StoreRecording(recording, held); code != SQLITE_OK)
            break;
    if (code == SQLITE_OK)
        code = FDb->Exec("COMMIT");
    if (code != SQLITE_OK) {
        Failure = FailureNow(code);
        FLastCode = code;
        const TOutcome outcome = OutcomeOf(code);
        // A damaged file is moved aside before the lock goes.
        if (outcome != TOutcome::Damaged)
            FDb->Exec("ROLLBACK");
        for (const std::int64_t id : held)
            FLocks->Release(id);
        for (std::size_t i = 0; i < FOpen.size(); ++i) {
            FOpen[i].Id = saved[i].Id;
            FOpen[i].FirstRow = saved[i].FirstRow;
            FOpen[i].LastRow = saved[i].LastRow;
            FOpen[i].Stored = saved[i].Stored;
            FOpen[i].Dirty = saved[i].Dirty;
            FOpen[i].WrittenCharges = std::move(saved[i].WrittenCharges);
            // Charges goes back to the recording id it had before, which is 0 for a recording that
            // had no row.
            FOpen[i].Charges.SetRecording(saved[i].Id);
            FOpen[i].NotesWritten = saved[i].NotesWritten;
        }
        return outcome;
    }
    // Only after the commit do ended recordings give up their locks and leave FOpen. A failed
    // commit keeps them for the retry.
    for (const TOpenRecording &recording : FOpen)
        if (recording.Ended && recording.Id != 0)
            FLocks->Release(recording.Id);
    std::erase_if(FOpen, [](const TOpenRecording &Recording) { return Recording.Ended; });
    return TOutcome::Done;
}

int TRecordingWriter::StoreRecording(TOpenRecording &Recording, std::vector<std::int64_t> &Held)
{
    // A recording gets its row only together with its first frame.
    if (Recording.Frames.Count() == 0)
        return SQLITE_OK; // kept only once something came
    sqlite3 *db = FDb->Handle();
    if (Recording.Id == 0) {
        const TRecordingStart &start = Recording.Start;
        TSqlStatement &insert = *FInsertRecording;
        insert.Bind(1, start.StartedMs);
        insert.Bind(2, std::int64_t(start.ComNumber));
        insert.Bind(3, start.Device);
        insert.Bind(4, std::int64_t(Recording.FrameMode));
        for (int i = 0; i < RecordedChannels; ++i)
            insert.Bind(5 + i, Recording.Descriptions[static_cast<std::size_t>(i)]);
        if (const int code = insert.Run(); code != SQLITE_DONE)
            return code;
        Recording.Id = sqlite3_last_insert_rowid(db);
        Recording.Charges.SetRecording(Recording.Id);
        // Ids are never reused (AUTOINCREMENT), so nobody else can hold this one.
        if (!FLocks->Hold(Recording.Id))
            return SQLITE_CANTOPEN;
        Held.push_back(Recording.Id);
        // The insert holds only the start fields, so the summary update below must run too.
        Recording.Dirty = true;
    }
    TSqlStatement &insert = *FInsertFrame;
    // Works on a copy of the cursor. Stored advances only once every frame has been inserted.
    TFrameLog::TCursor at = Recording.Stored;
    while (at.Count < Recording.Frames.Count()) {
        const TRecordedFrame frame = Recording.Frames.Next(at);
        insert.Bind(1, Recording.Id);
        insert.Bind(2, std::int64_t(frame.Step));
        insert.Bind(3, std::int64_t(frame.Channel));
        insert.Bind(4, frame.WallMs);
        insert.Bind(5, std::int64_t(frame.MilliVolts));
        insert.Bind(6, std::int64_t(frame.MilliAmps));
        insert.Bind(7, std::int64_t(frame.Minutes));
        insert.Bind(8, std::int64_t(frame.MilliAmpHours));
        insert.Bind(9, std::int64_t(frame.Temperature));
        insert.Bind(10, std::int64_t(frame.State));
        insert.Bind(11, std::int64_t(frame.Flag));
        if (const int code = insert.Run(); code != SQLITE_DONE)
            return code;
        const std::int64_t rowid = sqlite3_last_insert_rowid(db);
        // Set once. Row ids only grow, so FirstRow and LastRow bound the range that Load and
        // Delete scan.
        if (Recording.FirstRow == 0)
            Recording.FirstRow = rowid;
        Recording.LastRow = rowid;
        Recording.Dirty = true;
    }
    Recording.Stored = at;
    if (const int code = StoreCharges(Recording); code != SQLITE_OK)
        return code;
    if (!Recording.Dirty)
        return SQLITE_OK;
    TSqlStatement &update = *FUpdateRecording;
    update.Bind(1, std::int64_t(Recording.FrameMode));
    update.Bind(2, std::int64_t(Recording.Ended ? 1 : 0));
    update.Bind(3, std::int64_t(Recording.Frames.Count()));
    update.Bind(4, Recording.FirstRow);
    update.Bind(5, Recording.LastRow);
    update.Bind(6, std::int64_t(Recording.LastStep));
    update.Bind(7, Recording.LastMs);
    update.Bind(8, std::int64_t(Recording.Charged));
    for (int i = 0; i < RecordedChannels; ++i) {
        update.Bind(9 + i, std::int64_t(Recording.Capacity[static_cast<std::size_t>(i)]));
        update.Bind(13 + i, Recording.Descriptions[static_cast<std::size_t>(i)]);
    }
    update.Bind(17, Recording.Id);
    // Cleared before the run. After a failure TryCommit restores the saved flag.
    Recording.Dirty = false;
    const int code = update.Run();
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

int TRecordingWriter::StoreCharges(TOpenRecording &Recording)
{
    // When the charge statement is not valid, neither charges nor notes are written.
    if (!FInsertCharge->Valid())
        return SQLITE_OK;
    const std::vector<TCharge> &charges = Recording.Charges.Charges();
    std::vector<TCharge> &written = Recording.WrittenCharges;
    // WrittenCharges mirrors Charges by index. The stored id is copied first so that the
    // comparison looks only at the values, and only charges that changed are updated.
    for (std::size_t i = 0; i < charges.size(); ++i) {
        TCharge charge = charges[i];
        if (i < written.size()) {
            charge.Id = written[i].Id;
            if (charge == written[i])
                continue;
            BindCharge(*FUpdateCharge, charge);
            if (const int code = FUpdateCharge->Run(); code != SQLITE_DONE)
                return code;
            written[i] = charge;
        } else {
            BindCharge(*FInsertCharge, charge);
            if (const int code = FInsertCharge->Run(); code != SQLITE_DONE)
                return code;
            charge.Id = sqlite3_last_insert_rowid(FDb->Handle());
            written.push_back(charge);
        }
    }
    // NotesWritten counts the notes already inserted, so only new ones go in.
    for (; Recording.NotesWritten < Recording.Notes.size(); ++Recording.NotesWritten) {
        const TNote &note = Recording.Notes[Recording.NotesWritten];
        FInsertNote->Bind(1, Recording.Id);
        FInsertNote->Bind(2, std::int64_t(note.Step));
        FInsertNote->Bind(3, note.WallMs);
        FInsertNote->Bind(4, note.Text);
        if (const int code = FInsertNote->Run(); code != SQLITE_DONE)
            return code;
    }
    return SQLITE_OK;
}

// Used when writing starts over in another file. Everything counts as unwritten, so the next
// commit inserts each recording whole under a new id.
void TRecordingWriter::ForgetRows()
{
    for (TOpenRecording &recording : FOpen) {
        recording.WrittenCharges.clear();
        recording.NotesWritten = 0;
        recording.Id = 0;
        recording.Stored = {};
        recording.FirstRow = 0;
        recording.LastRow = 0;
        recording.Dirty = true;
    }
}

bool TRecordingWriter::Renew(TWriteFailure &Failure)
{
    QString moved;
    QString why;
    // The move comes before the rollback, so it happens while this connection still holds the
    // write lock.
    const bool done = MoveAside(FPath, moved, why);
    if (FDb->IsOpen())
        FDb->Exec("ROLLBACK");
    Disconnect();
    FDamageFound = false;
    if (!done) {
        // A move that failed turns into a failure to write, with the system's words.
        Failure.Kind = TWriteFailureKind::wfCannotWrite;
        Failure.Reason = why;
        return false;
    }
    ForgetRows();
    FRenewedLast = true;
    Failure.Kind = TWriteFailureKind::wfDamaged;
    Failure.MovedAsideTo = moved;
    return true;
}

void TRecordingWriter::GiveUp(const TWriteFailure &Failure)
{
    // A fresh connection for the next recording: this one may be in any state.
    if (FDb->IsOpen())
        FDb->Exec("ROLLBACK");
    Disconnect();
    const bool any = !FOpen.empty();
    FOpen.clear();
    FPaused = false;
    FRenewedLast = false;
    FDamageFound = false;
    // Reported with true, the final flag, only when recordings were dropped.
    if (any && OnFailure)
        OnFailure(FGeneration, Failure, true);
}
