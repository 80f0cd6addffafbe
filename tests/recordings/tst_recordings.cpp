// The recording store through real files: written by the recorder's thread and read back,
// killed in the middle, damaged, full, locked, and shared by two processes.
#include "MadeFrames.h"
#include "recordings/FullCsv.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "recordings/Sqlite.h"
#include "tests/support/ChargeRecordings.h"
#include "tests/support/RecordingFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <unistd.h>

namespace {

QString ChildProgram() { return qEnvironmentVariable("RECORDING_CHILD"); }

// A folder that the child, which runs as nobody when the tests run as root, may write.
std::unique_ptr<QTemporaryDir> SharedFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(folder->path(), QFileDevice::Permissions(0x7777));
    return folder;
}

// The frame as pushed, at the time the recorder gave it.
bool SameFrame(const TRecordedFrame &Stored, TRecordedFrame Pushed)
{
    Pushed.WallMs = Stored.WallMs;
    return Stored == Pushed;
}

// The child runs as nobody when the tests run as root: what it made is its own.
void GiveToChild(const QString &Path)
{
    if (::geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(Path).constData(), 65534, 65534) == 0);
}

// Lines "pushed N WALLMS" of a writing child: the wall clock of every frame it pushed.
std::vector<std::int64_t> PushedTimes(const QByteArray &Output)
{
    std::vector<std::int64_t> times;
    for (const QByteArray &line : Output.split('\n'))
        if (line.startsWith("pushed ")) {
            const QList<QByteArray> parts = line.split(' ');
            times.push_back(parts.value(2).toLongLong());
        }
    return times;
}

// A recording whose frame i came i seconds after its start, by the recorder's clock.
void WriteRecording(const QString &Path, int Seed, int Frames, bool End)
{
    std::int64_t now = 0;
    TRecorder recorder(Path, nullptr, {20, 2000, [&now] { return now; }});
    recorder.Begin({1'700'000'000'000 + Seed,
                    std::uint16_t(Seed),
                    QStringLiteral("/dev/ttyUSB%1").arg(Seed),
                    0,
                    {QStringLiteral("AA, 2000 mAh"), QStringLiteral("say \"hi\"")}});
    for (int i = 0; i < Frames; ++i) {
        now = 1000 * i;
        recorder.Push(MadeFrame(Seed, std::uint32_t(i), 1'700'000'000'000 + Seed + 1000 * i));
        if (i == Frames / 2) {
            recorder.SetFrameMode(2);
            recorder.SetDescription(2, QStringLiteral("新电池"));
        }
    }
    if (End)
        recorder.End();
    recorder.Flush();
}

} // namespace

class TRecordingsTest : public QObject
{
    Q_OBJECT

private slots:
    void writtenAndReadBack();
    void crashLosesAtMostTheLastCommit();
    void damagedFiles_data();
    void damagedFiles();
    void diskFullIsOneFailure();
    void troubleWhileRecording_data();
    void troubleWhileRecording();
    void clockSetWhileRecording_data();
    void clockSetWhileRecording();
    void deletingGivesRoomBack_data();
    void deletingGivesRoomBack();
    void twoProcessesWriteAtOnce();
};

