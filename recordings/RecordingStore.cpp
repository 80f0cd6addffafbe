/*
 * Serves the window's reads and deletes on its own connection FDb, apart from the writer's. Every
 * public query first calls Follow, which reopens the path when the open file was moved aside, and
 * the summary rows all come from Select. Select reads the recording table and marks as Live each
 * unfinished recording whose lock another holder has in FLocks. Failures set FLastError through
 * Failed, which returns false so callers can return its result. Delete, MarkEnded and GiveBackRoom
 * refuse to run when the opening found the store read only.
 */
#include "RecordingStore.h"

#include "FrameRows.h"

#include "LiveLocks.h"
#include "RecordingSchema.h"
#include "Sqlite.h"
#include "StoreFiles.h"

#include <sqlite3.h>

namespace {

// ReadInfo reads these columns by position, so a column added or moved here must be moved there
// too. Where clauses are appended after the trailing space.
const char *const InfoColumns = "SELECT id, started_ms, com_number, device, frame_mode, ended, frame_count, "
                                "last_step, last_ms, charged, capacity0, capacity1, capacity2, capacity3, "
                                "description0, description1, description2, description3 FROM recording ";

// Live and SizeOnDisk are left at their defaults for Select to fill. The narrow fields are cast
// down from SQLite's 64-bit integers, keeping their low bits.
TRecordingInfo ReadInfo(const TSqlStatement &Row)
{
    TRecordingInfo info;
    info.Id = Row.Int(0);
    info.StartedMs = Row.Int(1);
    info.ComNumber = static_cast<std::uint16_t>(Row.Int(2));
    info.Device = Row.Text(3);
    info.FrameMode = static_cast<std::uint8_t>(Row.Int(4));
    info.EndedCleanly = Row.Int(5) != 0;
    info.FrameCount = Row.Int(6);
    info.LastStep = static_cast<std::uint32_t>(Row.Int(7));
    info.DurationMs = Row.Int(8);
    info.ChargedChannels = static_cast<std::uint8_t>(Row.Int(9));
    // Columns 10 to 13 are capacity0 to capacity3, and 14 to 17 are description0 to description3.
    for (int i = 0; i < RecordedChannels; ++i) {
        info.FinalCapacity[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(Row.Int(10 + i));
        info.Descriptions[static_cast<std::size_t>(i)] = Row.Text(14 + i);
    }
    return info;
}

} // namespace

TRecordingStore::TRecordingStore() = default;
TRecordingStore::~TRecordingStore()
{
    FDb.reset();
    FOpenHere.reset();
}

bool TRecordingStore::IsOpen() const { return FDb && FDb->IsOpen(); }

// Only an open store follows. When HasMoved reports that the file at FPath is no longer the one
// open, Open(FPath) replaces the connection with the new file.
void TRecordingStore::Follow()
{
    if (IsOpen() && FDb->HasMoved())
        Open(FPath);
}

// Always false, so a method returning bool can end with return Failed() or with x || Failed().
// Without a connection the words say that the store is not open.
bool TRecordingStore::Failed()
{
    FLastError = FDb ? FDb->ErrorText() : QStringLiteral("the store is not open");
    return false;
}

// Where is appended as given, and Id is bound only when it is not 0, for a Where that uses ?1. An
// error while stepping empties the list, so an empty result stands both for failure and for no
// match.
std::vector<TRecordingInfo> TRecordingStore::Select(const char *Where, std::int64_t Id)
{
    std::vector<TRecordingInfo> found;
    if (!IsOpen()) {
        Failed();
        return found;
    }
    TSqlStatement query(FDb->Handle(), QByteArray(InfoColumns).append(Where).append(" ORDER BY id").constData());
    if (Id)
        query.Bind(1, Id);
    int code;
    while ((code = query.Step()) == SQLITE_ROW) {
        found.push_back(ReadInfo(query));
        TRecordingInfo &info = found.back();
        // Only a recording that did not end cleanly can be live: an ended one is never shown as
        // being written, even while a lock on it is held. Without FLocks nothing is live.
        info.Live = !info.EndedCleanly && FLocks && FLocks->HeldElsewhere(info.Id);
    }
    if (code != SQLITE_DONE) {
        Failed();
        found.clear();
        return found;
    }
    // Each recording's share of the pages in use, by its frames.
    const std::int64_t pageSize = FDb->QueryInt("PRAGMA page_size", 0);
    const std::int64_t used = FDb->QueryInt("PRAGMA page_count", 0) - FDb->QueryInt("PRAGMA freelist_count", 0);
    const std::int64_t frames = FDb->QueryInt("SELECT total(frame_count) FROM recording", 0);
    // Example: page_count 1200 and freelist_count 200 give 1000 pages in use; at 4096 bytes that
    // is 4,096,000 bytes, and a recording with 2,500 of 10,000 frames gets 1,024,000. The total
    // counts every recording in the table, not only those found. With no frames at all, every size
    // is 0.
    for (TRecordingInfo &info : found)
        info.SizeOnDisk =
            frames > 0 ? static_cast<std::int64_t>(double(used * pageSize) * info.FrameCount / frames) : 0;
    return found;
}

// Ordered by id, which AUTOINCREMENT hands out in increasing order, so the oldest comes first.
std::vector<TRecordingInfo> TRecordingStore::List()
{
    Follow();
    return Select("", 0);
}

std::vector<TRecordingInfo> TRecordingStore::Unfinished()
{
    Follow();
    std::vector<TRecordingInfo> found = Select("WHERE ended = 0", 0);
    // The SQL can pick the recordings that did not end, but only the lock tells which are live, so
    // those are dropped here.
    std::erase_if(found, [](const TRecordingInfo &Info) { return Info.Live; });
    return found;
}

std::optional<TRecordingInfo> TRecordingStore::Info(std::int64_t Id)
{
    Follow();
    std::vector<TRecordingInfo> found = Select("WHERE id = ?1", Id);
    // Empty both when no row has this id and when the query failed.
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<TStoredRecording> TRecordingStore::Load(std::int64_t Id)
{
    Follow();
    if (!IsOpen()) {
        Failed();
        return std::nullopt;
    }
    // One read transaction: the frames and the summary of one commit, whoever writes meanwhile.
    FDb->Exec("BEGIN");
    std::optional<TStoredRecording> loaded;
    std::vector<TRecordingInfo> found = Select("WHERE id = ?1", Id);
    std::optional<TRecordingInfo> info;
    if (!found.empty())
        info = std::move(found.front());
    // first_frame and last_frame bound the row ids of the recording's frames. Reading them inside
    // the same transaction keeps them consistent with the summary and with the frames.
    TSqlStatement range(FDb->Handle(), "SELECT first_frame, last_frame FROM recording WHERE id = ?1");
    range.Bind(1, Id);
    if (info && range.Step() == SQLITE_ROW) {
        loaded.emplace();
        loaded->Info = std::move(*info);
        loaded->Frames.reserve(static_cast<std::size_t>(loaded->Info.FrameCount));
        // The row id range makes a range scan on the primary key. The recording test drops frames
        // of other recordings that were written between this one's commits and fall inside the
        // range.
        TSqlStatement frames(FDb->Handle(),
                             (QByteArray("SELECT ") + FrameColumns +
                              " FROM frame WHERE rowid BETWEEN ?1 AND ?2 AND recording = ?3 ORDER BY rowid")
                                 .constData());
        frames.Bind(1, range.Int(0));
        frames.Bind(2, range.Int(1));
        frames.Bind(3, Id);
        // Passed along with each row, because the stored ms are counted from the recording's
        // start.
        const std::int64_t started = loaded->Info.StartedMs;
        int code;
        while ((code = frames.Step()) == SQLITE_ROW)
            loaded->Frames.push_back(ReadFrame(frames, started));
        if (code != SQLITE_DONE) {
            Failed();
            loaded.reset();
        }
    }
    // Read inside the same transaction, so the notes match the frames.
    if (loaded)
        loaded->Notes = ReadNotes(Id);
    FDb->Exec("COMMIT");
    return loaded;
}

// Each id gets its own write transaction, so a failure at one id leaves the earlier ones deleted;
// the count is the number of commits. A failed BEGIN ends the loop with the count so far. Unknown
// or live ids are rolled back without setting LastError.
int TRecordingStore::Delete(const std::vector<std::int64_t> &Ids)
{
    Follow();
    if (!IsOpen() || FOpening.Status == TStoreStatus::ssReadOnly)
        return Failed(), 0;
    int deleted = 0;
    TSqlStatement range(FDb->Handle(), "SELECT first_frame, last_frame, ended FROM recording WHERE id = ?1");
    TSqlStatement frames(FDb->Handle(), "DELETE FROM frame WHERE rowid BETWEEN ?1 AND ?2 AND recording = ?3");
    TSqlStatement recording(FDb->Handle(), "DELETE FROM recording WHERE id = ?1");
    // The charge and note tables exist only from version 3 on, so their rows are deleted only
    // where HasChargeTables finds them.
    const bool charges = HasChargeTables();
    TSqlStatement chargeRows(FDb->Handle(), "DELETE FROM charge WHERE recording = ?1");
    TSqlStatement notes(FDb->Handle(), "DELETE FROM note WHERE recording = ?1");
    for (const std::int64_t id : Ids) {
        if (FDb->Exec("BEGIN IMMEDIATE") != SQLITE_OK)
            return Failed(), deleted;
        range.Bind(1, id);
        const bool found = range.Step() == SQLITE_ROW;
        // Column 2 is ended: as in Select, only an unfinished recording can be live.
        const bool live = found && range.Int(2) == 0 && FLocks && FLocks->HeldElsewhere(id);
        bool done = false;
        if (found && !live) {
            frames.Bind(1, range.Int(0));
            frames.Bind(2, range.Int(1));
            frames.Bind(3, id);
            recording.Bind(1, id);
            done = frames.Run() == SQLITE_DONE && recording.Run() == SQLITE_DONE;
            if (done && charges) {
                chargeRows.Bind(1, id);
                notes.Bind(1, id);
                done = chargeRows.Run() == SQLITE_DONE && notes.Run() == SQLITE_DONE;
            }
        }
        // Resets range so that the next id can bind it and step it again.
        range.Reset();
        if (done && FDb->Exec("COMMIT") == SQLITE_OK) {
            ++deleted;
        } else {
            if (found && !live)
                Failed();
            FDb->Exec("ROLLBACK");
        }
    }
    return deleted;
}

bool TRecordingStore::GiveBackRoom()
{
    Follow();
    if (!IsOpen() || FOpening.Status == TStoreStatus::ssReadOnly)
        return Failed();
    // True on SQLITE_OK; any other code takes the connection's words through Failed.
    return ::GiveBackRoom(*FDb) == SQLITE_OK || Failed();
}

bool TRecordingStore::MarkEnded(std::int64_t Id)
{
    Follow();
    // Checked before the store's state, so a recording that is being written is refused with its
    // own words. This check does not need the connection.
    if (FLocks && FLocks->HeldElsewhere(Id)) {
        FLastError = QStringLiteral("the recording is being written");
        return false;
    }
    if (!IsOpen() || FOpening.Status == TStoreStatus::ssReadOnly)
        return Failed();
    TSqlStatement mark(FDb->Handle(), "UPDATE recording SET ended = 1 WHERE id = ?1");
    mark.Bind(1, Id);
    if (mark.Run() != SQLITE_DONE)
        return Failed();
    // True only when exactly one row changed. An unknown id gives false without setting LastError.
    return sqlite3_changes(FDb->Handle()) == 1;
}

bool TRecordingStore::Hold(std::int64_t Id)
{
    if (!FLocks || !FLocks->Hold(Id))
        return false;
    // Another copy may have ended it between the listing and the lock.
    const std::optional<TRecordingInfo> info = Info(Id);
    if (info && !info->EndedCleanly)
        return true;
    FLocks->Release(Id);
    return false;
}

void TRecordingStore::Release(std::int64_t Id)
{
    if (FLocks)
        FLocks->Release(Id);
}
