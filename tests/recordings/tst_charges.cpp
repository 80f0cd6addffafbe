// Charges and notes through real files: found in the frames as the recorder writes them,
// renamed and merged, notes written live and into a stored recording, and the files of older
// builds converted once.
#include "MadeFrames.h"
#include "recordings/FullCsv.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "recordings/Sqlite.h"
#include "tests/support/ChargeRecordings.h"
#include "tests/support/RecordingFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Frames of a charge, a second of wall clock apart per Seconds, channel 0 unless moved.
constexpr std::int64_t ChargeBase = 1'760'000'000'000;

// Builds a channel 0 charging frame at Seconds past ChargeBase with step Seconds and 1000 mA.
// Minutes is whole minutes elapsed, e.g. Seconds 90 gives 1. State is 2 and flag is 3.
TRecordedFrame Charging(int Seconds, std::uint16_t MilliVolts, std::uint16_t Capacity, std::uint16_t Temperature = 25)
{
    TRecordedFrame frame{ChargeBase + 1000 * Seconds, std::uint32_t(Seconds), MilliVolts, 1000};
    frame.Minutes = std::uint16_t(Seconds / 60);
    frame.MilliAmpHours = Capacity;
    frame.Temperature = Temperature;
    frame.State = 2;
    frame.Flag = 3;
    return frame;
}

TRecordedFrame Idle(int Seconds, std::uint16_t Capacity)
{
    // An idle frame has no voltage or current, state 1 and flag 3, and carries Capacity as the
    // charge's final mAh.
    return {ChargeBase + 1000 * Seconds, std::uint32_t(Seconds), 0, 0, 0, Capacity, 0, 0, 1, 3};
}

// Takes the frame by value, so the caller's frame is left unchanged.
TRecordedFrame With(TRecordedFrame Frame, std::uint8_t Channel, std::uint8_t Flag)
{
    Frame.Channel = Channel;
    Frame.Flag = Flag;
    return Frame;
}

// Worked out by hand: 1000 mA throughout, so the energy is the sum of V x seconds.
TCharge Charge(std::uint8_t Channel, const char *Label, int From, int To, std::uint16_t Capacity, std::uint16_t Minutes,
               double VoltSeconds, std::uint16_t Peak, std::uint16_t Final, std::uint16_t Temperature,
               TChargeEnding Ending)
{
    // Id and Recording stay 0 because SameCharges ignores them. At 1 A, volt-seconds equal
    // watt-seconds, so dividing by 3600 gives Wh: 132 Vs becomes about 0.0367 Wh.
    return {0,
            0,
            Channel,
            QString::fromUtf8(Label),
            ChargeBase + 1000 * From,
            ChargeBase + 1000 * To,
            Capacity,
            Minutes,
            VoltSeconds / 3600,
            Peak,
            Final,
            Temperature,
            Ending};
}

// Ids and recordings aside, and the energy within rounding.
bool SameCharges(std::vector<TCharge> Found, std::vector<TCharge> Expected)
{
    // Both vectors are copies, so zeroing fields here leaves the caller's vectors alone.
    if (Found.size() != Expected.size())
        return false;
    for (std::size_t i = 0; i < Found.size(); ++i) {
        if (std::abs(Found[i].EnergyWh - Expected[i].EnergyWh) > 1e-9)
            return false;
        // Once the energy has matched within 1e-9, it and the ids are zeroed so that == compares
        // every other field exactly.
        Found[i].EnergyWh = Expected[i].EnergyWh = 0;
        Found[i].Id = Found[i].Recording = 0;
    }
    return Found == Expected;
}

QByteArray Described(const std::vector<TCharge> &Charges)
{
    // Builds a failure message giving seconds relative to ChargeBase and energy back in Ws, so it
    // reads like the Charge(...) arguments.
    QString text;
    for (const TCharge &c : Charges)
        text += QString::asprintf("[ch%d '%s' %d..%d s %d mAh %d min %g Ws %d/%d mV %d end %d] ", c.Channel,
                                  qPrintable(c.Label), int((c.StartedMs - ChargeBase) / 1000),
                                  int((c.EndedMs - ChargeBase) / 1000), c.Capacity, c.Minutes, c.EnergyWh * 3600,
                                  c.PeakMilliVolts, c.FinalMilliVolts, c.MaxTemperature, int(c.Ending));
    return text.toUtf8();
}

