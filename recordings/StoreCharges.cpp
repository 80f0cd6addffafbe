// The store's charges: listed from their own table, each with its channel's frames on request.
#include "ChargeRows.h"
#include "LiveLocks.h"
#include "RecordingStore.h"
#include "Sqlite.h"

#include <sqlite3.h>

bool TRecordingStore::HasChargeTables()
{
    return IsOpen() &&
           FDb->QueryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('charge', 'note')", 0) ==
               2;
}

std::vector<TCharge> TRecordingStore::SelectCharges(const char *Where, std::int64_t Id)
{
    std::vector<TCharge> found;
    Follow();
    // A file of an older build has none until the recorder converted it.
    if (!HasChargeTables()) {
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

std::optional<TChargeFrames> TRecordingStore::LoadCharge(std::int64_t ChargeId)
{
    std::vector<TCharge> found = SelectCharges("WHERE id = ?1", ChargeId);
    if (found.empty())
        return std::nullopt;
    std::optional<TChargeFrames> loaded(TChargeFrames{std::move(found.front()), {}});
    const TCharge &charge = loaded->Charge;
    FDb->Exec("BEGIN");
    TSqlStatement frames(FDb->Handle(),
                         "SELECT r.started_ms + f.ms, f.step, f.millivolts, f.milliamps, f.minutes, f.milliamphours, "
                         "f.temperature, f.state, f.flags FROM recording r JOIN frame f ON f.rowid BETWEEN "
                         "r.first_frame AND r.last_frame AND f.recording = r.id WHERE r.id = ?1 AND f.channel = ?2 "
                         "AND r.started_ms + f.ms BETWEEN ?3 AND ?4 ORDER BY f.rowid");
    frames.Bind(1, charge.Recording);
    frames.Bind(2, std::int64_t(charge.Channel));
    frames.Bind(3, charge.StartedMs);
    frames.Bind(4, charge.EndedMs);
    int code;
    while ((code = frames.Step()) == SQLITE_ROW) {
        TRecordedFrame &f = loaded->Frames.emplace_back();
        f.WallMs = frames.Int(0);
        f.Step = static_cast<std::uint32_t>(frames.Int(1));
        f.Channel = charge.Channel;
        f.MilliVolts = static_cast<std::uint16_t>(frames.Int(2));
        f.MilliAmps = static_cast<std::uint16_t>(frames.Int(3));
        f.Minutes = static_cast<std::uint16_t>(frames.Int(4));
        f.MilliAmpHours = static_cast<std::uint16_t>(frames.Int(5));
        f.Temperature = static_cast<std::uint16_t>(frames.Int(6));
        f.State = static_cast<std::uint8_t>(frames.Int(7));
        f.Flag = static_cast<std::uint8_t>(frames.Int(8));
    }
    FDb->Exec("COMMIT");
    if (code != SQLITE_DONE) {
        Failed();
        return std::nullopt;
    }
    return loaded;
}
