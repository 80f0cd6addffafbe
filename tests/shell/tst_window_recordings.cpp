// The window's recordings on disk: what it receives is stored and shown again as it was, a
// killed program's recording is offered and restored at the next start, a store that cannot
// keep recordings is said once and reception goes on in memory, two copies of the program
// keep their own recordings in the one file and offer different ones, and a disk that stalls
// or a file size limit never stops the window or its reception.
#include "MainFixture.h"
#include "recordings/FullCsv.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "recordings/Sqlite.h"
#include "shell/AppModule.h"
#include "shell/EndSignals.h"
#include "shell/NoticeBar.h"
#include "shell/RecordingsDialog.h"
#include "shell/StoredExport.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ProgramOnSim.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/SaveDialogDriver.h"
#include "tests/support/StalledDisk.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <csignal>
#include <sys/resource.h>

namespace {

QString StoreFolder() { return QFileInfo(TfrmMain::RecordingsPath()).path(); }

QByteArrayList Lines(const TExportLines &Lines)
{
    QByteArrayList lines;
    for (std::size_t i = 0; i < Lines.Count(); ++i)
        lines << Lines.Line(i);
    return lines;
}

QByteArrayList ExportLinesOf(const TStoredRecording &Recording)
{
    TExportLines lines;
    FillExportLines(Recording, lines);
    return Lines(lines);
}

// The lines of an exported file, each ended by CR LF; empty when one is not.
QByteArrayList CsvLines(const QString &Path)
{
    QFile file(Path);
    QByteArrayList lines = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QByteArrayList();
    if (lines.isEmpty() || !lines.takeLast().isEmpty())
        return {};
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            return {};
        line.chop(1);
    }
    return lines;
}

std::vector<TRecordingInfo> ListedRecordings()
{
    TRecordingStore store;
    store.Open(TfrmMain::RecordingsPath());
    std::vector<TRecordingInfo> listed = store.List();
    return listed;
}

std::optional<TStoredRecording> Stored(std::int64_t Id)
{
    TRecordingStore store;
    store.Open(TfrmMain::RecordingsPath());
    return store.Load(Id);
}

// The points of every series, as "x:y" texts, axis by axis and channel by channel.
QStringList PointsOf(TMainFixture &F)
{
    QStringList points;
    for (std::size_t axis = 0; axis < F.Form->Chart->SeriesGroups.size(); ++axis)
        for (int channel = 0; channel < ChannelCount; ++channel) {
            TChartSeries &series = F.Series(int(axis), channel);
            if (!series.Graph()) {
                points << QStringLiteral("%1/%2 bar %3").arg(axis).arg(channel).arg(series.BarValue());
                continue;
            }
            for (auto point = series.Graph()->data()->constBegin(); point != series.Graph()->data()->constEnd();
                 ++point)
                points << QStringLiteral("%1/%2:%3:%4").arg(axis).arg(channel).arg(point->key).arg(point->value);
        }
    return points;
}

// A recording as a copy of the program that was killed leaves it: committed, never ended,
// held by nobody; with no frames, killed before its first (the recorder keeps no such row). Its id.
std::int64_t LeaveUnfinished(std::uint16_t Com, int Frames, std::int64_t StartedMs)
{
    const QString path = TfrmMain::RecordingsPath();
    TRecordingStore().Open(path);
    std::int64_t id = 0;
    if (Frames > 0) {
        TRecorder recorder(path);
        recorder.Begin({StartedMs, Com, QString(), 1, {}});
        for (int i = 0; i < Frames; ++i)
            recorder.Push({StartedMs + i * 250, std::uint32_t(i / 4), 1200, 0, 0, 0, 0, std::uint8_t(i % 4), 1, 1});
        recorder.Flush();
        id = recorder.CurrentId();
    }
    const QString insert = QStringLiteral("INSERT INTO recording (started_ms, com_number, device) VALUES (%1, %2, '')");
    const QByteArray change = id != 0 ? "UPDATE recording SET ended = 0 WHERE id = " + QByteArray::number(id)
                                      : insert.arg(StartedMs).arg(Com).toUtf8();
    TSqlDatabase db;
    if (db.Open(path, false) != 0 || db.Exec(change) != 0)
        return 0;
    return id != 0 ? id : db.QueryInt("SELECT max(id) FROM recording", 0);
}