// A file as an older build made it: version 1 (frame row ids implicit) or 2, in WAL mode.
QByteArray OlderFileSql(int Version)
{
    // The ID placeholder becomes an explicit id primary key for version 2. For version 1 it is
    // dropped, leaving frames with only SQLite's implicit rowid.
    return QByteArray(R"sql(PRAGMA journal_mode = WAL;
CREATE TABLE recording (id INTEGER PRIMARY KEY AUTOINCREMENT, started_ms INTEGER NOT NULL,
  com_number INTEGER NOT NULL, device TEXT NOT NULL, frame_mode INTEGER NOT NULL DEFAULT 0,
  ended INTEGER NOT NULL DEFAULT 0, frame_count INTEGER NOT NULL DEFAULT 0, first_frame INTEGER, last_frame INTEGER,
  last_step INTEGER NOT NULL DEFAULT 0, last_ms INTEGER NOT NULL DEFAULT 0, charged INTEGER NOT NULL DEFAULT 0,
  capacity0 INTEGER NOT NULL DEFAULT 0, capacity1 INTEGER NOT NULL DEFAULT 0, capacity2 INTEGER NOT NULL DEFAULT 0,
  capacity3 INTEGER NOT NULL DEFAULT 0, description0 TEXT NOT NULL DEFAULT '', description1 TEXT NOT NULL DEFAULT '',
  description2 TEXT NOT NULL DEFAULT '', description3 TEXT NOT NULL DEFAULT '');
CREATE TABLE frame (ID recording INTEGER NOT NULL, step INTEGER NOT NULL, channel INTEGER NOT NULL,
  ms INTEGER NOT NULL, millivolts INTEGER NOT NULL, milliamps INTEGER NOT NULL, minutes INTEGER NOT NULL,
  milliamphours INTEGER NOT NULL, temperature INTEGER NOT NULL, state INTEGER NOT NULL, flags INTEGER NOT NULL);
PRAGMA user_version = VERSION;)sql")
        .replace("ID", Version >= 2 ? "id INTEGER PRIMARY KEY," : "")
        .replace("VERSION", QByteArray::number(Version));
}

// A recording of channel 0 charging a frame every 10 s, 1300 + i mV and 10 i mAh at frame i,
// up to frame Last; frames from IdleFrom on read idle.
QByteArray OlderRecordingSql(int StartSeconds, bool Ended, int Last, int IdleFrom)
{
    // Inserts frames i = 0..Last ten seconds apart with ms 10000·i, which the expected charges
    // show to be an offset from started_ms. Then it fills the newest recording's first_frame,
    // last_frame and frame_count from the frames just inserted.
    return QByteArray(R"sql(
INSERT INTO recording (started_ms, com_number, device, ended, description0) VALUES (START, 1, 'ttyS0', ENDED, ' AA ');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < LAST) INSERT INTO frame (recording, step,
  channel, ms, millivolts, milliamps, minutes, milliamphours, temperature, state, flags)
  SELECT (SELECT max(id) FROM recording), i, 0, 10000 * i, iif(i >= IDLE, 0, 1300 + i), iif(i >= IDLE, 0, 1000),
    iif(i >= IDLE, 0, i / 6), 10 * i, 25, iif(i >= IDLE, 1, 2), 3 FROM n;
UPDATE recording SET first_frame = (SELECT min(rowid) FROM frame WHERE recording = recording.id),
  last_frame = (SELECT max(rowid) FROM frame WHERE recording = recording.id),
  frame_count = (SELECT count(*) FROM frame WHERE recording = recording.id) WHERE id = (SELECT max(id) FROM recording);
)sql")
        .replace("START", QByteArray::number(ChargeBase + 1000 * StartSeconds))
        .replace("ENDED", Ended ? "1" : "0")
        .replace("LAST", QByteArray::number(Last))
        .replace("IDLE", QByteArray::number(IdleFrom));
}

} // namespace

// Lets the frame and charge vectors serve as QFETCH column types.
Q_DECLARE_METATYPE(std::vector<TRecordedFrame>)
Q_DECLARE_METATYPE(std::vector<TCharge>)