// Opens the store at a path whose "deeper" folder does not exist yet, so the ssReady check also
// requires Open to create the folder. The store stays open while recorders write through their own
// connections, and List then reads what they committed.
void TRecordingsTest::writtenAndReadBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deeper/recordings.sqlite"));
    TRecordingStore store;
    QCOMPARE(store.Open(path).Status, TStoreStatus::ssReady);
    // Seed 1 gives 400 frames, four to a step, so its last step is 399 / 4 = 99 and its clock
    // reaches 399 * 1000 = 399'000 ms. Seed 2 gives a 9-frame recording, which lets the two be
    // told apart by size and frame count.
    WriteRecording(path, 1, 400, true);
    WriteRecording(path, 2, 9, true);
    {
        // Recordings that received nothing leave nothing, ended or cut short.
        TRecorder empty(path, nullptr, {20, 2000});
        empty.Begin({5, 5, QStringLiteral("/dev/ttyS4"), 1, {}});
        empty.End();
        empty.Begin({6, 6, QStringLiteral("/dev/ttyS5"), 1, {}});
        empty.Flush();
    }
    // The store must have made the file with incremental auto-vacuum, the mode that
    // deletingGivesRoomBack relies on to shrink the file.
    QCOMPARE(AskDatabase(path, "PRAGMA auto_vacuum"), 2); // incremental

    std::vector<TRecordingInfo> list = store.List();
    // Two, not four: the empty ended recording and the empty one dropped at the end of the block
    // above must both leave no row.
    QCOMPARE(list.size(), std::size_t(2));
    const TRecordingInfo first = list[0];
    QCOMPARE(first.StartedMs, 1'700'000'000'001);
    QCOMPARE(first.ComNumber, std::uint16_t(1));
    QCOMPARE(first.Device, QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(first.FrameMode, std::uint8_t(2));
    QVERIFY(first.EndedCleanly);
    QVERIFY(!first.Live);
    QCOMPARE(first.FrameCount, 400);
    QCOMPARE(first.LastStep, 99u);
    QCOMPARE(first.DurationMs, 399'000);
    // One bit for each of the four channels, so 0xF means every channel charged at some point.
    QCOMPARE(first.ChargedChannels, std::uint8_t(0xF));
    // The last plausible capacity of each channel: frames 396..399 (396 has flag 3).
    for (int channel = 0; channel < 4; ++channel)
        QCOMPARE(first.FinalCapacity[std::size_t(channel)], MadeFrame(1, 396u + channel, 0).MilliAmpHours);
    QCOMPARE(first.Descriptions[0], QStringLiteral("AA, 2000 mAh"));
    QCOMPARE(first.Descriptions[2], QStringLiteral("新电池"));
    // The 400-frame recording must take more room than the 9-frame one.
    QVERIFY(first.SizeOnDisk > list[1].SizeOnDisk);
    // Both written recordings were ended, so none is left to offer for restoring.
    QVERIFY(store.Unfinished().empty());

    std::optional<TStoredRecording> loaded = store.Load(first.Id);
    QVERIFY(loaded);
    QCOMPARE(loaded->Frames.size(), std::size_t(400));
    for (std::uint32_t i = 0; i < 400; ++i)
        QVERIFY2(loaded->Frames[i] == MadeFrame(1, i, 1'700'000'000'001 + 1000 * i), qPrintable(QString::number(i)));

    // Full-precision CSV: quoted descriptions, three decimals, UTC time with milliseconds.
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    QVERIFY(WriteFullCsv(*loaded, csv));
    const QList<QByteArray> lines = csv.data().split('\n');
    // One header line, 400 frame rows, and an empty last piece after the final line break that
    // split keeps, for 402 in all.
    QCOMPARE(lines.size(), 402);
    // Rows end in "\r\n", and splitting on '\n' leaves the '\r' at the end of each line compared
    // here.
    QCOMPARE(lines[0], QByteArray("Time,#,Description,V,mA,min,mAh,°C,State,Note\r"));
    // The # column runs from 1, so frame 0 is #1. A description that contains a comma is quoted.
    QCOMPARE(lines[1], QByteArray("2023-11-14T22:13:20.001Z,1,\"AA, 2000 mAh\",1.001,0,0,1,20,idle,\r"));
    // Quotes inside a description are doubled inside the quoted field.
    QCOMPARE(lines[2], QByteArray("2023-11-14T22:13:21.001Z,2,\"say \"\"hi\"\"\",1.008,301,0,1,21,charging,\r"));
    // Frame 2 was pushed before SetDescription at frame 200, yet row #3 already shows the new
    // text. The column therefore takes the recording's final description for that number, from
    // Descriptions[# - 1].
    QCOMPARE(lines[3], QByteArray("2023-11-14T22:13:22.001Z,3,新电池,1.015,301,0,2,22,charging,\r"));

    // A recording being written is live: not offered for restoring, not deleted, not marked.
    TRecorder live(path, nullptr, {20, 2000});
    // Left unended and only flushed, so its row exists while the recorder still holds it.
    live.Begin({1, 7, QStringLiteral("/dev/ttyS6"), 1, {}});
    live.Push(MadeFrame(7, 0, 5));
    live.Flush();
    // The new recording's id comes after those of every earlier recording.
    QVERIFY(live.CurrentId() > list[1].Id);
    list = store.List();
    QCOMPARE(list.size(), std::size_t(3));
    QVERIFY(list[2].Live);
    QVERIFY(!list[2].EndedCleanly);
    QVERIFY(store.Unfinished().empty());
    // The live recording is refused: Delete reports that 0 were removed, and MarkEnded below
    // fails.
    QCOMPARE(store.Delete({list[2].Id}), 0);
    QVERIFY(!store.MarkEnded(list[2].Id));

    // Deleting leaves the other recordings whole.
    QVERIFY2(store.Delete({first.Id, 12345}) == 1, qPrintable(store.LastError()));
    QVERIFY(!store.Load(first.Id));
    QCOMPARE(store.List().size(), std::size_t(2));
    // list is still the three-item list from before the deletion, and list[1] is the seed 2
    // recording with its 9 frames.
    QCOMPARE(store.Load(list[1].Id)->Frames.size(), std::size_t(9));
    // Ending and flushing the live recorder before the integrity check leaves no write in progress
    // during the check.
    live.End();
    live.Flush();
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
}

void TRecordingsTest::crashLosesAtMostTheLastCommit()
{
    // The child may run as another user, so the database has to sit in a folder everyone may
    // write.
    auto folder = SharedFolder();
    const QString path = folder->filePath(QStringLiteral("recordings.sqlite"));
    QProcess child;
    // The third argument becomes the recording's com number, checked as 5 below.
    child.start(ChildProgram(),
                {QStringLiteral("write"), path, QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("0")});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    // About four seconds of frames, one every 10 ms, then kill -9 in the middle of the next second.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput(), PushedTimes(output).size() >= 400), 60'000);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    const std::int64_t killedAt = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(child.waitForFinished());
    // Reading after the exit catches the "pushed" lines that arrived between the last poll and the
    // kill.
    output += child.readAllStandardOutput();
    const std::vector<std::int64_t> pushed = PushedTimes(output);

    TRecordingStore store;
    QCOMPARE(store.Open(path).Status, TStoreStatus::ssReady);
    const std::vector<TRecordingInfo> unfinished = store.Unfinished();
    // A killed recording was never ended, so it must be the single one offered for restoring.
    QCOMPARE(unfinished.size(), std::size_t(1));
    QCOMPARE(unfinished[0].ComNumber, std::uint16_t(5));
    std::optional<TStoredRecording> stored = store.Load(unfinished[0].Id);
    QVERIFY(stored);
    // Nothing torn: the summary counts what is there, and what is there is a prefix of what
    // was pushed, frame for frame.
    QCOMPARE(std::size_t(stored->Info.FrameCount), stored->Frames.size());
    // The file may not hold more frames than the child reported pushing.
    QVERIFY(stored->Frames.size() <= pushed.size());
    for (std::uint32_t i = 0; i < stored->Frames.size(); ++i)
        QVERIFY2(SameFrame(stored->Frames[i], MadeFrame(5, i, 0)), qPrintable(QString::number(i)));
    // The stored summary has to match the last stored frame, which holds only if the summary and
    // the frames are committed together.
    QCOMPARE(stored->Info.LastStep, stored->Frames.back().Step);
    // Missing is at most what came in the last commit's second (and the commit's own time).
    for (std::size_t i = stored->Frames.size(); i < pushed.size(); ++i)
        QVERIFY2(killedAt - pushed[i] < 2500,
                 qPrintable(QStringLiteral("frame %1 pushed %2 ms before the kill").arg(i).arg(killedAt - pushed[i])));
    // At least half of the 400 or more pushed frames must survive, which shows that commits
    // happened during the run and not only at the end.
    QVERIFY(stored->Frames.size() >= 200);
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));

    // MarkEnded turns an unfinished recording into one that ended cleanly, so it is no longer
    // offered for restoring.
    QVERIFY(store.MarkEnded(unfinished[0].Id));
    QVERIFY(store.Unfinished().empty());
    QVERIFY(store.Info(unfinished[0].Id)->EndedCleanly);
}

