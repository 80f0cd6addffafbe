#include "RecordingSchema.h"

#include "Sqlite.h"

#include <sqlite3.h>

namespace {

// Frames carry their recording and are found by the range of row ids the recording took,
// so no index costs space or time per frame; the time is kept as milliseconds since the
// recording's start, which takes four bytes instead of six. The frame's row id is a column of
// its own (version 2) so that VACUUM keeps it; version 1 had it implicit.
const char *const SchemaSql = R"sql(
CREATE TABLE recording (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  started_ms INTEGER NOT NULL,
  com_number INTEGER NOT NULL,
  device TEXT NOT NULL,
  frame_mode INTEGER NOT NULL DEFAULT 0,
  ended INTEGER NOT NULL DEFAULT 0,
  frame_count INTEGER NOT NULL DEFAULT 0,
  first_frame INTEGER,
  last_frame INTEGER,
  last_step INTEGER NOT NULL DEFAULT 0,
  last_ms INTEGER NOT NULL DEFAULT 0,
  charged INTEGER NOT NULL DEFAULT 0,
  capacity0 INTEGER NOT NULL DEFAULT 0,
  capacity1 INTEGER NOT NULL DEFAULT 0,
  capacity2 INTEGER NOT NULL DEFAULT 0,
  capacity3 INTEGER NOT NULL DEFAULT 0,
  description0 TEXT NOT NULL DEFAULT '',
  description1 TEXT NOT NULL DEFAULT '',
  description2 TEXT NOT NULL DEFAULT '',
  description3 TEXT NOT NULL DEFAULT ''
);
CREATE TABLE frame (
  id INTEGER PRIMARY KEY,
  recording INTEGER NOT NULL,
  step INTEGER NOT NULL,
  channel INTEGER NOT NULL,
  ms INTEGER NOT NULL,
  millivolts INTEGER NOT NULL,
  milliamps INTEGER NOT NULL,
  minutes INTEGER NOT NULL,
  milliamphours INTEGER NOT NULL,
  temperature INTEGER NOT NULL,
  state INTEGER NOT NULL,
  flags INTEGER NOT NULL
);
)sql";

} // namespace

// Charges and notes are few, and read by recording: an index each.
const char *const ChargeTablesSql = R"sql(
CREATE TABLE charge (
  id INTEGER PRIMARY KEY,
  recording INTEGER NOT NULL,
  channel INTEGER NOT NULL,
  label TEXT NOT NULL DEFAULT '',
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER NOT NULL,
  capacity INTEGER NOT NULL,
  minutes INTEGER NOT NULL,
  energy_wh REAL NOT NULL,
  peak_mv INTEGER NOT NULL,
  final_mv INTEGER NOT NULL,
  max_temperature INTEGER NOT NULL,
  ending INTEGER NOT NULL
);
CREATE INDEX charge_recording ON charge (recording);
CREATE TABLE note (
  id INTEGER PRIMARY KEY,
  recording INTEGER NOT NULL,
  step INTEGER NOT NULL,
  wall_ms INTEGER NOT NULL,
  text TEXT NOT NULL
);
CREATE INDEX note_recording ON note (recording);
)sql";

namespace {

// Version 1's implicit frame row ids become a column in one transaction: the frames keep their ids.
const char *const UpgradeSql = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE frame_v2 (
  id INTEGER PRIMARY KEY,
  recording INTEGER NOT NULL,
  step INTEGER NOT NULL,
  channel INTEGER NOT NULL,
  ms INTEGER NOT NULL,
  millivolts INTEGER NOT NULL,
  milliamps INTEGER NOT NULL,
  minutes INTEGER NOT NULL,
  milliamphours INTEGER NOT NULL,
  temperature INTEGER NOT NULL,
  state INTEGER NOT NULL,
  flags INTEGER NOT NULL
);
INSERT INTO frame_v2 SELECT rowid, recording, step, channel, ms, millivolts, milliamps, minutes, milliamphours,
  temperature, state, flags FROM frame;
DROP TABLE frame;
ALTER TABLE frame_v2 RENAME TO frame;
COMMIT;
)sql";

} // namespace

bool FrameHasIdColumn(TSqlDatabase &Db)
{
    return Db.QueryInt("SELECT count(*) FROM pragma_table_info('frame') WHERE name = 'id' AND pk = 1", 0) == 1;
}