class TChargesTest : public QObject
{
    Q_OBJECT

private slots:
    void chargesOfFrames_data();
    void chargesOfFrames();
    void notesAndDelete();
    void relabel_data();
    void relabel();
    void olderFilesConverted_data();
    void olderFilesConverted();
};

void TChargesTest::chargesOfFrames_data()
{
    QTest::addColumn<std::vector<TRecordedFrame>>("frames");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("labelAfter"); // the description is set after this frame; -1 at the start
    QTest::addColumn<int>("ending");     // the recording's; -1 while it goes on
    QTest::addColumn<std::vector<TCharge>>("charges");
    // Four frames 30 s apart, with the peak of 1480 mV at 60 s and the hottest, 30, at 60 s too.
    const std::vector<TRecordedFrame> full = {Charging(0, 1300, 0), Charging(30, 1450, 200, 27),
                                              Charging(60, 1480, 400, 30), Charging(90, 1470, 600, 29)};
    std::vector<TRecordedFrame> idled = full;
    idled.push_back(Idle(100, 610));
    // Each frame's voltage counts over the 30 s before it, so the first frame adds nothing:
    // 30·(1.45+1.48+1.47) = 132 Vs.
    const double fullVs = 30 * (1.45 + 1.48 + 1.47);
    const int closed = int(ceClosed);
    // The charge ends at the idle frame (100 s) and takes that frame's 610 mAh. Minutes 1 come
    // from the frame at 90 s.
    QTest::newRow("goes idle: peak, final, drop, hottest, idle capacity")
        << idled << "AA" << -1 << closed
        << std::vector{Charge(0, "AA", 0, 100, 610, 1, fullVs, 1480, 1470, 30, ceIdle)};
    QTest::newRow("cut by the port's close at the last frame")
        << full << "AA" << -1 << closed
        << std::vector{Charge(0, "AA", 0, 90, 600, 1, fullVs, 1480, 1470, 30, ceClosed)};
    QTest::newRow("the adapter lost for good")
        << full << "" << -1 << int(ceAdapterLost)
        << std::vector{Charge(0, "", 0, 90, 600, 1, fullVs, 1480, 1470, 30, ceAdapterLost)};
    QTest::newRow("still running while recorded")
        << full << "AA" << -1 << -1 << std::vector{Charge(0, "AA", 0, 90, 600, 1, fullVs, 1480, 1470, 30, ceRunning)};
    // The frame at 200 s flags the gap, so the 170 s before it add no energy, only 30·1.4 +
    // 30·1.46 are counted. The idle frame's 0 mAh does not replace the last charging 400.
    QTest::newRow("unplugged and back still charging: one charge, nothing for the gap, idle capacity 0")
        << std::vector{Charging(0, 1300, 0), Charging(30, 1400, 100), With(Charging(200, 1450, 300), 0, 3 | 4),
                       Charging(230, 1460, 400), Idle(240, 0)}
        << "B1" << -1 << closed
        << std::vector{Charge(0, "B1", 0, 240, 400, 3, 30 * 1.4 + 30 * 1.46, 1460, 1460, 25, ceIdle)};
    // Idle arrives at 59 s, under a minute after the start, so no charge is kept.
    QTest::newRow("shorter than a minute: none")
        << std::vector{Charging(0, 1300, 0), Charging(30, 1400, 100), Idle(59, 120)} << "AA" << -1 << closed
        << std::vector<TCharge>{};
    // Channel 0 charges 0–80 s (70 s at 1.4 V), then again 100–210 s. Channel 2 charges from 5 s
    // (80 s at 1.25 V) and is still going when the close comes at the last frame's time, 210 s.
    // The label is set only for channel 0.
    QTest::newRow("two charges, and two channels at once")
        << std::vector{Charging(0, 1300, 0),
                       With(Charging(5, 1200, 0), 2, 3),
                       Charging(70, 1400, 300),
                       Idle(80, 300),
                       With(Charging(85, 1250, 90), 2, 3),
                       Charging(100, 1350, 0),
                       Charging(200, 1420, 500, 40),
                       Idle(210, 505)}
        << "C" << -1 << closed
        << std::vector{Charge(0, "C", 0, 80, 300, 1, 70 * 1.4, 1400, 1400, 25, ceIdle),
                       Charge(2, "", 5, 210, 90, 1, 80 * 1.25, 1250, 1250, 25, ceClosed),
                       Charge(0, "C", 100, 210, 505, 3, 100 * 1.42, 1420, 1420, 40, ceIdle)};
    // The flag 2 frames add no values, yet their time counts: 40 s at 1.4 V. The flag 0 frame
    // after idle starts no charge. Minutes stay 0 because the last charging frame is at 40 s.
    QTest::newRow("implausible frames in between count for nothing but the time seen")
        << std::vector{Charging(0, 1300, 0),    With(Idle(20, 0), 0, 2), With(Charging(25, 9999, 9999, 99), 0, 2),
                       Charging(40, 1400, 200), Idle(70, 210),           With(Charging(75, 1500, 0), 0, 0)}
        << "AA" << -1 << closed << std::vector{Charge(0, "AA", 0, 70, 210, 0, 40 * 1.4, 1400, 1400, 25, ceIdle)};
    // The label set after frame 2 still reaches the charge, with its surrounding spaces trimmed.
    QTest::newRow("the label at the end, trimmed")
        << idled << "  新电池 3 " << 2 << closed
        << std::vector{Charge(0, "新电池 3", 0, 100, 610, 1, fullVs, 1480, 1470, 30, ceIdle)};
}

