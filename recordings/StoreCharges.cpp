// The store's charges and notes: listed from their own tables, a charge with its channel's frames
// on request, labels renamed, notes added to a stored recording.
#include "ChargeRows.h"
#include "FrameRows.h"
#include "LiveLocks.h"
#include "RecordingStore.h"
#include "Sqlite.h"

#include <sqlite3.h>

// The count must be exactly 2, both tables; a failed query falls back to 0 and so reads as no
// tables.
bool TRecordingStore::HasChargeTables()
{
    return IsOpen() &&
           FDb->QueryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('charge', 'note')", 0) ==
               2;
}

// Where is pasted into the SQL after "FROM charge". Id binds ?1 only when it is nonzero, so a
// Where using ?1 needs a nonzero Id. A step error calls Failed and returns an empty list rather
// than a partial one.
std::vector<TCharge> TRecordingStore::SelectCharges(const char *Where, std::int64_t Id)
{
    std::vector<TCharge> found;
    Follow();
    // A file of an older build has none until the recorder converted it.
    if (!HasChargeTables()) {
        // Missing tables on an open store are not an error: an empty list and no Failed.
        if (!IsOpen())
            Failed();
        return found;
    }
    TSqlStatement query(FDb->Handle(), QByteArray("SELECT id, ")
                                           .append(ChargeColumns)
                                           .append(" FROM charge ")
                                           .append(Where)
                                           .append(" ORDER BY started_ms, id")
                                           .constData());
    if (Id)
        query.Bind(1, Id);
    int code;
    while ((code = query.Step()) == SQLITE_ROW) {
        found.push_back(ReadCharge(query));
        TCharge &charge = found.back();
        // Nobody writes its recording any more: the program ended while it charged.
        if (charge.Ending == ceRunning && !(FLocks && FLocks->HeldElsewhere(charge.Recording)))
            charge.Ending = ceProgramEnded;
    }
    if (code != SQLITE_DONE) {
        Failed();
        found.clear();
    }
    return found;
}

std::vector<TCharge> TRecordingStore::Charges() { return SelectCharges("", 0); }

std::vector<TCharge> TRecordingStore::RecordingCharges(std::int64_t Recording)
{
    return SelectCharges("WHERE recording = ?1", Recording);
}

// Frames come from the charge's recording and channel, within the recording's rowid range, and
// their absolute time r.started_ms + f.ms lies in StartedMs..EndedMs inclusive. For example, a
// start of 1000 and an f.ms of 500 give 1500. ReadFrame gets the start from column 0 and the frame
// columns from column 1 on.
std::optional<TChargeFrames> TRecordingStore::LoadCharge(std::int64_t ChargeId)
{
    std::vector<TCharge> found = SelectCharges("WHERE id = ?1", ChargeId);
    if (found.empty())
        return std::nullopt;
    std::optional<TChargeFrames> loaded(TChargeFrames{std::move(found.front()), {}});
    const TCharge &charge = loaded->Charge;
    // The frames are read inside one transaction; COMMIT runs even when stepping failed, before
    // Failed is called.
    FDb->Exec("BEGIN");
    TSqlStatement frames(FDb->Handle(), (QByteArray("SELECT r.started_ms, ") + FrameColumns +
                                         " FROM recording r JOIN frame f ON f.rowid BETWEEN r.first_frame AND "
                                         "r.last_frame AND f.recording = r.id WHERE r.id = ?1 AND f.channel = ?2 "
                                         "AND r.started_ms + f.ms BETWEEN ?3 AND ?4 ORDER BY f.rowid")
                                            .constData());
    frames.Bind(1, charge.Recording);
    frames.Bind(2, std::int64_t(charge.Channel));
    frames.Bind(3, charge.StartedMs);
    frames.Bind(4, charge.EndedMs);
    int code;
    while ((code = frames.Step()) == SQLITE_ROW)
        loaded->Frames.push_back(ReadFrame(frames, frames.Int(0), 1));
    FDb->Exec("COMMIT");
    if (code != SQLITE_DONE) {
        Failed();
        return std::nullopt;
    }
    return loaded;
}