bool HasRecordingTables(TSqlDatabase &Db)
{
    return Db.QueryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('recording', 'frame')",
                       0) == 2;
}

int CreateRecordingSchema(TSqlDatabase &Db)
{
    if (int code = Db.Exec("BEGIN IMMEDIATE"); code != SQLITE_OK)
        return code;
    int code = SQLITE_OK;
    // Another copy may have made them while this one waited for the lock.
    if (Db.QueryInt("PRAGMA user_version", -1) == 0 && !HasRecordingTables(Db)) {
        code = Db.Exec(SchemaSql);
        if (code == SQLITE_OK)
            code = Db.Exec(ChargeTablesSql);
        if (code == SQLITE_OK)
            code = Db.Exec(QByteArray("PRAGMA user_version = " + QByteArray::number(RecordingSchemaVersion)));
    }
    if (code == SQLITE_OK)
        code = Db.Exec("COMMIT");
    if (code != SQLITE_OK)
        Db.Exec("ROLLBACK");
    return code;
}

int MakeRecordingDatabase(TSqlDatabase &Db, int BusyTimeoutMs)
{
    // Deleted recordings give their pages back to the disk. Set before the journal mode, whose
    // change writes the first page.
    Db.Exec("PRAGMA auto_vacuum = INCREMENTAL");
    const int code = ConfigureConnection(Db, BusyTimeoutMs);
    return code == SQLITE_OK ? CreateRecordingSchema(Db) : code;
}

int ConfigureConnection(TSqlDatabase &Db, int BusyTimeoutMs)
{
    sqlite3_busy_timeout(Db.Handle(), BusyTimeoutMs);
    // A frame committed is on the disk when the commit returns: a power cut loses at most
    // what was waiting for the next commit.
    if (int code = Db.Exec("PRAGMA synchronous = FULL"); code != SQLITE_OK)
        return code;
    TSqlStatement journal(Db.Handle(), "PRAGMA journal_mode = WAL");
    const int code = journal.Step();
    if (code != SQLITE_ROW)
        return code;
    return journal.Text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 ? SQLITE_OK : SQLITE_READONLY;
}

int CheckPages(TSqlDatabase &Db, const char *Table, const std::atomic<bool> *Stop)
{
    if (Stop)
        sqlite3_progress_handler(
            Db.Handle(), 1000, [](void *Flag) { return static_cast<const std::atomic<bool> *>(Flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool> *>(Stop));
    TSqlStatement check(Db.Handle(), Table ? QByteArray("PRAGMA quick_check(").append(Table).append(')').constData()
                                           : "PRAGMA quick_check");
    int code = check.Step();
    const bool ok = code == SQLITE_ROW && check.Text(0) == QLatin1String("ok");
    check.Reset();
    if (Stop)
        sqlite3_progress_handler(Db.Handle(), 0, nullptr, nullptr);
    if (code == SQLITE_ROW)
        return ok ? SQLITE_OK : SQLITE_CORRUPT;
    return code == SQLITE_DONE ? SQLITE_CORRUPT : Db.ExtendedErrorCode();
}

int GiveBackRoom(TSqlDatabase &Db)
{
    std::int64_t free = 0;
    std::int64_t mode = 0;
    int code = Db.QueryValue("PRAGMA freelist_count", free);
    if (code == SQLITE_OK)
        code = Db.QueryValue("PRAGMA auto_vacuum", mode);
    if (code == SQLITE_OK && free > 0) {
        if (mode != 2) {
            // Turning incremental vacuum on takes one rewrite of the whole file, which would
            // number a version 1 file's frames anew: their ids become a column first. The
            // table's shape tells, not the version: a converted version 1 file keeps it.
            if (!FrameHasIdColumn(Db))
                code = Db.Exec(UpgradeSql);
            if (code != SQLITE_OK)
                Db.Exec("ROLLBACK");
            if (code == SQLITE_OK && Db.Exec("PRAGMA auto_vacuum = INCREMENTAL") == SQLITE_OK)
                code = Db.Exec("VACUUM");
        } else {
            code = Db.Exec("PRAGMA incremental_vacuum");
        }
    }
    // The moved pages are in the log: copied back, the file shrinks and the log is emptied.
    if (code == SQLITE_OK)
        Db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return code;
}
