// The recording store: what a push costs the window's thread, how large a week of charging is
// on disk, how long loading it whole and listing a thousand recordings take, what opening and
// checking a week costs, what the recorder's copy of a recording costs in memory, and how long
// the window's thread stalls while a lock is held, damage is found or deleted room is given back,
// what finding a week's charges costs, and converting a year of an older build's recordings.
#include "charger/KRVCharger.h"
#include "charger/MemoryComPort.h"
#include "recordings/ChannelFrame.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingSchema.h"
#include "recordings/RecordingStore.h"
#include "recordings/SchemaConversion.h"
#include "recordings/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <thread>

namespace {

constexpr std::uint32_t WeekSteps = 151'200; // 7 days at 15 steps a minute

// Every channel charging for the whole week: the largest values, so the largest rows.
TRecordedFrame ChargingFrame(std::uint32_t Number, std::int64_t StartMs)
{
    TRecordedFrame frame;
    frame.Step = Number / 4;
    frame.Channel = static_cast<std::uint8_t>(Number % 4);
    frame.WallMs = StartMs + std::int64_t(Number) * 1000;
    frame.MilliVolts = static_cast<std::uint16_t>(1300 + (Number / 40) % 180);
    frame.MilliAmps = static_cast<std::uint16_t>(1000 + Number % 7);
    frame.Minutes = static_cast<std::uint16_t>((frame.Step / 15) % 8192);
    frame.MilliAmpHours = static_cast<std::uint16_t>((frame.Step / 4) % 8192);
    frame.Temperature = static_cast<std::uint16_t>(25 + Number % 3);
    frame.State = 2;
    frame.Flag = frame.Channel == 0 ? 3 : 1;
    return frame;
}

QTemporaryDir &Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A database holding one recording of a week, made once.
const QString &WeekDatabase(std::int64_t *Id = nullptr)
{
    static const QString path = Folder().filePath(QStringLiteral("week.sqlite"));
    static std::int64_t id = 0;
    if (id == 0) {
        TRecordingStore store;
        store.Open(path);
        TRecorder recorder(path);
        recorder.Begin({1'750'000'000'000, 33, QStringLiteral("/dev/ttyUSB0"), 2, {}});
        for (std::uint32_t i = 0; i < WeekSteps * 4; ++i) {
            recorder.Push(ChargingFrame(i, 1'750'000'000'000));
            if (i % 20'000 == 0)
                recorder.Flush();
        }
        recorder.Flush();
        id = recorder.CurrentId();
        recorder.End();
    }
    if (Id)
        *Id = id;
    return path;
}

// The window's extra work per frame: reading the frame from the channel, and the push.
void BM_PushFrame(benchmark::State &State)
{
    TKRVCharger charger(nullptr, std::make_unique<TMemoryComPort>());
    const TKRVChannel &channel = charger.Channels().Items(1);
    const QString path = Folder().filePath(QStringLiteral("push.sqlite"));
    TRecordingStore store;
    store.Open(path);
    TRecorder recorder(path);
    recorder.Begin({1, 1, QStringLiteral("/dev/ttyS0"), 1, {}});
    std::int64_t pushed = 0;
    for (auto _ : State) {
        recorder.Push(RecordedFrame(channel, 1));
        // A second of frames at the line rate is 60; the writer commits what came meanwhile.
        if (++pushed % 4096 == 0) {
            State.PauseTiming();
            recorder.Flush();
            State.ResumeTiming();
        }
    }
    State.SetItemsProcessed(pushed);
}

void BM_LoadWeek(benchmark::State &State)
{
    std::int64_t id = 0;
    const QString &path = WeekDatabase(&id);
    TRecordingStore store;
    store.Open(path);
    std::size_t frames = 0;
    for (auto _ : State) {
        std::optional<TStoredRecording> loaded = store.Load(id);
        frames = loaded ? loaded->Frames.size() : 0;
        benchmark::DoNotOptimize(frames);
    }
    State.counters["frames"] = double(frames);
    State.counters["file_MB"] = double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1e6;
}

void BM_ListThousand(benchmark::State &State)
{
    // Benchmarks run more than once: the recordings are made at the first run only.
    const QString path = Folder().filePath(QStringLiteral("thousand.sqlite"));
    const bool made = QFileInfo::exists(path);
    TRecordingStore store;
    store.Open(path);
    if (!made) {
        TRecorder recorder(path);
        for (std::int64_t r = 0; r < 1000; ++r) {
            recorder.Begin({1'750'000'000'000 + r * 3'600'000,
                            std::uint16_t(1 + r % 4),
                            QStringLiteral("/dev/ttyS0"),
                            1,
                            {QStringLiteral("AA 2000 mAh"), QStringLiteral("AAA 800 mAh")}});
            for (std::uint32_t i = 0; i < 40; ++i)
                recorder.Push(ChargingFrame(i, 1'750'000'000'000 + r * 3'600'000));
            recorder.End();
        }
    }
    std::size_t listed = 0;
    for (auto _ : State) {
        const std::vector<TRecordingInfo> list = store.List();
        listed = list.size();
        benchmark::DoNotOptimize(listed);
    }
    State.counters["recordings"] = double(listed);
}

// Opening the store on a week of recordings, on the window's thread at start.
void BM_OpenWeek(benchmark::State &State)
{
    const QString &path = WeekDatabase();
    for (auto _ : State) {
        TRecordingStore store;
        benchmark::DoNotOptimize(store.Open(path).Status);
    }
}

// The recorder's start on a week: its thread reads every page before it writes (Flush waits).
void BM_RecorderStartWeek(benchmark::State &State)
{
    const QString &path = WeekDatabase();
    for (auto _ : State) {
        TRecorder recorder(path);
        recorder.Flush();
    }
}

// The window's thread: a frame pushed every millisecond by a timer, the longest time between two
// ticks while Fault runs on other threads. Returns the longest gap in ms.
double LongestStall(TRecorder &Recorder, int Milliseconds, std::uint32_t &Pushed)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        Recorder.Push(ChargingFrame(Pushed++, 0));
    });
    tick.start(1);
    QTimer::singleShot(Milliseconds, [] { QCoreApplication::exit(); });
    QCoreApplication::exec();
    return double(longest) / 1e6;
}