void TRecordingsTest::damagedFiles_data()
{
    // The status and problem columns hold the enum values as ints, because the child prints them
    // as numbers.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("problem");
    // Who moves the file aside: the opening, the recorder's check of every page, or nobody.
    QTest::addColumn<QString>("mover");
    // These locals only keep the rows short. An empty mover means no file is moved aside.
    const int renewed = int(TStoreStatus::ssRenewed), ready = int(TStoreStatus::ssReady);
    const int unavailable = int(TStoreStatus::ssUnavailable), damaged = int(TStoreProblem::spDamaged);
    const int foreign = int(TStoreProblem::spForeign), notAFile = int(TStoreProblem::spNotAFile);
    const int otherOwner = int(TStoreProblem::spOtherOwner), readOnlyFolder = int(TStoreProblem::spReadOnlyFolder);
    QTest::newRow("truncated to half is moved aside") << "truncated" << renewed << damaged << "opening";
    QTest::newRow("garbage is moved aside") << "garbage" << renewed << damaged << "opening";
    QTest::newRow("a header and garbage is moved aside") << "header" << renewed << damaged << "opening";
    QTest::newRow("the recording table's cell pointers damaged") << "page recording" << renewed << damaged << "opening";
    QTest::newRow("the frame table's first page damaged") << "page frame" << ready << 0 << "check";
    QTest::newRow("the last frame page damaged") << "page last" << ready << 0 << "check";
    QTest::newRow("truncated beside a valid log") << "truncated with log" << ready << 0 << "check";
    QTest::newRow("a garbage log beside a truncated file")
        << "truncated garbage log" << renewed << damaged << "opening";
    QTest::newRow("another program's database is moved aside") << "foreign" << renewed << foreign << "opening";
    QTest::newRow("another program's open database keeps its log") << "foreign open" << renewed << foreign << "opening";
    QTest::newRow("a log without its database is moved aside")
        << "stray log" << renewed << int(TStoreProblem::spStrayLog) << "opening";
    QTest::newRow("an empty file becomes the store") << "empty" << ready << 0 << "";
    QTest::newRow("a newer version is read only")
        << "newer" << int(TStoreStatus::ssReadOnly) << int(TStoreProblem::spNewer) << "";
    QTest::newRow("a folder in its place") << "folder" << unavailable << notAFile << "";
    QTest::newRow("a folder in the index's place") << "index folder" << unavailable << notAFile << "";
    QTest::newRow("a read-only file") << "read-only file" << unavailable << int(TStoreProblem::spReadOnlyFile) << "";
    QTest::newRow("another user's file") << "other's file" << unavailable << otherOwner << "";
    QTest::newRow("a link to another user's file") << "link to other's file" << unavailable << otherOwner << "";
    QTest::newRow("a read-only folder") << "read-only folder" << unavailable << readOnlyFolder << "";
    QTest::newRow("a read-only folder without the file")
        << "read-only empty folder" << unavailable << readOnlyFolder << "";
}