// Each sequence through the tracker, the whole recording's ChargesOf, and the recorder into a
// real database read back by the store.
void TChargesTest::chargesOfFrames()
{
    QFETCH(std::vector<TRecordedFrame>, frames);
    QFETCH(QString, label);
    QFETCH(int, labelAfter);
    QFETCH(int, ending);
    QFETCH(std::vector<TCharge>, charges);

    // A follower that forgets every ended charge at once, as the end-of-charge notice does,
    // hears of each as it ends.
    TChargeTracker tracker, follower;
    std::vector<TCharge> finished;
    follower.OnFinished = [&finished](const TCharge &Charge) { finished.push_back(Charge); };
    for (TChargeTracker *t : {&tracker, &follower})
        t->SetLabel(0, labelAfter < 0 ? label : QString());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (TChargeTracker *t : {&tracker, &follower}) {
            t->Push(frames[i]);
            if (int(i) == labelAfter)
                t->SetLabel(0, label);
        }
        follower.ForgetEnded();
    }
    if (ending >= 0)
        for (TChargeTracker *t : {&tracker, &follower})
            t->End(TChargeEnding(ending), frames.back().WallMs);
    QVERIFY2(SameCharges(tracker.Charges(), charges), Described(tracker.Charges()).constData());
    std::vector<TCharge> ended = charges;
    // Charges still running are never reported as finished, so they are removed from the expected
    // list.
    std::erase_if(ended, [](const TCharge &Charge) { return Charge.Ending == ceRunning; });
    // Reports come in the order charges end. In the two-channel row that is 0 s, 100 s, then 5 s
    // (ended by End), so they are sorted by start.
    std::stable_sort(finished.begin(), finished.end(),
                     [](const TCharge &A, const TCharge &B) { return A.StartedMs < B.StartedMs; });
    QVERIFY2(SameCharges(finished, ended), Described(finished).constData());

    // The whole-recording ChargesOf is checked only for rows ending closed or still running.
    // EndedCleanly and Live are set to match.
    if (ending == int(ceClosed) || ending == -1) {
        TStoredRecording recording;
        recording.Info.EndedCleanly = ending == int(ceClosed);
        recording.Info.Live = ending == -1;
        recording.Info.Descriptions[0] = label;
        recording.Frames = frames;
        QVERIFY2(SameCharges(ChargesOf(recording), charges), Described(ChargesOf(recording)).constData());
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recordings.sqlite"));
    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    TChargeRecorder recorder(path);
    // Passes the initial label the same way the trackers got theirs.
    recorder.Begin(ChargeBase, {labelAfter < 0 ? label : QString()});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        recorder.Push(frames[i]);
        if (int(i) == labelAfter)
            recorder.Recorder().SetDescription(0, label);
    }
    if (ending >= 0)
        recorder.End(TChargeEnding(ending));
    // Flushes so that the store reads what the recorder has written.
    recorder.Recorder().Flush();
    const std::vector<TCharge> stored = store.Charges();
    QVERIFY2(SameCharges(stored, charges), Described(stored).constData());
    // There is a single recording, so every charge must carry its id.
    for (const TCharge &charge : stored)
        QCOMPARE(charge.Recording, store.List().at(0).Id);
}