bool EndedCleanly(std::int64_t Id)
{
    const std::optional<TStoredRecording> stored = Stored(Id);
    return stored && stored->Info.EndedCleanly;
}

// Bytes the process has read so far, from any file, the serial line among them.
qint64 BytesRead(qint64 Pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(Pid));
    const QByteArray text = io.open(QIODevice::ReadOnly) ? io.readAll() : QByteArray();
    const qsizetype at = text.indexOf("rchar: ");
    return at < 0 ? -1 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
}

} // namespace

class TestWindowRecordings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
        // Before any connection opens: every connection of this process goes through it.
        StalledDisk::Install();
    }

    void init()
    {
        QFile::setPermissions(StoreFolder(), QFileDevice::Permissions(0x7755));
        QDir(StoreFolder()).removeRecursively();
    }

    // A port's recording is stored as received; from the 记录 list it is exported in full and
    // shown again with the chart, the rows, the descriptions and the export lines as they stood,
    // the port closed and nothing recorded anew.
    void StoredRecordingIsExportedAndShownAgain()
    {
        QByteArrayList liveLines;
        QStringList livePoints;
        {
            TMainFixture f;
            f.Form->show();
            f.OpenIn(fmSingle);
            f.Session().Rows[1].Description = QStringLiteral("AA 2700, 新");
            f.Form->vstChannelInfo->OnDescriptionChanged();
            for (int step = 0; step < 30; ++step)
                f.FeedStep(std::uint16_t(1234 + 7 * step), std::uint16_t(800 + step), std::uint16_t(step),
                           std::uint16_t(10 * step));
            // A channel that stops charging: its line ends, its capacity bar stays.
            for (int step = 0; step < 3; ++step)
                for (int channel = 0; channel < ChannelCount; ++channel)
                    f.Feed(channel == 2 ? MakeFrame(channel, 0, 0, 0, 0) : MakeFrame(channel, 1500, 520, 30, 300));
            // Two notes at one step while receiving go with the recording.
            QVERIFY(f.Session().AddNote(5, QStringLiteral("热了")));
            QVERIFY(f.Session().AddNote(5, QStringLiteral("再看, 再说")));
            liveLines = Lines(f.Session().ExportLines);
            livePoints = PointsOf(f);
            QVERIFY(liveLines.size() > 120);
            f.Link().Close();
        }
        const std::vector<TRecordingInfo> listed = ListedRecordings();
        QCOMPARE(listed.size(), std::size_t(1));
        QVERIFY(listed[0].EndedCleanly);
        QCOMPARE(listed[0].ComNumber, std::uint16_t(1));
        QCOMPARE(listed[0].Descriptions[1], QStringLiteral("AA 2700, 新"));

        TMainFixture g;
        g.Form->show();
        TBoxAnswerer answerer(QMessageBox::Ok);
        g.Form->StartRecordings();
        g.WaitForStore();
        const QString full = QDir(StoreFolder()).filePath(QStringLiteral("full.csv"));
        bool exported = false;
        WhenModalUp<TfrmRecordings>([&](TfrmRecordings *Dialog) {
            QTRY_COMPARE(Dialog->lvRecordings->topLevelItemCount(), 1);
            Dialog->lvRecordings->topLevelItem(0)->setSelected(true);
            {
                TDialogDriver driver(full);
                Dialog->btnExportFull->click();
                QTRY_COMPARE(driver.Count, 1);
                exported = true;
            }
            QTRY_VERIFY(!Dialog->Loading());
            Dialog->btnOpen->click();
            QTRY_VERIFY(!Dialog->isVisible());
        });
        g.Form->actFileRecordings->trigger();
        QVERIFY(exported);
        const QByteArrayList fullLines = CsvLines(full);
        QCOMPARE(fullLines.size(), 1 + 33 * 4);
        QCOMPARE(fullLines[0], FullCsvHeader);
        QVERIFY2(fullLines[1].contains(",1.234,800,0,0,"), fullLines[1].constData());
        // The notes in the Note column of their step's first line, and nowhere else.
        QCOMPARE(std::count_if(fullLines.cbegin(), fullLines.cend(),
                               [](const QByteArray &Line) { return Line.contains("热了"); }),
                 1);
        QVERIFY(fullLines[1 + 4 * 4].endsWith(",\"热了 / 再看, 再说\""));
        QVERIFY(fullLines[2].endsWith(','));
        QCOMPARE(Lines(g.Session().ExportLines), liveLines);
        QCOMPARE(PointsOf(g), livePoints);
        QCOMPARE(g.Session().Rows[1].Description, QStringLiteral("AA 2700, 新"));
        QVERIFY(!g.Port->Open());
        QVERIFY(g.Form->windowTitle().contains(QStringLiteral("记录")));
        for (int channel = 0; channel < ChannelCount; ++channel)
            QCOMPARE(g.Link().Channels().Items(channel).State, csIdle);
        // Its notes came with it; one added now is stored with it and comes back with it.
        QCOMPARE(g.Session().Notes().size(), std::size_t(2));
        QCOMPARE(g.Session().StoredRecording(), listed[0].Id);
        QVERIFY(g.Form->actAddNote->isEnabled());
        QVERIFY(g.Session().AddNote(20, QStringLiteral("看过")));
        g.WaitForStore();
        const std::optional<TStoredRecording> reopened = Stored(listed[0].Id);
        QVERIFY(reopened);
        QStringList stored;
        for (const TNote &note : reopened->Notes)
            stored << QStringLiteral("%1:%2").arg(note.Step).arg(note.Text);
        QCOMPARE(stored, QStringList({"5:热了", "5:再看, 再说", "20:看过"}));
        // One the store cannot take, the recording deleted meanwhile, is said.
        {
            TRecordingStore other;
            other.Open(TfrmMain::RecordingsPath());
            QCOMPARE(other.Delete({listed[0].Id}), 1);
        }
        QVERIFY(g.Session().AddNote(21, QStringLiteral("丢了")));
        QTRY_COMPARE(answerer.Count(), 1);
        QCOMPARE(answerer.Texts[0], QStringLiteral("备注无法保存到记录中。\nthe recording is no longer stored"));
        // Showing it again recorded nothing; a port opened now starts a recording of its own.
        QCOMPARE(ListedRecordings().size(), std::size_t(0));
        g.OpenIn(fmSingle);
        g.FeedStep(1300, 400);
        QCOMPARE(g.Session().ExportLines.Count(), std::size_t(1 + 4));
        g.Form->Recorder->Flush();
        QCOMPARE(ListedRecordings().size(), std::size_t(1));
        QCOMPARE(answerer.Count(), 1); // ended cleanly: nothing to restore, and nothing replaced
    }

    // The real program killed during reception: at the next start the recording is offered and
    // restored as far as it was committed, and its export holds those lines and nothing else.
    void KilledProgramIsRestoredAtTheNextStart()
    {
        constexpr int SimCom = 207;
        TProgramOnSim run(SimCom, 5);
        QVERIFY(run.Started());
        QProcess &program = run.Program;
        auto committed = [] {
            const std::vector<TRecordingInfo> listed = ListedRecordings();
            return listed.empty() ? std::int64_t(0) : listed.back().FrameCount;
        };
        QTRY_VERIFY_WITH_TIMEOUT(committed() >= 40, 30000);
        const TRecordingInfo info = ListedRecordings().back();
        const std::optional<TStoredRecording> before = Stored(info.Id);
        QVERIFY(before && before->Frames.size() >= 40);
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);

        const std::optional<TStoredRecording> after = Stored(info.Id);
        QVERIFY(after && after->Frames.size() >= before->Frames.size());
        QVERIFY(std::equal(before->Frames.begin(), before->Frames.end(), after->Frames.begin()));
        QVERIFY(!after->Info.EndedCleanly);

        TMainFixture f;
        f.Form->show();
        TBoxAnswerer answerer(QMessageBox::Ok);
        f.Form->StartRecordings();
        QTRY_VERIFY(f.Form->windowTitle().contains(QStringLiteral("记录")));
        QCOMPARE(answerer.Count(), 1);
        QVERIFY2(answerer.Texts[0].startsWith(QStringLiteral("上次的记录没有正常结束。要恢复吗？")),
                 qPrintable(answerer.Texts[0]));
        QVERIFY2(answerer.Texts[0].contains(QStringLiteral("COM%1").arg(SimCom)), qPrintable(answerer.Texts[0]));
        QVERIFY(!f.Port->Open());

        const QString exported = QDir(StoreFolder()).filePath(QStringLiteral("restored.csv"));
        {
            TDialogDriver driver(exported);
            f.Form->actFileExportExecute();
            QCOMPARE(driver.Count, 1);
        }
        QCOMPARE(CsvLines(exported), ExportLinesOf(*after));
        QVERIFY(f.Series(0, 0).PointCount() + f.Series(0, 1).PointCount() + f.Series(0, 2).PointCount() +
                    f.Series(0, 3).PointCount() >
                0);
    }

    // Said in a box, or with a port opened from the command line in a notice that stops nothing.
    void StoreThatCannotKeepRecordingsIsSaidOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("quietly");
        const QString damaged = QStringLiteral("记录文件已损坏，已改名为 ");
        const QString unavailable = QStringLiteral("记录无法保存到磁盘");
        QTest::newRow("garbage is moved aside") << "garbage" << damaged << true << false;
        QTest::newRow("a truncated file is moved aside") << "truncated" << damaged << true << false;
        QTest::newRow("a folder in its place") << "folder" << unavailable << false << false;
        QTest::newRow("made by a newer build")
            << "newer" << QStringLiteral("记录文件由较新的版本创建") << false << false;
        QTest::newRow("another program's database is moved aside")
            << "foreign" << QStringLiteral("记录文件不是本程序的记录文件，已改名为 ") << true << false;
        QTest::newRow("moved aside, port from the command line") << "garbage" << damaged << true << true;
        QTest::newRow("a folder, port from the command line") << "folder" << unavailable << false << true;
        QTest::newRow("an older file that cannot be converted is kept as it was")
            << "unconvertible" << QStringLiteral("以前的记录文件无法整理，文件保持原样。") << true << false;
    }

    void StoreThatCannotKeepRecordingsIsSaidOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(bool, records);
        QFETCH(bool, quietly);
        const QString path = TfrmMain::RecordingsPath();
        QVERIFY(QDir().mkpath(StoreFolder()));
        if (kind == QLatin1String("garbage")) {
            QVERIFY(WriteGarbage(path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("foreign")) {
            TSqlDatabase db;
            QCOMPARE(db.Open(path, false), 0);
            QCOMPARE(db.Exec("CREATE TABLE addresses (name TEXT)"), 0);
        } else {
            {
                TMainFixture f;
                f.OpenIn(fmSingle);
                for (int step = 0; step < 200; ++step)
                    f.FeedStep(1200, 500, std::uint16_t(step), std::uint16_t(step));
                f.Link().Close();
            }
            if (kind == QLatin1String("truncated")) {
                QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
            } else if (kind == QLatin1String("unconvertible")) {
                // A version 2 file with a table of the conversion's name already in it.
                TSqlDatabase db;
                QCOMPARE(db.Open(path, false), 0);
                QCOMPARE(db.Exec("DROP TABLE note; CREATE TABLE note (x); PRAGMA user_version = 2"), 0);
            } else {
                TSqlDatabase db;
                QCOMPARE(db.Open(path, false), 0);
                QCOMPARE(db.Exec("PRAGMA user_version = 99"), 0);
            }
        }
        const QByteArray before = FileDigest(path); // none for a folder

        TMainFixture f;
        f.Form->show();
        TBoxAnswerer answerer(QMessageBox::Ok);
        if (quietly)
            f.OpenIn(fmSingle);
        f.Form->StartRecordings(quietly);
        f.WaitForStore();
        // The recorder's thread converts an older file after the store opened.
        if (kind == QLatin1String("unconvertible"))
            QTRY_COMPARE_WITH_TIMEOUT(answerer.Count(), 1, 10'000);
        const QStringList told = quietly ? f.Form->Notices->Texts() : answerer.Texts;
        QCOMPARE(answerer.Count(), quietly ? 0 : 1);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(said), qPrintable(told[0]));
        QCOMPARE(f.Form->Recorder != nullptr, records);
        QStringList aside = QDir(StoreFolder()).entryList({QStringLiteral("recordings.sqlite.damaged*")}, QDir::Files);
        aside.removeIf([](const QString &Name) { return Name.endsWith(QLatin1String(".live")); });
        if (kind == QLatin1String("unconvertible")) {
            QVERIFY(aside.isEmpty());
            QCOMPARE(AskDatabase(path, "PRAGMA user_version"), 2);
        } else if (records) {
            // The damaged file is kept as it was under its new name, never overwritten.
            QCOMPARE(aside.size(), 1);
            QVERIFY2(told[0].contains(aside[0]), qPrintable(told[0]));
            QVERIFY(!before.isEmpty());
            QCOMPARE(FileDigest(QDir(StoreFolder()).filePath(aside[0])), before);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo(path).isDir());
        }
        // Reception goes on in memory either way, and nothing more is said.
        if (!quietly)
            f.OpenIn(fmSingle);
        for (int step = 0; step < 10; ++step)
            f.FeedStep(1200, 500, std::uint16_t(step));
        if (f.Form->Recorder)
            f.Form->Recorder->Flush();
        QCoreApplication::processEvents();
        QCOMPARE(f.Series(0, 0).PointCount(), 10);
        QCOMPARE(answerer.Count(), quietly ? 0 : 1);
        QCOMPARE(f.Form->Notices->Texts().size(), quietly ? 1 : 0);
    }

    void TroubleWhileRecordingIsSaidOnce_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QStringList>("said"); // how the warning starts, then what else it holds
        QTest::addColumn<bool>("alerted");     // with alerts on: one alert with the warning's text
        QTest::newRow("the file found damaged") << "damaged" << QStringList{"记录文件已损坏，已改名为 "} << false;
        QTest::newRow("another program holding the file")
            << "locked" << QStringList{"记录文件正被另一个程序占用，暂停写入。"} << true;
        QTest::newRow("the disk full: kept in memory only")
            << "full" << QStringList{"", "磁盘已满", "记录只保存在内存中"} << true;
    }

    // Damage found, a lock held or the disk filling up while a port records: one warning, the
    // port stays open and the chart keeps every point; once damage or a lock is over, every
    // frame of the recording is stored in the end, as the chart and the export lines hold it.
    void TroubleWhileRecordingIsSaidOnce()
    {
        QFETCH(QString, trouble);
        QFETCH(QStringList, said);
        QFETCH(bool, alerted);
        TMainFixture f;
        f.Form->show();
        TBoxAnswerer answerer(QMessageBox::Ok);
        TRecordingHttpServer server;
        SendAlertsTo(*f.Form, server);
        f.OpenIn(fmSingle);
        int steps = 0;
        auto feedStep = [&] {
            f.FeedStep(std::uint16_t(1200 + steps % 100), 500, std::uint16_t(steps / 60), std::uint16_t(steps));
            ++steps;
        };
        while (steps < 20)
            feedStep();
        f.Form->Recorder->Flush();
        const QString path = TfrmMain::RecordingsPath();
        const bool full = trouble == QLatin1String("full");
        TSqlDatabase other; // another program, holding the file until it closes
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit unlimited = limit;
        if (trouble == QLatin1String("damaged")) {
            QCOMPARE(AskDatabase(path, "PRAGMA wal_checkpoint(TRUNCATE)"), 0);
            QVERIFY(DamagePage(path, FramePage(path, false), 0, 64));
        } else if (full) {
            KeepRunningAtFileSizeLimit();
            limit.rlim_cur =
                rlim_t(std::max(QFileInfo(path).size(), QFileInfo(path + QStringLiteral("-wal")).size()) + 64 * 1024);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        } else {
            QCOMPARE(other.Open(path, false), SQLITE_OK);
            QCOMPARE(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        }
        QDeadlineTimer deadline(15'000);
        while (answerer.Count() == 0 && !deadline.hasExpired()) {
            feedStep();
            if (full)
                f.Form->Recorder->Flush();
            else
                QTest::qWait(20);
        }
        for (const int end = steps + 100; steps < end;)
            feedStep();
        f.Form->Recorder->Flush();
        QTest::qWait(50);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        other.Close();
        QCOMPARE(answerer.Count(), 1);
        QVERIFY2(answerer.Texts[0].startsWith(said[0]), qPrintable(answerer.Texts[0]));
        for (const QString &part : said)
            QVERIFY2(answerer.Texts[0].contains(part), qPrintable(answerer.Texts[0]));
        QTRY_COMPARE(server.Requests.size(), alerted ? 1 : 0);
        if (alerted)
            QCOMPARE(QString::fromUtf8(server.Requests[0].Body), answerer.Texts[0]);
        QVERIFY(f.Port->Open());
        QCOMPARE(f.Series(0, 3).PointCount(), steps);
        QCOMPARE(f.Session().ExportLines.Count(), std::size_t(1 + steps * 4));
        if (full)
            return;
        f.Link().Close();
        QTRY_VERIFY_WITH_TIMEOUT(!ListedRecordings().empty() && ListedRecordings()[0].EndedCleanly, 10'000);
        const std::vector<TRecordingInfo> listed = ListedRecordings();
        QCOMPARE(listed.size(), std::size_t(1));
        QCOMPARE(ExportLinesOf(*Stored(listed[0].Id)), Lines(f.Session().ExportLines));
        QCOMPARE(answerer.Count(), 1);
    }

    // Unfinished recordings left by killed copies, at a start: each with frames is offered in
    // turn, newest first, until one is restored, and the others wait for the next start; a
    // second copy starting meanwhile offers another one. With a port opened from the command
    // line nothing is offered or ended: a notice says how many.
    void UnfinishedRecordingsAreOfferedInTurn_data()
    {
        QTest::addColumn<bool>("quietly");
        QTest::addColumn<bool>("secondCopy"); // starts while the first copy's question is up
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked"); // the port each question names, in order
        QTest::addColumn<QList<bool>>("ended"); // COM201's and COM202's recordings afterwards
        const int ok = QMessageBox::Ok, cancel = QMessageBox::Cancel;
        QTest::newRow("declined in turn, newest first") << false << false << QList<int>{cancel, cancel}
                                                        << QStringList{"COM202", "COM201"} << QList<bool>{true, true};
        QTest::newRow("restored: the older one waits")
            << false << false << QList<int>{ok} << QStringList{"COM202"} << QList<bool>{false, true};
        QTest::newRow("two copies at once: one each") << false << true << QList<int>{cancel, cancel}
                                                      << QStringList{"COM202", "COM201"} << QList<bool>{true, true};
        QTest::newRow("a port from the command line: a notice only")
            << true << false << QList<int>{} << QStringList{} << QList<bool>{false, false};
    }

    void UnfinishedRecordingsAreOfferedInTurn()
    {
        QFETCH(bool, quietly);
        QFETCH(bool, secondCopy);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QList<bool>, ended);
        const std::int64_t older = LeaveUnfinished(201, 8, 1'700'000'000'000);
        const std::int64_t newer = LeaveUnfinished(202, 8, 1'700'000'600'000);
        // The newest has no frames: nothing to restore, no question.
        QVERIFY(older && newer && LeaveUnfinished(203, 0, 1'700'001'200'000));

        TMainFixture f;
        TMainFixture second;
        if (quietly)
            f.OpenIn(fmSingle);
        TBoxAnswerer answerer(QMessageBox::Cancel);
        answerer.WhileShown = [&] {
            answerer.SetAnswer(answers.value(answerer.Count() - 1, QMessageBox::Cancel));
            if (!secondCopy || answerer.Count() > 1)
                return;
            // The first copy's question is up: the second copy's comes meanwhile.
            TBoxAnswerer inner(QMessageBox::Cancel);
            second.Form->StartRecordings();
            QTRY_COMPARE(inner.Count(), 1);
            answerer.Texts << inner.Texts;
        };
        f.Form->StartRecordings(quietly);
        if (quietly)
            QTRY_VERIFY(f.Form->Notices->isVisibleTo(f.Form.get()));
        else
            QTRY_VERIFY(EndedCleanly(newer) && EndedCleanly(older) == ended[0]);
        for (TMainFixture *copy : {&f, &f, &second})
            copy->WaitForStore();
        QCOMPARE(answerer.Texts.size(), asked.size());
        for (int i = 0; i < asked.size(); ++i)
            QVERIFY2(answerer.Texts[i].contains(asked[i]), qPrintable(answerer.Texts[i]));
        QCOMPARE(EndedCleanly(older), ended[0]);
        QCOMPARE(EndedCleanly(newer), ended[1]);
        // Restored: shown with the port closed; otherwise the chart stays as it was.
        QCOMPARE(f.Form->windowTitle().contains(QStringLiteral("记录")), !quietly && !ended[0]);
        QCOMPARE(f.Port->Open(), quietly);
        QCOMPARE(f.Form->Notices->Texts(),
                 quietly ? QStringList{QStringLiteral("有 2 条记录没有正常结束，在“记录”列表中标为“未正常结束”。")}
                         : QStringList{});
    }

    // The real program started with --com while the store has something to say, while its
    // files may not grow past a size limit, or while this window records into the same file:
    // the port opens at once with nobody answering anything, reception goes on, the program ends
    // cleanly when asked, and each copy's recording holds its own frames.
    void ComPortReceivesWhateverTheStoreMeets_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<int>("limitKiB"); // the file size limit (ulimit -f), 0 none
        QTest::newRow("an unfinished recording") << "unfinished" << 0;
        QTest::newRow("a damaged file moved aside") << "damaged" << 0;
        QTest::newRow("a file size limit reached") << "ready" << 40;
        QTest::newRow("this window recording alongside") << "alongside" << 0;
    }

    void ComPortReceivesWhateverTheStoreMeets()
    {
        QFETCH(QString, store);
        QFETCH(int, limitKiB);
        constexpr int SimCom = 210;
        const QString path = TfrmMain::RecordingsPath();
        const std::int64_t unfinished = store == QLatin1String("unfinished") ? LeaveUnfinished(201, 8, 0) : 0;
        if (store == QLatin1String("damaged"))
            QVERIFY(WriteGarbage(path));
        else
            TRecordingStore().Open(path); // its log folded in as it closes
        const qint64 limit = qint64(limitKiB) * 1024;
        TProgramOnSim run(SimCom, 12, rlim_t(limit));
        QVERIFY(run.Started());
        const qint64 pid = run.Program.processId();
        QTRY_VERIFY_WITH_TIMEOUT(run.HoldsLine(), 10000);
        if (limit > 0) {
            // The log grows to the limit and its next write fails; the program lives on and
            // reads two more seconds of the line.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path + QStringLiteral("-wal")).size() >= limit, 30000);
            const qint64 read = BytesRead(pid);
            QTRY_VERIFY_WITH_TIMEOUT(BytesRead(pid) > read + 2 * 960, 10000);
        }
        std::optional<TMainFixture> f;
        int steps = 0;
        if (store == QLatin1String("alongside")) {
            // Both write at once: this window feeds steps until the program has committed
            // frames of its own, for a few seconds at least.
            auto programFrames = [] {
                for (const TRecordingInfo &info : ListedRecordings())
                    if (info.ComNumber == SimCom)
                        return info.FrameCount;
                return std::int64_t(0);
            };
            f.emplace();
            f->OpenIn(fmSingle);
            QDeadlineTimer spell(2500);
            QDeadlineTimer deadline(30000);
            for (; !deadline.hasExpired() && (!spell.hasExpired() || programFrames() < 20); ++steps) {
                f->FeedStep(std::uint16_t(3000 + steps % 500), 700, std::uint16_t(steps));
                QTest::qWait(2);
            }
            QVERIFY(programFrames() >= 20);
        }
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(run.Program.waitForFinished(20000));
        QCOMPARE(run.Program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.Program.exitCode(), 0);
        // Never offered, so not ended: the next start without --com offers it.
        QVERIFY(!unfinished || !EndedCleanly(unfinished));
        if (!f)
            return;
        f->Link().Close();
        f->Form->Recorder->Flush();
        const std::vector<TRecordingInfo> listed = ListedRecordings();
        QCOMPARE(listed.size(), std::size_t(2));
        int ours = 0;
        for (const TRecordingInfo &info : listed) {
            QVERIFY(info.EndedCleanly);
            const std::optional<TStoredRecording> stored = Stored(info.Id);
            QVERIFY2(stored && stored->Info.FrameCount > 0,
                     qPrintable(QStringLiteral("COM%1 %2 frames").arg(info.ComNumber).arg(info.FrameCount)));
            QCOMPARE(std::size_t(stored->Info.FrameCount), stored->Frames.size());
            if (info.ComNumber != 1) {
                QCOMPARE(info.ComNumber, std::uint16_t(SimCom));
                continue;
            }
            ++ours;
            QCOMPARE(ExportLinesOf(*stored), Lines(f->Session().ExportLines));
            QCOMPARE(stored->Frames.size(), std::size_t(4 * steps));
        }
        QCOMPARE(ours, 1);
    }

    // The disk stalls while the window receives at line rate through the real serial layer:
    // the 记录 list and then a recording are read while the window goes on turning, receiving
    // and recording, and the dialog says that it is reading until the disk answers.
    void DialogReadsWhileTheDiskStalls()
    {
        constexpr int SimCom = 211;
        TSimProcess sim({"--com", QString::number(SimCom), "--fast", "--quiet", "--seed", "13"});
        QVERIFY(!sim.WaitForLine(QStringLiteral("device ")).isEmpty());
        QCOMPARE(sim.WaitForLine(QStringLiteral("com ")), QString::number(SimCom));
        TfrmMain form;
        form.show();
        TBoxAnswerer answerer(QMessageBox::Ok);
        form.ReopenPort(SimCom);
        QTRY_VERIFY_WITH_TIMEOUT(!ListedRecordings().empty() && ListedRecordings().back().FrameCount > 60, 20000);

        // The window's thread: the largest gap between the ticks of a 5 ms timer.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout,
                [&] { longest = std::max(longest, clock.elapsed() - std::exchange(last, clock.elapsed())); });
        ticks.start(5);
        auto receivesWhileStalled = [&form](TfrmRecordings *Dialog) {
            const std::uint32_t frames = form.Charger->PacketCount();
            QTRY_VERIFY_WITH_TIMEOUT(form.Charger->PacketCount() >= frames + 40, 5000);
            QVERIFY(StalledDisk::HoldingNow() > 0); // the disk holds the store's work meanwhile
            QVERIFY(Dialog->Loading() && Dialog->lblLoading->isVisible());
            QCOMPARE(Dialog->lblLoading->text(), QStringLiteral("正在读取记录……"));
        };
        bool opened = false;
        WhenModalUp<TfrmRecordings>([&](TfrmRecordings *Dialog) {
            QCOMPARE(Dialog->lvRecordings->topLevelItemCount(), 0);
            receivesWhileStalled(Dialog);
            StalledDisk::Release();
            QTRY_VERIFY(!Dialog->Loading());
            QCOMPARE(Dialog->lvRecordings->topLevelItemCount(), 1);
            StalledDisk::Stall(6000);
            Dialog->lvRecordings->topLevelItem(0)->setSelected(true);
            Dialog->btnOpen->click(); // the replace question is answered OK
            receivesWhileStalled(Dialog);
            StalledDisk::Release();
            QTRY_VERIFY(!Dialog->isVisible());
            opened = true;
        });
        // 6 s at most, so that a window that waits for the disk fails here instead of hanging.
        StalledDisk::Stall(6000);
        form.actFileRecordings->trigger();
        QVERIFY(opened);
        qInfo("longest stall of the window's thread: %lld ms", longest);
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QVERIFY(form.windowTitle().contains(QStringLiteral("记录")));

        // The recording, ended as the stored one was shown, has no hole over the stalls; the
        // simulator sends its first frames at a charger's real pace, then at line rate.
        form.Recorder->Flush();
        const std::vector<TRecordingInfo> listed = ListedRecordings();
        QVERIFY(listed.size() == 1 && listed[0].EndedCleanly);
        const std::optional<TStoredRecording> stored = Stored(listed[0].Id);
        QVERIFY(stored && stored->Frames.size() > 100);
        std::int64_t widest = 0;
        for (std::size_t i = 8; i < stored->Frames.size(); ++i)
            widest = std::max(widest, stored->Frames[i].WallMs - stored->Frames[i - 1].WallMs);
        QVERIFY2(widest < 1000, qPrintable(QString::number(widest)));
    }

    // Quitting while the disk stalls: the window goes at once, and the recording's end is
    // committed as soon as the disk takes it.
    void QuittingHidesTheWindowBeforeWaitingForTheDisk()
    {
        auto f = std::make_unique<TMainFixture>();
        f->Form->show();
        f->OpenIn(fmSingle);
        for (int step = 0; step < 3; ++step)
            f->FeedStep(1200, 500);
        QElapsedTimer clock;
        qint64 hidden = -1;
        connect(f->Form->windowHandle(), &QWindow::visibleChanged,
                [&](bool Visible) { hidden = Visible ? -1 : clock.elapsed(); });
        StalledDisk::Stall(500);
        clock.start();
        f.reset();
        qInfo("window hidden after %lld ms, gone after %lld ms", hidden, clock.elapsed());
        QVERIFY2(hidden >= 0 && hidden < 250, qPrintable(QString::number(hidden)));
        QVERIFY(clock.elapsed() >= 450);
        const std::vector<TRecordingInfo> listed = ListedRecordings();
        QVERIFY(listed.size() == 1 && listed[0].EndedCleanly);
        QCOMPARE(listed[0].FrameCount, 12);
    }
};

QTEST_MAIN(TestWindowRecordings)
#include "tst_window_recordings.moc"