// Each row builds one kind of trouble beside the database, records digests of the files, and lets
// a separate child open the store as the user would. It then checks what the child reported and
// what was left on disk.
void TRecordingsTest::damagedFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, problem);
    QFETCH(QString, mover);
    auto folder = SharedFolder();
    const QString path = folder->filePath(QStringLiteral("recordings.sqlite"));
    const QString wal = path + QStringLiteral("-wal");
    // For the link kinds the real file is "theirs", and the store's path later becomes a symbolic
    // link to it.
    const QString target = kind.startsWith(QLatin1String("link")) ? folder->filePath(QStringLiteral("theirs")) : path;
    // Everything is the user's: the child may write it.
    auto writable = [&] {
        // Qt's 0x6666 grants read and write to owner, user, group and others. Setting it on a
        // suffix that does not exist just fails and is ignored.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::setPermissions(target + QLatin1String(suffix), QFileDevice::Permissions(0x6666));
    };
    // Another program's connection, open while the child looks; it lets go without touching the files.
    TSqlDatabase other;
    auto holdOpen = [&] {
        // Both the open and the query must return 0 for the connection to count as held.
        return other.Open(path, false) == 0 && other.Exec("SELECT count(*) FROM sqlite_master") == 0;
    };
    // Every kind in this group starts from a real store holding one recording. The "file" test
    // covers the read-only, other's and link kinds, and "read-only folder" excludes the
    // empty-folder kind.
    if (kind.startsWith(QLatin1String("truncated")) || kind.startsWith(QLatin1String("page")) ||
        kind == QLatin1String("newer") || kind.contains(QLatin1String("file")) || kind == QLatin1String("stray log") ||
        kind == QLatin1String("read-only folder")) {
        {
            // The store is created and destroyed in its own scope before the recording is written.
            TRecordingStore store;
            QVERIFY(store.Open(target).CanRecord());
        }
        // 3000 frames give a file of many pages, so halving it cuts away real data and the first
        // and last frame pages differ.
        WriteRecording(target, 3, 3000, true);
        if (kind == QLatin1String("truncated") || kind == QLatin1String("truncated garbage log")) {
            QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
            // Only "truncated garbage log" gets here, and it also has its log replaced by garbage.
            if (kind.endsWith(QLatin1String("log")))
                QVERIFY(WriteGarbage(wal));
        } else if (kind == QLatin1String("truncated with log")) {
            // The second recording is in the log only; the pages cut off are in neither.
            QVERIFY(holdOpen());
            WriteRecording(path, 4, 300, true);
            QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
        } else if (kind.startsWith(QLatin1String("page"))) {
            // For "page recording" the page is the root page of the recording table. Otherwise it
            // is the first or the last frame page.
            const int page = kind.endsWith(QLatin1String("recording"))
                                 ? int(AskDatabase(path, "SELECT rootpage FROM sqlite_master WHERE name = 'recording'"))
                                 : FramePage(path, kind.endsWith(QLatin1String("last")));
            QVERIFY(DamagePage(path, page, kind.endsWith(QLatin1String("frame")) ? 0 : 8, 40));
        } else if (kind == QLatin1String("newer")) {
            // A user_version above the store's own makes the file look newer than this build.
            Execute(path, "PRAGMA user_version = 99");
        } else if (kind == QLatin1String("stray log")) {
            // The connection is held again so the 30-frame recording stays in the log. The log
            // must be non-empty before the database itself is removed.
            QVERIFY(holdOpen());
            WriteRecording(path, 4, 30, true);
            QVERIFY(FileDigest(wal).size() > 0 && QFile::remove(path));
        }
        QFile::remove(target + QStringLiteral(".live"));
        writable();
        // The child is given a file it owns but that is readable only, which makes its own mode
        // the obstacle.
        if (kind == QLatin1String("read-only file")) {
            GiveToChild(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        } else if (kind == QLatin1String("other's file") || kind.startsWith(QLatin1String("link"))) {
            // Qt's 0x6444 leaves write permission to the owner alone. For "other's file", target
            // equals path and the link attempt fails, which the check allows because the kind is
            // not a link kind.
            QFile::setPermissions(target, QFileDevice::Permissions(0x6444));
            QVERIFY(QFile::link(target, path) || !kind.startsWith(QLatin1String("link")));
        }
    } else if (kind == QLatin1String("garbage") || kind == QLatin1String("header")) {
        QVERIFY(WriteGarbage(path, kind == QLatin1String("header")));
        writable();
    } else if (kind.startsWith(QLatin1String("foreign"))) {
        // Another schema, made with another connection. The "foreign open" row also switches to
        // WAL and keeps the connection open, so a log exists while the child looks.
        QCOMPARE(other.Open(path, false), SQLITE_OK);
        QCOMPARE(other.Exec("CREATE TABLE addresses (name TEXT); INSERT INTO addresses VALUES ('x')"), SQLITE_OK);
        if (kind == QLatin1String("foreign open"))
            QCOMPARE(other.Exec("PRAGMA journal_mode = WAL; INSERT INTO addresses VALUES ('y')"), SQLITE_OK);
        else
            other.Close();
        writable();
    } else if (kind == QLatin1String("empty")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        writable();
    } else if (kind == QLatin1String("folder")) {
        // A folder in place of the database, or below in place of its -shm index, must leave the
        // store unavailable.
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("index folder")) {
        QVERIFY(QDir().mkdir(path + QStringLiteral("-shm")));
    }
    if (kind.startsWith(QLatin1String("read-only")) && kind.endsWith(QLatin1String("folder"))) {
        // Qt's 0x5555 grants read and execute but no write to anyone, so nothing can be created or
        // renamed in the folder.
        GiveToChild(folder->path());
        QFile::setPermissions(folder->path(), QFileDevice::Permissions(0x5555));
    }
    // Digests of the database (key "") and of its log and index, taken before the child touches
    // anything.
    std::map<QString, QByteArray> before;
    for (const char *suffix : {"", "-wal", "-shm"})
        if (QFileInfo::exists(path + suffix))
            before[suffix] = FileDigest(path + suffix);

    // The child opens the store as the user would (not as root: modes bind it).
    QProcess child;
    child.start(ChildProgram(), {QStringLiteral("open"), path});
    QVERIFY(child.waitForFinished());
    // Restoring the folder's modes lets the files below be written and lets QTemporaryDir remove
    // the folder. Closing the connection releases what it held.
    QFile::setPermissions(folder->path(), QFileDevice::Permissions(0x7777));
    other.Close();
    const QByteArray output = child.readAllStandardOutput();
    const QList<QByteArray> said = output.split('\n');
    QCOMPARE(said.value(0), QByteArray("status=") + QByteArray::number(status));
    QCOMPARE(said.value(3), QByteArray("problem=") + QByteArray::number(problem));
    // mid(6) drops the six-character label in front of the path.
    const QString opening = QString::fromUtf8(said.value(1).mid(6));
    const QString found = QString::fromUtf8(said.value(4).mid(6));
    // Exactly the mover named in the row reports a path, and the other reports an empty one.
    QVERIFY2(!opening.isEmpty() == (mover == QLatin1String("opening")), output.constData());
    QVERIFY2(!found.isEmpty() == (mover == QLatin1String("check")), output.constData());
    if (problem == int(TStoreProblem::spNotAFile))
        QVERIFY(said.value(2).endsWith(QFile::encodeName(kind == QLatin1String("folder") ? path : path + "-shm")));

    if (!mover.isEmpty()) {
        // Moved aside as it was, with its log and index, and a working store made in its place.
        const QString moved = opening + found;
        QVERIFY(moved.startsWith(path + QStringLiteral(".damaged-")));
        // (An index, or an empty log, may have been made by the looking.)
        QCOMPARE(FileDigest(moved), before[QString()]);
        if (before.contains(QStringLiteral("-wal")))
            QCOMPARE(FileDigest(moved + QStringLiteral("-wal")), before[QStringLiteral("-wal")]);
        else
            QCOMPARE(QFileInfo(moved + QStringLiteral("-wal")).size(), 0);
        TRecordingStore store;
        // A new, empty store in the old place must then take a recording and pass the integrity
        // check.
        QCOMPARE(store.Open(path).Status, TStoreStatus::ssReady);
        QVERIFY(store.List().empty());
        WriteRecording(path, 4, 5, true);
        QCOMPARE(store.List().size(), std::size_t(1));
        QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
    } else {
        for (const auto &[suffix, digest] : before)
            if (kind != QLatin1String("empty"))
                QCOMPARE(FileDigest(path + suffix), digest);
        QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("*.damaged-*")}), QStringList());
    }
    if (kind == QLatin1String("newer")) {
        TRecordingStore store;
        // A newer file opens read only: its recording is listed, Delete refuses it, and the file's
        // digest stays the same.
        QVERIFY(!store.Open(path).CanRecord());
        QCOMPARE(store.List().size(), std::size_t(1));
        QCOMPARE(store.Delete({store.List()[0].Id}), 0);
        QCOMPARE(FileDigest(path), before[QString()]);
    }
}