// Every charge whose LabelKey equals From's gets To trimmed. The result is the number of rows
// changed, 0 when none match, or -1 on a read-only store, missing tables or any failure. BEGIN
// IMMEDIATE takes the write lock before the scan.
int TRecordingStore::Relabel(const QString &From, const QString &To)
{
    Follow();
    if (!HasChargeTables() || FOpening.Status == TStoreStatus::ssReadOnly)
        return Failed(), -1;
    // Case folding beyond ASCII is Qt's, so the rows are matched here rather than by SQL.
    const QString key = LabelKey(From);
    const QString label = To.trimmed();
    if (FDb->Exec("BEGIN IMMEDIATE") != SQLITE_OK)
        return Failed(), -1;
    TSqlStatement labels(FDb->Handle(), "SELECT id, label FROM charge");
    TSqlStatement update(FDb->Handle(), "UPDATE charge SET label = ?1 WHERE id = ?2");
    std::vector<std::int64_t> ids;
    int code;
    while ((code = labels.Step()) == SQLITE_ROW)
        if (LabelKey(labels.Text(1)) == key)
            ids.push_back(labels.Int(0));
    // The select is reset before the updates run, so it no longer holds its place in the table
    // being changed.
    labels.Reset();
    for (const std::int64_t id : ids) {
        // code carries the scan's final result in: a scan that ended in error skips every update,
        // and each Run's result gates the next.
        if (code != SQLITE_DONE)
            break;
        update.Bind(1, label);
        update.Bind(2, id);
        code = update.Run();
    }
    // Any failure rolls back every update, so either all matching labels change or none do.
    if (code != SQLITE_DONE || FDb->Exec("COMMIT") != SQLITE_OK) {
        Failed();
        FDb->Exec("ROLLBACK");
        return -1;
    }
    return int(ids.size());
}

std::vector<TNote> TRecordingStore::Notes(std::int64_t Recording)
{
    Follow();
    return ReadNotes(Recording);
}

// Notes come in step order, then id; step is narrowed to 32 bits. Without the tables the result is
// an empty list and Failed is not called.
std::vector<TNote> TRecordingStore::ReadNotes(std::int64_t Recording)
{
    std::vector<TNote> notes;
    if (!HasChargeTables())
        return notes;
    TSqlStatement query(FDb->Handle(),
                        "SELECT id, recording, step, wall_ms, text FROM note WHERE recording = ?1 ORDER BY step, id");
    query.Bind(1, Recording);
    int code;
    while ((code = query.Step()) == SQLITE_ROW)
        notes.push_back(
            {query.Int(0), query.Int(1), static_cast<std::uint32_t>(query.Int(2)), query.Int(3), query.Text(4)});
    if (code != SQLITE_DONE) {
        Failed();
        notes.clear();
    }
    return notes;
}

// Returns the new note's rowid, or 0. A recording that Info no longer finds sets FLastError
// directly instead of calling Failed.
std::int64_t TRecordingStore::AddNote(const TNote &Note)
{
    Follow();
    if (!HasChargeTables() || FOpening.Status == TStoreStatus::ssReadOnly)
        return Failed(), 0;
    if (!Info(Note.Recording)) {
        FLastError = QStringLiteral("the recording is no longer stored");
        return 0;
    }
    TSqlStatement insert(FDb->Handle(), "INSERT INTO note (recording, step, wall_ms, text) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, Note.Recording);
    insert.Bind(2, std::int64_t(Note.Step));
    insert.Bind(3, Note.WallMs);
    insert.Bind(4, Note.Text);
    if (insert.Run() != SQLITE_DONE)
        return Failed(), 0;
    // This is the rowid of the insert just run on this connection.
    return sqlite3_last_insert_rowid(FDb->Handle());
}
