#pragma once
// The tables of the recording store (docs/recordings.md) and their version, kept in
// PRAGMA user_version: a later build reads every older version; a newer one is read only.
#include <atomic>

class TSqlDatabase;

inline constexpr int RecordingSchemaVersion = 3;

// The charge and note tables with their indexes (version 3).
extern const char *const ChargeTablesSql;

// Creates the tables in an empty database and stamps the version, in one transaction, so a
// second copy creating them at the same moment finds them complete. SQLITE_OK or the code.
int CreateRecordingSchema(TSqlDatabase &Db);
// Makes an empty database ours: incremental vacuum (only possible before anything is written),
// the connection's rules, the tables. SQLITE_OK or the code.
int MakeRecordingDatabase(TSqlDatabase &Db, int BusyTimeoutMs);
// True when the database holds the tables this build reads.
bool HasRecordingTables(TSqlDatabase &Db);
// The frame table has its row id as a column (made by version 2 or later, or rebuilt since).
bool FrameHasIdColumn(TSqlDatabase &Db);
// Journal, durability and waiting rules every connection uses. SQLITE_OK or the code.
int ConfigureConnection(TSqlDatabase &Db, int BusyTimeoutMs);
// Reads every page of Table (all tables when null), as SQLite's quick check does: SQLITE_OK,
// SQLITE_CORRUPT when it found damage, or the code that stopped it (SQLITE_INTERRUPT once Stop
// is set).
int CheckPages(TSqlDatabase &Db, const char *Table, const std::atomic<bool> *Stop = nullptr);
// After recordings were deleted: the free pages go back to the file system, and a file made by
// an older build without incremental vacuum is rewritten once so that later deletes need no
// rewrite. Takes as long as the file is large: never on the window's thread. SQLITE_OK or the code.
int GiveBackRoom(TSqlDatabase &Db);