void TRecordingsTest::diskFullIsOneFailure()
{
    auto folder = SharedFolder();
    const QString path = folder->filePath(QStringLiteral("recordings.sqlite"));
    QProcess child;
    // 100 frames every 10 ms, some 400 kB a commit, against a file size limit of 1 MiB.
    child.start(ChildProgram(), {QStringLiteral("write"), path, QStringLiteral("6"), QStringLiteral("100"),
                                 QStringLiteral("400"), QStringLiteral("1048576")});
    // The third argument becomes the com number, checked as 6 in the output.
    QVERIFY(child.waitForFinished(120'000));
    const QByteArray output = child.readAllStandardOutput();
    QCOMPARE(child.exitCode(), 0);
    // The disk filling up must be reported once, not once per failed commit.
    QCOMPARE(output.count("\nfailure "), 1);
    QVERIFY2(output.contains("\nfailure 0 "), output.right(300).constData());
    // 40000 matches the fourth and fifth arguments, 100 and 400, multiplied.
    QVERIFY(output.contains("done 40000 failures=1"));
    // Pushing went on without waiting for the disk: no push took anything like a commit.
    const qsizetype at = output.indexOf("longest_push_us=");
    // at + 16 skips the 16 characters of "longest_push_us=". The rest must be under 100'000
    // microseconds, a tenth of a second.
    QVERIFY2(output.mid(at + 16).trimmed().toLongLong() < 100'000, output.mid(at).constData());

    // What was committed before the disk filled is intact and offered for restoring.
    TRecordingStore store;
    QCOMPARE(store.Open(path).Status, TStoreStatus::ssReady);
    const std::vector<TRecordingInfo> unfinished = store.Unfinished();
    QCOMPARE(unfinished.size(), std::size_t(1));
    std::optional<TStoredRecording> stored = store.Load(unfinished[0].Id);
    QVERIFY(stored && !stored->Frames.empty() && stored->Frames.size() < 40000);
    // Four frames per step, so n frames end at step (n - 1) / 4. For example, 4001 frames end at
    // step 1000, showing that the stored frames form a whole prefix.
    QCOMPARE(stored->Frames.back().Step, (stored->Frames.size() - 1) / 4);
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
}

void TRecordingsTest::troubleWhileRecording_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::newRow("a middle frame page damaged, found by the check at the start") << "damaged before";
    QTest::newRow("the frame table's first page damaged, found by the next write") << "damaged";
    QTest::newRow("another program's lock, held for five busy time-outs: a pause") << "locked";
}

// Said once, and the recording in progress is written whole all the same: into a new file when
// the old one is found damaged, once the other program lets go when it holds the lock.
void TRecordingsTest::troubleWhileRecording()
{
    QFETCH(QString, trouble);
    // "damaged before" damages the file before the recorder starts, "damaged" damages it between
    // two commits, and "locked" leaves the file empty and holds a lock instead.
    const bool locked = trouble == QLatin1String("locked"), beforeStart = trouble.endsWith(QLatin1String("before"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recordings.sqlite"));
    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    auto damage = [&] {
        // A TRUNCATE checkpoint moves everything from the log into the database and empties the
        // log, so no copy in the log can hide the damage. A first column of 0 means the checkpoint
        // was not blocked.
        QCOMPARE(AskDatabase(path, "PRAGMA wal_checkpoint(TRUNCATE)"), 0);
        // The "before" case picks a page halfway between the first and the last frame pages. For
        // example, pages 10 and 50 give page 30.
        const int page = beforeStart ? (FramePage(path, false) + FramePage(path, true)) / 2 : FramePage(path, false);
        QVERIFY(DamagePage(path, page, 0, 64));
    };
    if (!locked)
        WriteRecording(path, 1, 3000, true);
    if (beforeStart)
        damage();
    // Kept so the file moved aside can be shown to be the damaged file exactly as it was.
    const QByteArray damagedBefore = FileDigest(path);

    // Frame i comes 250 ms after frame i - 1. Damage is met between two commits, when asked for
    // one; a lock by the commits that follow each other meanwhile.
    std::int64_t now = 0;
    TRecorder recorder(path, nullptr, {locked ? 20 : 60'000, locked ? 200 : 2000, [&now] { return now; }});
    std::vector<TWriteFailure> failures;
    // Failures are collected so the test can check that exactly one is reported for the whole run.
    recorder.OnWriteFailure = [&failures](const TWriteFailure &Failure) { failures.push_back(Failure); };
    constexpr std::int64_t StartMs = 1'750'000'000'000;
    recorder.Begin({StartMs, 2, QStringLiteral("/dev/ttyUSB1"), 1, {}});
    // The note must reach the final file too, which the check near the end confirms.
    recorder.AddNote({0, 0, 0, StartMs, QStringLiteral("written whole again")});
    std::vector<TRecordedFrame> pushed;
    auto push = [&] {
        // Frame n is pushed at n * 250 ms on the recorder's clock and carries the same offset from
        // StartMs as its wall time.
        now = 250 * std::int64_t(pushed.size());
        pushed.push_back(MadeFrame(2, std::uint32_t(pushed.size()), StartMs + now));
        recorder.Push(pushed.back());
    };
    if (locked) {
        TSqlDatabase other;
        QCOMPARE(other.Open(path, false), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock and holds it for the second of pushes that
        // follows.
        QCOMPARE(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 1000) {
            push();
            QTest::qWait(5);
        }
        // The lock must cause exactly one report, not one for each blocked commit.
        QTRY_COMPARE(failures.size(), std::size_t(1));
        QVERIFY(!recorder.Failed()); // nothing given up
        recorder.Flush();            // returns while paused
        // Nothing could be committed while the lock was held.
        QVERIFY(store.List().empty());
        // Committing releases the lock, after which the frames held back are written.
        other.Exec("COMMIT");
    }
    for (int i = 0; i < (locked ? 20 : 400); ++i) {
        push();
        if (!locked && i == 200) {
            recorder.Flush();
            // Damage is made only after the first 201 frames have been flushed, so the next commit
            // is the one that meets it.
            if (!beforeStart)
                damage();
        }
    }
    recorder.End();
    recorder.Flush();
    QTRY_COMPARE(failures.size(), std::size_t(1));
    // In the damaged cases the recording has to appear, ended, in the new file that replaced the
    // one moved aside.
    QTRY_VERIFY_WITH_TIMEOUT(store.List().size() == 1 && store.List()[0].EndedCleanly, 10'000);
    QCOMPARE(failures[0].Kind, locked ? TWriteFailureKind::wfLocked : TWriteFailureKind::wfDamaged);
    if (!locked) {
        const QString moved = failures[0].MovedAsideTo;
        QVERIFY(moved.startsWith(path + QStringLiteral(".damaged-")));
        // Damage made before the start must reach the side file unchanged.
        if (beforeStart)
            QCOMPARE(FileDigest(moved), damagedBefore);
        QVERIFY(IntegrityCheck(moved) != QStringLiteral("ok"));
    }
    const std::optional<TStoredRecording> stored = store.Load(store.List()[0].Id);
    QVERIFY(stored);
    QCOMPARE(stored->Frames.size(), pushed.size());
    // Every frame comes through, including those committed to the damaged file before the trouble
    // and those held back during the lock.
    QVERIFY(stored->Frames == pushed);
    QCOMPARE(stored->Notes.size(), std::size_t(1));
    QCOMPARE(stored->Notes[0].Text, QStringLiteral("written whole again"));
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
    QCOMPARE(failures.size(), std::size_t(1));
}

void TRecordingsTest::clockSetWhileRecording_data()
{
    QTest::addColumn<QByteArray>("offset");
    QTest::newRow("set back an hour") << QByteArray("-1h");
    QTest::newRow("set forward an hour") << QByteArray("+1h");
}

void TRecordingsTest::clockSetWhileRecording()
{
    QFETCH(QByteArray, offset);
    const QString library = qEnvironmentVariable("FAKETIME_LIBRARY");
    // The message names the setup step when the library is absent.
    QVERIFY2(QFileInfo::exists(library), "libfaketime is needed: tools/setup.sh installs it");
    auto folder = SharedFolder();
    const QString path = folder->filePath(QStringLiteral("recordings.sqlite"));
    const QString clock = folder->filePath(QStringLiteral("clock"));
    auto setClock = [&clock](const QByteArray &Offset) {
        QFile file(clock);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(Offset + '\n') > 0);
    };
    // The clock file starts with no offset, and the child reads it on every call because caching
    // is turned off below.
    setClock("+0");
    // The wall clock as the child sees it is ours plus what the file says; its monotonic clock is real.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), library);
    environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clock);
    environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    // Only the wall clock is faked; the monotonic clock stays real, so the recorder's durations
    // can be checked against it.
    environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // Appended rather than replaced, so other sanitizer options set by the environment survive.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(ChildProgram(),
                {QStringLiteral("write"), path, QStringLiteral("9"), QStringLiteral("4"), QStringLiteral("150")});
    QByteArray output;
    // After 200 of the child's pushes, its wall clock jumps by the row's offset.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput(), PushedTimes(output).size() >= 200), 30'000);
    setClock(offset);
    QVERIFY(child.waitForFinished(60'000));
    output += child.readAllStandardOutput();
    // 600 equals the fourth and fifth arguments, 4 and 150, multiplied.
    QVERIFY2(output.contains("done 600 failures=0"), output.right(200).constData());
    const std::vector<std::int64_t> wall = PushedTimes(output);
    // An hour's jump either way gives a span of about 3'600'000 ms between the first and last wall
    // times, above the 3'000'000 threshold.
    QVERIFY2(std::abs(wall.back() - wall.front()) > 3'000'000, "the child's wall clock was not set");

    // Times and the duration follow the monotonic clock: a second and a half, in order.
    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    const std::vector<TRecordingInfo> list = store.List();
    QCOMPARE(list.size(), std::size_t(1));
    QVERIFY2(list[0].DurationMs >= 1000 && list[0].DurationMs < 60'000,
             qPrintable(QString::number(list[0].DurationMs)));
    const std::optional<TStoredRecording> stored = store.Load(list[0].Id);
    QCOMPARE(stored->Frames.size(), std::size_t(600));
    std::int64_t last = list[0].StartedMs;
    for (const TRecordedFrame &frame : stored->Frames) {
        // Stored times must never go backwards, even when the wall clock is set back.
        QVERIFY(frame.WallMs >= last);
        last = frame.WallMs;
    }
    // The duration is the last frame's time minus the start, both following the monotonic clock.
    QCOMPARE(last - list[0].StartedMs, list[0].DurationMs);
}

void TRecordingsTest::deletingGivesRoomBack_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("a file of this build, given back by the recorder's thread") << false;
    QTest::newRow("an older build's file without incremental vacuum, given back by the store") << true;
}

void TRecordingsTest::deletingGivesRoomBack()
{
    QFETCH(bool, older);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recordings.sqlite"));
    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    if (older)
        Execute(path, "PRAGMA auto_vacuum = NONE; VACUUM");
    QCOMPARE(AskDatabase(path, "PRAGMA auto_vacuum"), older ? 0 : 2);
    for (int seed = 1; seed <= 8; ++seed)
        WriteRecording(path, seed, 2000, true);
    // After the checkpoint the database file holds everything, so its size is a fair "before".
    QCOMPARE(AskDatabase(path, "PRAGMA wal_checkpoint(TRUNCATE)"), 0);
    const qint64 before = QFileInfo(path).size();
    std::vector<TRecordingInfo> list = store.List();
    QCOMPARE(list.size(), std::size_t(8));
    // A copy of the recording that is kept, to compare once the room has been given back.
    const std::optional<TStoredRecording> kept = store.Load(list.back().Id);
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        ids.push_back(list[i].Id);
    // Every recording except the last is deleted, seven in all.
    QCOMPARE(store.Delete(ids), 7);

    if (older) {
        QVERIFY2(store.GiveBackRoom(), qPrintable(store.LastError()));
    } else {
        TRecorder recorder(path, nullptr, {20, 2000});
        recorder.GiveBackRoom();
        recorder.Flush();
    }
    // Seven of eight equal recordings are gone, so the file must shrink below a third of its
    // former size.
    QVERIFY2(QFileInfo(path).size() < before / 3,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(QFileInfo(path).size()).arg(before)));
    // Giving back the room also leaves an older file with incremental vacuum from then on.
    QCOMPARE(AskDatabase(path, "PRAGMA auto_vacuum"), 2);
    list = store.List();
    QCOMPARE(list.size(), std::size_t(1));
    QVERIFY(store.Load(list[0].Id)->Frames == kept->Frames);
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
}

void TRecordingsTest::twoProcessesWriteAtOnce()
{
    auto folder = SharedFolder();
    const QString path = folder->filePath(QStringLiteral("recordings.sqlite"));
    QProcess copies[2];
    // Both children are started before either is waited for, so they write the same file at the
    // same time.
    for (int i = 0; i < 2; ++i)
        copies[i].start(ChildProgram(), {QStringLiteral("write"), path, QString::number(11 + i), QStringLiteral("4"),
                                         QStringLiteral("250")});
    std::vector<std::int64_t> pushed[2];
    for (int i = 0; i < 2; ++i) {
        QVERIFY(copies[i].waitForFinished(120'000));
        const QByteArray output = copies[i].readAllStandardOutput();
        // 1000 equals the fourth and fifth arguments, 4 and 250, multiplied.
        QVERIFY2(output.contains("done 1000 failures=0"), output.right(200).constData());
        pushed[i] = PushedTimes(output);
    }

    TRecordingStore store;
    QCOMPARE(store.Open(path).Status, TStoreStatus::ssReady);
    const std::vector<TRecordingInfo> list = store.List();
    QCOMPARE(list.size(), std::size_t(2));
    for (const TRecordingInfo &info : list) {
        QVERIFY(info.EndedCleanly);
        // Each child's com number, 11 or 12, tells which frames it pushed.
        const int copy = info.ComNumber - 11;
        QVERIFY(copy == 0 || copy == 1);
        std::optional<TStoredRecording> stored = store.Load(info.Id);
        QCOMPARE(stored->Frames.size(), std::size_t(1000));
        for (std::uint32_t i = 0; i < 1000; ++i)
            QVERIFY(SameFrame(stored->Frames[i], MadeFrame(11 + copy, i, 0)));
    }
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
}

// Runs the test slots under a QCoreApplication, without a GUI. The moc include supplies the
// Q_OBJECT code for the class defined in this file.
QTEST_GUILESS_MAIN(TRecordingsTest)
#include "tst_recordings.moc"