// Notes live and added later, read back, in the CSV's last column, and gone with their recording.
void TChargesTest::notesAndDelete()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recordings.sqlite"));
    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    TChargeRecorder recorder(path);
    recorder.Begin(ChargeBase);
    // Two channels a step, step 3 missing.
    for (const int step : {0, 1, 2, 4, 5})
        for (std::uint8_t channel = 0; channel < 2; ++channel)
            recorder.Push(With(Idle(step, 7), channel, 3));
    // Fields are id, recording, step, wall ms and text. Two notes share step 1, one names the
    // missing step 3, and one names step 99, past every frame.
    recorder.Recorder().AddNote({0, 0, 1, ChargeBase + 1000, QStringLiteral("开始")});
    recorder.Recorder().AddNote({0, 0, 3, ChargeBase + 3000, QStringLiteral("between, after")});
    recorder.Recorder().AddNote({0, 0, 1, ChargeBase + 1000, QStringLiteral("same step")});
    recorder.Recorder().AddNote({0, 0, 99, ChargeBase + 99'000, QStringLiteral("past the end")});
    recorder.RecordCharge(3, QStringLiteral("AA"), ChargeBase + 10'000, 120'000, 1900, 1500, 1490);
    recorder.End();
    const std::int64_t id = store.List().at(0).Id;
    TNote stored{0, id, 4, ChargeBase + 4000, QStringLiteral("later, from the store")};
    stored.Id = store.AddNote(stored);
    QVERIFY2(stored.Id > 0, qPrintable(store.LastError()));
    // Adding a note to a recording that does not exist returns 0.
    QCOMPARE(store.AddNote({0, id + 1, 1, 0, QStringLiteral("no such recording")}), 0);

    const std::optional<TStoredRecording> loaded = store.Load(id);
    QVERIFY(loaded);
    QCOMPARE(loaded->Notes, store.Notes(id));
    QCOMPARE(loaded->Notes.size(), std::size_t(5));
    QCOMPARE(loaded->Notes[3], stored);
    QStringList texts;
    for (const TNote &note : loaded->Notes) {
        QCOMPARE(note.Recording, id);
        texts << note.Text;
    }
    // Notes come back ordered by step, and by insertion within a step.
    QCOMPARE(texts, QStringList({"开始", "same step", "between, after", "later, from the store", "past the end"}));

    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    QVERIFY(WriteFullCsv(*loaded, csv));
    // The tenth field (no description here holds a comma).
    QList<QByteArray> notes;
    // The text after the ninth comma is the tenth field. chopped(1) drops the "\r" of the CRLF
    // line end. The empty piece after the last "\n" is skipped.
    for (const QByteArray &line : csv.data().split('\n')) {
        qsizetype at = -1;
        for (int i = 0; i < 9 && !line.isEmpty(); ++i)
            at = line.indexOf(',', at + 1);
        if (!line.isEmpty())
            notes << line.mid(at + 1).chopped(1);
    }
    QCOMPARE(notes.size(), 1 + 10 + 26); // header, ten idle lines, a charge's 26
    QCOMPARE(notes.mid(1, 8), QList<QByteArray>({"", "", "开始 / same step", "", "", "",
                                                 "\"between, after / later, from the store\"", ""}));
    // A note past the last step lands on the file's last line, which reads idle.
    QVERIFY(csv.data().endsWith(",idle,past the end\r\n"));

    // A charge with its own channel's frames, from its start to the idle frame.
    QCOMPARE(store.RecordingCharges(id).size(), std::size_t(1));
    const TCharge recorded = store.RecordingCharges(id)[0];
    QVERIFY(recorded.Capacity == 1900 && recorded.PeakMilliVolts == 1500 && recorded.FinalMilliVolts == 1490 &&
            recorded.DurationMs() == 120'000 && recorded.Ending == ceIdle && recorded.Label == QLatin1String("AA"));
    // The charge's frames are its own channel's only, from its start up to the idle frame that
    // ends it and carries its capacity.
    const std::optional<TChargeFrames> charge = store.LoadCharge(recorded.Id);
    QVERIFY(charge);
    QCOMPARE(charge->Frames.size(), std::size_t(26));
    QVERIFY(std::all_of(charge->Frames.begin(), charge->Frames.end(),
                        [](const TRecordedFrame &Frame) { return Frame.Channel == 3; }));
    QCOMPARE(charge->Frames.back().WallMs, charge->Charge.EndedMs);
    QCOMPARE(charge->Frames.back().MilliAmpHours, charge->Charge.Capacity);
    QCOMPARE(store.Delete({id}), 1);
    QVERIFY(store.Charges().empty());
    QVERIFY(store.Notes(id).empty());
    // Deleting the recording removes its charges and notes from the file too.
    QCOMPARE(AskDatabase(path, "SELECT count(*) FROM note") + AskDatabase(path, "SELECT count(*) FROM charge"), 0);
}

void TChargesTest::relabel_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QStringList>("labels");
    // Renaming matches trimmed and case-insensitively: " aa1" takes "AA1" and " aa1 " (stored as
    // "aa1"), so 2 change. The empty label is never touched.
    QTest::newRow("a rename takes every spelling")
        << " aa1"
        << "Eneloop 1" << 2 << QStringList{"Eneloop 1", "Eneloop 1", "AB", ""};
    QTest::newRow("a merge of a typo into a label in use") << "ab "
                                                           << "aa1" << 1 << QStringList{"AA1", "aa1", "aa1", ""};
    QTest::newRow("the new label trimmed") << "AB"
                                           << "  C  " << 1 << QStringList{"AA1", "aa1", "C", ""};
    QTest::newRow("a label nobody has") << "zz"
                                        << "AA1" << 0 << QStringList{"AA1", "aa1", "AB", ""};
}

void TChargesTest::relabel()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, changed);
    QFETCH(QStringList, labels);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recordings.sqlite"));
    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    {
        // The recorder lives only in this block, so it is gone before the store relabels. Charge i
        // gets given[i] on channel i.
        TChargeRecorder recorder(path);
        const QStringList given{"AA1", " aa1 ", "AB", ""};
        for (int i = 0; i < 4; ++i)
            recorder.RecordCharge(i, given[i], ChargeBase + 200'000 * i, 90'000, 1000, 1450, 1440);
    }
    QCOMPARE(store.Relabel(from, to), changed);
    QStringList found;
    for (const TCharge &charge : store.Charges())
        found << charge.Label;
    QCOMPARE(found, labels);
    // The recording's own descriptions stay as they were.
    QCOMPARE(store.List().at(0).Descriptions[1], QStringLiteral(" aa1 "));
}