std::int64_t StoredFrames(const QString &Path)
{
    TRecordingStore store;
    store.Open(Path);
    std::int64_t frames = 0;
    for (const TRecordingInfo &info : store.List())
        frames += info.FrameCount;
    return frames;
}

// The same with no fault: what the machine's load alone stalls.
void BM_StallNoFault(benchmark::State &State)
{
    const QString path = Folder().filePath(QStringLiteral("quiet.sqlite"));
    for (auto _ : State) {
        QFile::remove(path);
        TRecordingStore store;
        store.Open(path);
        TRecorder recorder(path);
        recorder.Begin({1, 1, QStringLiteral("/dev/ttyS0"), 1, {}});
        std::uint32_t pushed = 0;
        State.counters["stall_ms"] = LongestStall(recorder, 5000, pushed);
    }
}

// Another program holds the database for five seconds while frames come.
void BM_StallLockHeld(benchmark::State &State)
{
    const QString path = Folder().filePath(QStringLiteral("locked.sqlite"));
    for (auto _ : State) {
        QFile::remove(path);
        TRecordingStore store;
        store.Open(path);
        TRecorder recorder(path);
        recorder.Begin({1, 1, QStringLiteral("/dev/ttyS0"), 1, {}});
        std::thread other([&path] {
            sqlite3 *db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        std::uint32_t pushed = 0;
        State.counters["stall_ms"] = LongestStall(recorder, 8000, pushed);
        other.join();
        recorder.End();
        recorder.Flush();
        State.counters["pushed"] = double(pushed);
        State.counters["stored"] = double(StoredFrames(path));
    }
}

// A day of frames in the recording when its file is found damaged: the writer moves it aside
// and writes the day again into a new file while frames keep coming.
void BM_StallDamageFound(benchmark::State &State)
{
    const QString path = Folder().filePath(QStringLiteral("damaged.sqlite"));
    for (auto _ : State) {
        QFile::remove(path);
        TRecordingStore store;
        store.Open(path);
        TRecorder recorder(path);
        recorder.Begin({1, 1, QStringLiteral("/dev/ttyS0"), 1, {}});
        std::uint32_t pushed = 0;
        for (; pushed < 86'400 * 4; ++pushed) {
            recorder.Push(ChargingFrame(pushed, 0));
            if (pushed % 20'000 == 0)
                recorder.Flush();
        }
        recorder.Flush();
        {
            sqlite3 *db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            sqlite3_stmt *root = nullptr;
            sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'frame'", -1, &root, nullptr);
            sqlite3_step(root);
            const int page = sqlite3_column_int(root, 0);
            sqlite3_finalize(root);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(db);
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.seek(qint64(page - 1) * 4096);
            file.write(QByteArray(64, '\xff'));
        }
        State.counters["stall_ms"] = LongestStall(recorder, 4000, pushed);
        recorder.End();
        recorder.Flush();
        State.counters["pushed"] = double(pushed);
        State.counters["stored"] = double(StoredFrames(path));
    }
}

// Deleting a week: the store's Delete on the window's thread (delete_ms), then the room given
// back by the recorder's thread while frames come (stall_ms).
void BM_StallDeleteWeek(benchmark::State &State)
{
    const QString path = Folder().filePath(QStringLiteral("deleted.sqlite"));
    for (auto _ : State) {
        State.PauseTiming();
        QFile::remove(path);
        QFile::copy(WeekDatabase(), path);
        State.ResumeTiming();
        TRecordingStore store;
        store.Open(path);
        TRecorder recorder(path);
        recorder.Flush();
        const std::vector<TRecordingInfo> week = store.List();
        QElapsedTimer clock;
        clock.start();
        store.Delete({week.front().Id});
        State.counters["delete_ms"] = double(clock.nsecsElapsed()) / 1e6;
        recorder.Begin({1, 1, QStringLiteral("/dev/ttyS0"), 1, {}});
        recorder.GiveBackRoom();
        std::uint32_t pushed = 0;
        State.counters["stall_ms"] = LongestStall(recorder, 4000, pushed);
        recorder.End();
        recorder.Flush();
        State.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    }
}

// What the recorder keeps per sample step of four channels: the heap's growth from the first to
// the second day of frames. Run with GLIBC_TUNABLES=glibc.malloc.arena_max=1, so that the
// writer thread's memory is in the heap that mallinfo2 counts.
void BM_RecorderMemoryPerStep(benchmark::State &State)
{
    const QString path = Folder().filePath(QStringLiteral("memory.sqlite"));
    for (auto _ : State) {
        QFile::remove(path);
        TRecordingStore store;
        store.Open(path);
        TRecorder recorder(path);
        recorder.Begin({1, 1, QStringLiteral("/dev/ttyS0"), 1, {}});
        constexpr std::uint32_t Day = 86'400 * 4;
        std::size_t dayOne = 0;
        for (std::uint32_t i = 0; i < 2 * Day; ++i) {
            recorder.Push(ChargingFrame(i, 0));
            if (i % 240 == 239)
                recorder.Flush(); // a second's frames at the line rate
            if (i == Day - 1) {
                malloc_trim(0);
                dayOne = mallinfo2().uordblks + mallinfo2().hblkhd;
            }
        }
        recorder.Flush();
        malloc_trim(0);
        const std::size_t dayTwo = mallinfo2().uordblks + mallinfo2().hblkhd;
        State.counters["bytes/step"] = double(dayTwo - dayOne) / double(Day / 4);
    }
}

} // namespace

// A week of frames a second apart by the recorder's clock, each channel charging three hours and
// then idle for a step, over and over: 224 charges.
const QString &ChargesWeekDatabase(std::int64_t *Id)
{
    static const QString path = Folder().filePath(QStringLiteral("charges-week.sqlite"));
    static std::int64_t id = 0;
    if (id == 0) {
        TRecordingStore store;
        store.Open(path);
        std::int64_t now = 0;
        TRecorder recorder(path, nullptr, {1000, 2000, [&now] { return now; }});
        recorder.Begin({1'750'000'000'000, 33, QStringLiteral("/dev/ttyUSB0"), 2, {QStringLiteral("AA")}});
        for (std::uint32_t i = 0; i < WeekSteps * 4; ++i) {
            now = std::int64_t(i) * 1000;
            TRecordedFrame frame = ChargingFrame(i, 0);
            if (frame.Step % 2700 == 2699)
                frame.State = 1;
            recorder.Push(frame);
            if (i % 20'000 == 0)
                recorder.Flush();
        }
        recorder.Flush();
        id = recorder.CurrentId();
        recorder.End();
    }
    *Id = id;
    return path;
}

// The charges of a stored week, found from its frames (as the conversion of an older file does,
// once loaded) and read from the charge table.
void BM_ChargesOfWeek(benchmark::State &State)
{
    std::int64_t id = 0;
    const QString &path = ChargesWeekDatabase(&id);
    TRecordingStore store;
    store.Open(path);
    const std::optional<TStoredRecording> loaded = store.Load(id);
    std::size_t found = 0;
    for (auto _ : State) {
        found = ChargesOf(*loaded).size();
        benchmark::DoNotOptimize(found);
    }
    State.counters["charges"] = double(found);
    State.counters["frames"] = double(loaded->Frames.size());
}

void BM_StoredChargesOfWeek(benchmark::State &State)
{
    std::int64_t id = 0;
    const QString &path = ChargesWeekDatabase(&id);
    TRecordingStore store;
    store.Open(path);
    std::size_t found = 0;
    for (auto _ : State) {
        found = store.RecordingCharges(id).size();
        benchmark::DoNotOptimize(found);
    }
    State.counters["charges"] = double(found);
}

// A version 1 file (frame row ids implicit, no charge table) holding a year of daily three-hour
// charges of four channels at the line rate's 15 steps a minute, made once by SQL.
constexpr int YearRecordings = 365;
constexpr int DayFrames = 3 * 3600 / 4 * 4;

const QString &VersionOneYear()
{
    static const QString path = Folder().filePath(QStringLiteral("year-v1.sqlite"));
    if (QFileInfo::exists(path))
        return path;
    TSqlDatabase db;
    db.Open(path, false);
    db.Exec("PRAGMA journal_mode = WAL");
    QByteArray sql =
        "BEGIN;"
        "CREATE TABLE recording (id INTEGER PRIMARY KEY AUTOINCREMENT, started_ms INTEGER NOT NULL,"
        " com_number INTEGER NOT NULL, device TEXT NOT NULL, frame_mode INTEGER NOT NULL DEFAULT 0,"
        " ended INTEGER NOT NULL DEFAULT 0, frame_count INTEGER NOT NULL DEFAULT 0, first_frame INTEGER,"
        " last_frame INTEGER, last_step INTEGER NOT NULL DEFAULT 0, last_ms INTEGER NOT NULL DEFAULT 0,"
        " charged INTEGER NOT NULL DEFAULT 0, capacity0 INTEGER NOT NULL DEFAULT 0, capacity1 INTEGER NOT NULL"
        " DEFAULT 0, capacity2 INTEGER NOT NULL DEFAULT 0, capacity3 INTEGER NOT NULL DEFAULT 0,"
        " description0 TEXT NOT NULL DEFAULT '', description1 TEXT NOT NULL DEFAULT '',"
        " description2 TEXT NOT NULL DEFAULT '', description3 TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE frame (recording INTEGER NOT NULL, step INTEGER NOT NULL, channel INTEGER NOT NULL,"
        " ms INTEGER NOT NULL, millivolts INTEGER NOT NULL, milliamps INTEGER NOT NULL, minutes INTEGER NOT NULL,"
        " milliamphours INTEGER NOT NULL, temperature INTEGER NOT NULL, state INTEGER NOT NULL,"
        " flags INTEGER NOT NULL);"
        "WITH RECURSIVE r(d) AS (SELECT 0 UNION ALL SELECT d + 1 FROM r WHERE d < YEAR - 1)"
        " INSERT INTO recording (started_ms, com_number, device, ended, frame_count, first_frame, last_frame,"
        " description0, description1, description2, description3)"
        " SELECT 1700000000000 + d * 86400000, 1, '/dev/ttyUSB0', 1, DAY, d * DAY + 1, (d + 1) * DAY,"
        " 'A' || (d % 50), 'B' || (d % 50), 'C' || (d % 50), 'D' || (d % 50) FROM r;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < DAY - 1)"
        " INSERT INTO frame SELECT id, i / 4, i % 4, i * 1000, 1300 + (i / 40) % 180, CASE WHEN i >= DAY - 4"
        " THEN 0 ELSE 1000 END, i / 60, i / 16, 25, CASE WHEN i >= DAY - 4 THEN 1 ELSE 2 END, 3"
        " FROM recording CROSS JOIN n ORDER BY id, i;"
        "PRAGMA user_version = 1;"
        "COMMIT;";
    sql.replace("YEAR", QByteArray::number(YearRecordings)).replace("DAY", QByteArray::number(DayFrames));
    db.Exec(sql);
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

// The conversion alone, on a connection such as the recorder's after its check of every page
// (argument 0), or the recorder's whole start on the file: the check, then the conversion (1).
void BM_ConvertYear(benchmark::State &State)
{
    const QString &original = VersionOneYear();
    const QString path = Folder().filePath(QStringLiteral("year-copy.sqlite"));
    std::int64_t charges = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // The last copy's log would hold it converted already.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(original, path);
        TSqlDatabase db;
        db.Open(path, false);
        ConfigureConnection(db, 2000);
        if (State.range(0) == 1) {
            db.Close();
            State.ResumeTiming();
            TRecorder recorder(path);
            recorder.Flush();
            State.PauseTiming();
            db.Open(path, false);
        } else {
            State.ResumeTiming();
            if (ConvertRecordings(db, nullptr) != SQLITE_OK)
                State.SkipWithError("not converted");
            State.PauseTiming();
        }
        charges = db.QueryInt("SELECT count(*) FROM charge");
        State.ResumeTiming();
    }
    State.counters["recordings"] = YearRecordings;
    State.counters["frames"] = double(YearRecordings) * DayFrames;
    State.counters["charges"] = double(charges);
    State.counters["file_MB"] = double(QFileInfo(original).size()) / 1e6;
}

BENCHMARK(BM_PushFrame)->Iterations(1 << 20);
BENCHMARK(BM_ChargesOfWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredChargesOfWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecorderStartWeek)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StallNoFault)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StallLockHeld)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StallDamageFound)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StallDeleteWeek)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RecorderMemoryPerStep)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListThousand)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
