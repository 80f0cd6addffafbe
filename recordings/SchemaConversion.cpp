/*
 * Converts a file of an older schema inside one write transaction: it creates the charge tables,
 * reads every recording row into memory, replays each recording's stored frames through a charge
 * tracker, inserts the charges the tracker finds, and sets user_version last. ConvertRecordings
 * checks the version both before and after taking the write lock, so a file already converted is
 * left untouched. Any failure, in Convert or at COMMIT, rolls the whole transaction back.
 */
#include "SchemaConversion.h"

#include "ChargeRows.h"
#include "FrameRows.h"
#include "RecordingSchema.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace {

// One row of the older recording table; the whole list is read before any frames are replayed.
struct TOldRecording {
    std::int64_t Id = 0, StartedMs = 0, FirstRow = 0, LastRow = 0;
    bool Ended = false;
    std::array<QString, RecordedChannels> Descriptions;
};

int Convert(TSqlDatabase &Db, const std::function<void(int, int)> &Progress)
{
    if (int code = Db.Exec(ChargeTablesSql); code != SQLITE_OK)
        return code;
    std::vector<TOldRecording> recordings;
    TSqlStatement list(Db.Handle(), "SELECT id, started_ms, ended, first_frame, last_frame, description0, "
                                    "description1, description2, description3 FROM recording ORDER BY id");
    int code;
    while ((code = list.Step()) == SQLITE_ROW) {
        TOldRecording &r = recordings.emplace_back();
        r.Id = list.Int(0);
        r.StartedMs = list.Int(1);
        r.Ended = list.Int(2) != 0;
        r.FirstRow = list.Int(3);
        r.LastRow = list.Int(4);
        for (int i = 0; i < RecordedChannels; ++i)
            r.Descriptions[static_cast<std::size_t>(i)] = list.Text(5 + i);
    }
    if (code != SQLITE_DONE)
        return code;
    TSqlStatement frames(Db.Handle(), (QByteArray("SELECT ") + FrameColumns +
                                       " FROM frame WHERE rowid BETWEEN ?1 AND ?2 AND recording = ?3 ORDER BY rowid")
                                          .constData());
    TSqlStatement insert(Db.Handle(), InsertChargeSql);
    const int total = static_cast<int>(recordings.size());
    // The last whole percentage reported, so Progress fires at most once per percent. With 250
    // recordings it fires after 1, 3, 5, 8, … and at 250 (100%), so the last call always has Done
    // == Total; with no recordings it never fires.
    int said = -1;
    for (int done = 0; done < total; ++done) {
        const TOldRecording &r = recordings[static_cast<std::size_t>(done)];
        TChargeTracker tracker;
        tracker.SetRecording(r.Id);
        for (int i = 0; i < RecordedChannels; ++i)
            tracker.SetLabel(i, r.Descriptions[static_cast<std::size_t>(i)]);
        // Frames are bounded by both the stored row range and the recording id. The Reset below
        // lets the same statement be bound and stepped again for the next recording.
        frames.Bind(1, r.FirstRow);
        frames.Bind(2, r.LastRow);
        frames.Bind(3, r.Id);
        TRecordedFrame f;
        bool any = false;
        while ((code = frames.Step()) == SQLITE_ROW) {
            f = ReadFrame(frames, r.StartedMs);
            tracker.Push(f);
            any = true;
        }
        frames.Reset();
        if (code != SQLITE_DONE)
            return code;
        // Why an older recording ended was not kept: a clean end reads as a close.
        if (any)
            tracker.End(r.Ended ? ceClosed : ceProgramEnded, f.WallMs);
        for (const TCharge &charge : tracker.Charges()) {
            BindCharge(insert, charge);
            if (code = insert.Run(); code != SQLITE_DONE)
                return code;
        }
        // Inside the loop total is at least 1, so the division is safe.
        if (const int percent = (done + 1) * 100 / total; Progress && percent != said) {
            said = percent;
            Progress(done + 1, total);
        }
    }
    // The version is written last, in the same transaction, so a conversion that fails anywhere
    // leaves the old version and is attempted again next time.
    return Db.Exec(QByteArray("PRAGMA user_version = " + QByteArray::number(RecordingSchemaVersion)));
}

} // namespace

int ConvertRecordings(TSqlDatabase &Db, const std::function<void(int, int)> &Progress)
{
    // This check runs without a lock, so files already current skip the write lock entirely.
    if (Db.QueryInt("PRAGMA user_version", 0) >= RecordingSchemaVersion)
        return SQLITE_OK;
    if (int code = Db.Exec("BEGIN IMMEDIATE"); code != SQLITE_OK)
        return code;
    // Another copy may have converted it while this one waited for the lock.
    int code = Db.QueryInt("PRAGMA user_version", 0) >= RecordingSchemaVersion ? SQLITE_OK : Convert(Db, Progress);
    if (code == SQLITE_OK)
        code = Db.Exec("COMMIT");
    if (code != SQLITE_OK)
        Db.Exec("ROLLBACK");
    return code;
}