void TChargesTest::olderFilesConverted_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("trouble");
    QTest::newRow("version 1, frame row ids implicit") << 1 << "";
    QTest::newRow("version 2") << 2 << "";
    QTest::newRow("a damaged version 1 file is moved aside as it was") << 1 << "damaged";
    QTest::newRow("one that cannot be converted is left as it was") << 2 << "in the way";
}

void TChargesTest::olderFilesConverted()
{
    QFETCH(int, version);
    QFETCH(QString, trouble);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recordings.sqlite"));
    // Three charges, and a long recording without one to delete.
    Execute(path, OlderFileSql(version) + OlderRecordingSql(0, true, 31, 31) + OlderRecordingSql(1000, false, 20, 21) +
                      OlderRecordingSql(2000, true, 20, 21) + OlderRecordingSql(3000, true, 3000, 0));
    // "damaged" corrupts a frame page. "in the way" creates a note table ahead of the conversion.
    if (trouble == QLatin1String("damaged"))
        QVERIFY(DamagePage(path, FramePage(path, false), 0, 64));
    else if (trouble == QLatin1String("in the way"))
        Execute(path, "CREATE TABLE note (x)");
    const QByteArray before = FileDigest(path);

    TRecordingStore store;
    QVERIFY(store.Open(path).CanRecord());
    // The store has opened the file, but it stays unconverted until the recorder's thread runs.
    QVERIFY(store.Charges().empty()); // before the recorder converts
    std::vector<TWriteFailure> failures;
    // Starting at -1 of 0 makes the later "done equals total" check wait for a real report.
    std::pair<int, int> progress{-1, 0};
    auto recorder = std::make_unique<TChargeRecorder>(path);
    recorder->Recorder().OnWriteFailure = [&failures](const TWriteFailure &Failure) { failures.push_back(Failure); };
    recorder->Recorder().OnConvertProgress = [&progress](int Done, int Total) { progress = {Done, Total}; };
    recorder->Recorder().Flush();
    if (!trouble.isEmpty()) {
        QTRY_COMPARE(failures.size(), std::size_t(1));
        const bool damaged = trouble == QLatin1String("damaged");
        QCOMPARE(failures[0].Kind, damaged ? TWriteFailureKind::wfDamaged : TWriteFailureKind::wfNotConverted);
        // The damaged file is moved aside unchanged. The unconvertible one stays in place
        // unchanged.
        QCOMPARE(FileDigest(damaged ? failures[0].MovedAsideTo : path), before);
        if (damaged)
            return;
        QTRY_VERIFY(progress.first == progress.second); // told before the recordings were counted
        // Recordings stay in memory, without a second message.
        recorder->RecordCharge(1, QStringLiteral("B"), ChargeBase, 90'000, 900, 1400, 1390);
        recorder->Recorder().Flush();
        QVERIFY(recorder->Recorder().Failed());
        QCoreApplication::processEvents();
        QCOMPARE(failures.size(), std::size_t(1));
        recorder.reset();
        // Destroying the recorder still leaves the file byte for byte as it was, at version 2.
        QCOMPARE(FileDigest(path), before);
        QCOMPARE(AskDatabase(path, "PRAGMA user_version"), 2);
        return;
    }
    QTRY_COMPARE(progress, std::make_pair(4, 4));
    QVERIFY(failures.empty());
    QCOMPARE(AskDatabase(path, "PRAGMA user_version"), 3);
    // Conversion keeps each file's frame layout: version 1 still has no id column (0) and version
    // 2 keeps it (1).
    QCOMPARE(AskDatabase(path, "SELECT count(*) FROM pragma_table_info('frame') WHERE name = 'id'"), version - 1);
    // Frames 1–20 at 1.3 V plus i mV for 10 s each: 10·(26 + 0.21). Capacity 200 and minutes 3
    // come from frame 20.
    const double volts = 10 * (26 + 0.21);
    // The first charge counts frames 1–30 (10·(39+0.465) Vs) and ends idle at 310 s with 310 mAh.
    // The unended recording gives ceProgramEnded and the ended one ceClosed.
    const std::vector<TCharge> expected{Charge(0, "AA", 0, 310, 310, 5, 10 * (39 + 0.465), 1330, 1330, 25, ceIdle),
                                        Charge(0, "AA", 1000, 1200, 200, 3, volts, 1320, 1320, 25, ceProgramEnded),
                                        Charge(0, "AA", 2000, 2200, 200, 3, volts, 1320, 1320, 25, ceClosed)};
    QVERIFY2(SameCharges(store.Charges(), expected), Described(store.Charges()).constData());

    // Room given back keeps a version 1 file's frames where their recordings find them.
    const std::vector<TRecordingInfo> list = store.List();
    QCOMPARE(store.Delete({list[3].Id}), 1);
    QVERIFY(store.GiveBackRoom());
    // After giving back room, even a version 1 file's frame table has the id column.
    QCOMPARE(AskDatabase(path, "SELECT count(*) FROM pragma_table_info('frame') WHERE name = 'id'"), 1);
    // The remaining recordings still load their frames: 21 frames, the last at 1320 mV.
    QCOMPARE(store.Load(list[1].Id)->Frames.size(), std::size_t(21));
    QCOMPARE(store.Load(list[2].Id)->Frames.back().MilliVolts, 1320);
    recorder->RecordCharge(1, QStringLiteral("B"), ChargeBase + 3'000'000, 90'000, 900, 1400, 1390);
    recorder->End();
    QCOMPARE(store.Charges().size(), std::size_t(4));
    // New charges still record after the conversion and compaction, and the file passes SQLite's
    // integrity check.
    QCOMPARE(IntegrityCheck(path), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TChargesTest)
#include "tst_charges.moc"
