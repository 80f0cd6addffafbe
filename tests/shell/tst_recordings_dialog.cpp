// The stored-recordings dialog over a real database: recordings written by the real recorder
// (one by a process that died before ending it, one still being written), listed, opened,
// exported and deleted as a user would through the store's worker, with the answers read back
// from a fresh store.
#include "display/ExportLines.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "shell/RecordingsDialog.h"
#include "shell/StoreWorker.h"
#include "shell/StoredExport.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempConfig.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// Registers the type with Qt's meta-type system, so that QTest::addColumn and QFETCH in rowTexts
// can carry a TRecordingInfo per data row.
Q_DECLARE_METATYPE(TRecordingInfo)

namespace {

// Each value is also a day offset: a recording starts Which days after FirstStartMs, so
// initTestCase can tell the four apart from their listed start times alone.
enum TWritten { Unfinished, OneChannel, Described, Live };

// 2024-03-05 00:30 UTC, 08:30 on the test's clock (UTC+8).
constexpr std::int64_t FirstStartMs = 1'709'598'600'000;
// One day in milliseconds, for example Described (2) starts 172,800,000 ms after FirstStartMs,
// which is why its row reads two days after the Unfinished one.
constexpr std::int64_t DayMs = 86'400'000;

// At 25 °C, plausible, charging when it has a current, else idle.
TRecordedFrame Frame(std::int64_t StartMs, std::int64_t AfterMs, std::uint32_t Step, std::uint8_t Channel,
                     std::uint16_t MilliVolts, std::uint16_t MilliAmps, std::uint16_t Minutes,
                     std::uint16_t MilliAmpHours)
{
    const std::uint8_t state = MilliAmps > 0 ? 2 : 1;
    // The first field is the wall time StartMs + AfterMs; Write turns it back into the recorder's
    // clock by subtracting the recording's start.
    return {StartMs + AfterMs, Step, MilliVolts, MilliAmps, Minutes, MilliAmpHours, 25, Channel, state, 1};
}

TRecordingStart Start(TWritten Which, std::uint16_t ComNumber, std::array<QString, RecordedChannels> Descriptions = {})
{
    // Every recording names the same device path and the same fourth value; only the start day,
    // COM number and channel descriptions differ.
    return {FirstStartMs + Which * DayMs, ComNumber, QStringLiteral("/dev/ttyUSB0"), 0, std::move(Descriptions)};
}

// The recorders' clock, so that each frame is stored at the time it names.
std::int64_t ClockMs = 0;
TRecorderTiming Timing()
{
    // The lambda reads ClockMs on each call, so whatever Write last stored is the recorder's
    // notion of now.
    return {20, 2000, [] { return ClockMs; }};
}

void Write(TRecorder &Recorder, const TRecordingStart &Begin, const std::vector<TRecordedFrame> &Frames)
{
    // Reset before Begin so the recording's start is clock 0 and not the previous recording's last
    // frame time.
    ClockMs = 0;
    Recorder.Begin(Begin);
    for (const TRecordedFrame &frame : Frames) {
        // For the Unfinished frame at AfterMs 59,999 the clock reads 59,999 when the frame is
        // pushed, so it is stored at the time it names.
        ClockMs = frame.WallMs - Begin.StartedMs;
        Recorder.Push(frame);
    }
    // Flush commits the pushed frames before the helper returns; without it a fresh store might
    // not see them.
    Recorder.Flush();
}

QTreeWidgetItem *RowOf(TfrmRecordings *Dialog, std::int64_t Id)
{
    // The recording id rides in column 0 under Qt::UserRole; a recording not listed gives nullptr.
    for (int i = 0; i < Dialog->lvRecordings->topLevelItemCount(); ++i)
        if (Dialog->lvRecordings->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == Id)
            return Dialog->lvRecordings->topLevelItem(i);
    // Callers that dereference the result rely on the row being listed.
    return nullptr;
}

std::vector<std::int64_t> ListedIds(TfrmRecordings *Dialog)
{
    std::vector<std::int64_t> ids;
    // Ids in display order, top row first, so comparisons also check the sort.
    for (int i = 0; i < Dialog->lvRecordings->topLevelItemCount(); ++i)
        ids.push_back(Dialog->lvRecordings->topLevelItem(i)->data(0, Qt::UserRole).toLongLong());
    return ids;
}

// Clicks the recording's row; with Ctrl the row joins the selection.
void ClickRow(TfrmRecordings *Dialog, std::int64_t Id, Qt::KeyboardModifiers Keys = {})
{
    QTreeWidgetItem *row = RowOf(Dialog, Id);
    // A failed QVERIFY only returns from this helper; the calling test goes on and fails at its
    // next check.
    QVERIFY(row);
    QTest::mouseClick(Dialog->lvRecordings->viewport(), Qt::LeftButton, Keys,
                      Dialog->lvRecordings->visualItemRect(row).center());
}

// A press and release, then the second press that the system reports as a double-click.
void DoubleClickRow(TfrmRecordings *Dialog, std::int64_t Id)
{
    // The plain click selects the row first; the row rect is looked up again in case the click
    // changed the layout.
    ClickRow(Dialog, Id);
    QTest::mouseDClick(Dialog->lvRecordings->viewport(), Qt::LeftButton, {},
                       Dialog->lvRecordings->visualItemRect(RowOf(Dialog, Id)).center());
}

// Which of open, delete, export and full export are enabled, as "1101".
QString EnabledButtons(TfrmRecordings *Dialog)
{
    QString state;
    // Order of the four characters: open, delete, export, full export; the close button is checked
    // on its own.
    for (const QPushButton *button : {Dialog->btnOpen, Dialog->btnDelete, Dialog->btnExport, Dialog->btnExportFull})
        state += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

std::vector<std::int64_t> StoredIds(const QString &Path)
{
    // A separate store on the same file, so the check reads what the worker committed and not what
    // the dialog shows.
    TRecordingStore fresh;
    fresh.Open(Path);
    std::vector<std::int64_t> ids;
    for (const TRecordingInfo &info : fresh.List())
        ids.push_back(info.Id);
    return ids;
}

} // namespace

// The slots run in declared order over one database built in initTestCase; the delete test removes
// recordings, so it stays last while the others expect all four.
class TestRecordingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowTexts_data();
    void rowTexts();
    void listsNewestFirstAndSelectionEnablesTheButtons();
    void openAndExportHandOverTheChosenRecording();
    void storedFramesGiveTheWindowsExportLines_data();
    void storedFramesGiveTheWindowsExportLines();
    void deleteAsksAndKeepsWhatIsBeingWritten();

private:
    QTemporaryDir FFolder;
    QString FPath;
    // The frames exactly as written, kept to compare with what the store loads and exports.
    std::map<TWritten, std::vector<TRecordedFrame>> FFrames;
    // Store ids per recording, filled from the listing in initTestCase.
    std::map<TWritten, std::int64_t> FIds;
    // Kept alive and never ended, so the Live recording counts as still being written through
    // every test.
    std::unique_ptr<TRecorder> FLiveRecorder;
    TRecordingStore FStore;                // the test's own reading
    std::unique_ptr<TStoreWorker> FWorker; // the dialogs'
};

void TestRecordingsDialog::initTestCase()
{
    UseTemporaryConfig();
    // A clock away from UTC, so that a start shown in UTC is caught.
    qputenv("TZ", "CST-8");
    tzset();
    // The row texts and the size's decimal point follow this locale, and rowTexts parses the size
    // back with the same default locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    FPath = FFolder.filePath(QStringLiteral("recordings.sqlite"));
    {
        // The recorder writes into a database that the program's store made.
        TRecordingStore maker;
        // The scope closes the making store before any recorder opens the file.
        QCOMPARE(maker.Open(FPath).Status, TStoreStatus::ssReady);
    }

    // Ended by nobody: the writing process dies after its last commit. Forked before any other
    // thread of this process runs.
    FFrames[Unfinished] = {Frame(Start(Unfinished, 7).StartedMs, 0, 0, 3, 1250, 400, 0, 0),
                           Frame(Start(Unfinished, 7).StartedMs, 59'999, 1, 3, 1310, 400, 0, 300)};
    // The child makes its recorder with new, never deletes it and leaves with _exit, which skips
    // destructors, so nothing in it ends the recording.
    const pid_t child = fork();
    if (child == 0) {
        auto *recorder = new TRecorder(FPath, nullptr, Timing());
        Write(*recorder, Start(Unfinished, 7, {QString(), QString(), QString(), QStringLiteral("旧电池")}),
              FFrames[Unfinished]);
        _exit(0);
    }
    int status = 0;
    // The parent blocks until the child is gone; a non-zero or abnormal exit means the Unfinished
    // recording may be incomplete.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    {
        // Channel 2 charges for an hour; channel 1 only reports idle.
        const std::int64_t at = Start(OneChannel, 3).StartedMs;
        // Channel index 1 (shown as 2) charges at 500 mA; index 0 sends one idle frame. The last
        // frame at 3,690,000 ms makes the duration 61 minutes, shown as 1:01, with 850 mAh.
        FFrames[OneChannel] = {Frame(at, 0, 0, 1, 1300, 500, 0, 0), Frame(at, 1'000, 0, 0, 0, 0, 0, 0),
                               Frame(at, 1'830'000, 1, 1, 1400, 500, 30, 250),
                               Frame(at, 3'690'000, 2, 1, 1450, 500, 61, 850)};
        // Channels 1 and 3 charge, channel 2 is idle with a capacity left from before.
        const std::int64_t described = Start(Described, 200).StartedMs;
        // Forty frames cycle over channel indices 0, 1, 2, a new step every three frames, 190,000
        // ms apart.
        for (int i = 0; i < 40; ++i) {
            const int channel = i % 3;
            // Caps on capacity: index 0 stops at 2703, index 2 at 1200, index 1 stays at 77 with
            // no current. The last frame, i = 39, is index 0, step 13, 1473 mV, 1000 mA, 123
            // minutes, min(2703, 3900) = 2703 mAh, which the export test expects as its last line.
            const int target = channel == 0 ? 2703 : channel == 2 ? 1200 : 77;
            FFrames[Described].push_back(Frame(described, i * 190'000LL, std::uint32_t(i / 3), channel,
                                               1200 + i * 7 + channel, channel == 1 ? 0 : 500 * (2 - channel / 2),
                                               i * 190'000 / 60'000, channel == 1 ? 77 : std::min(target, i * 100)));
        }
        TRecorder recorder(FPath, nullptr, Timing());
        Write(recorder, Start(OneChannel, 3), FFrames[OneChannel]);
        // Ending between the two Write calls makes them two recordings from one recorder.
        recorder.End();
        Write(recorder,
              Start(Described, 200, {QStringLiteral("AA, 2000 mAh"), QString(), QStringLiteral("新电池"), QString()}),
              FFrames[Described]);
        recorder.End();
        // Flush after End so the ending of Described is committed before the stores read.
        recorder.Flush();
    }

    // Still being written while the dialog runs: all four channels idle.
    const std::int64_t live = Start(Live, 12).StartedMs;
    // Four idle frames on indices 0 to 3, the last at 2,700,000 ms, which gives 45 minutes, shown
    // as 0:45, and no charged channel.
    for (int i = 0; i < 4; ++i)
        FFrames[Live].push_back(Frame(live, 2'700'000 * i / 3, 0, i, 1280 + i, 0, 0, 0));
    FLiveRecorder = std::make_unique<TRecorder>(FPath, nullptr, Timing());
    Write(*FLiveRecorder, Start(Live, 12), FFrames[Live]);

    QCOMPARE(FStore.Open(FPath).Status, TStoreStatus::ssReady);
    // A second store on the same file, handed to the worker that every dialog uses; FStore stays
    // the test's own.
    auto dialogs = std::make_unique<TRecordingStore>();
    dialogs->Open(FPath);
    FWorker = std::make_unique<TStoreWorker>(std::move(dialogs));
    const std::vector<TRecordingInfo> listed = FStore.List();
    QCOMPARE(listed.size(), std::size_t(4));
    for (const TRecordingInfo &info : listed)
        FIds[static_cast<TWritten>((info.StartedMs - FirstStartMs) / DayMs)] = info.Id;
    // Four distinct keys prove no two recordings landed on the same start day.
    QCOMPARE(FIds.size(), std::size_t(4));
    // Notes of the described recording, the later step written first.
    for (const auto &[step, text] : {std::pair{9u, "换了电池"}, std::pair{2u, "温度高, 风扇开"}})
        QVERIFY(FStore.AddNote({0, FIds[Described], step, FirstStartMs + step * 1000, QString::fromUtf8(text)}) != 0);
}

void TestRecordingsDialog::cleanupTestCase()
{
    // The worker goes first; the live recorder goes last, so the Live recording stays unended
    // until every test has run.
    FWorker.reset();
    FLiveRecorder.reset();
}

void TestRecordingsDialog::rowTexts_data()
{
    // The size column holds only the unit here; the number is checked against the store's size.
    QTest::addColumn<TRecordingInfo>("info");
    QTest::addColumn<QStringList>("expected");
    // A missing id gives an empty info, whose row texts then fail the comparison.
    auto written = [this](TWritten Which) { return FStore.Info(FIds[Which]).value_or(TRecordingInfo{}); };

    // 59,999 ms is cut to whole minutes, so 0:00; channel index 3 is shown as 4 with its 300 mAh.
    QTest::newRow("died before ending: marked, under a minute is 0:00")
        << written(Unfinished)
        << QStringList{"2024-03-05 08:30", "COM7", "0:00", "4", "4: 300 mAh", "旧电池", "KB", "未正常结束"};
    QTest::newRow("one channel charged, an idle one left out")
        << written(OneChannel) << QStringList{"2024-03-06 08:30", "COM3", "1:01", "2", "2: 850 mAh", "", "KB", ""};
    QTest::newRow("two charged channels and their descriptions")
        << written(Described)
        << QStringList{"2024-03-07 08:30",     "COM200", "2:03", "1, 3", "1: 2703 mAh, 3: 1200 mAh",
                       "AA, 2000 mAh; 新电池", "KB",     ""};
    QTest::newRow("being written") << written(Live)
                                   << QStringList{"2024-03-08 08:30", "COM12", "0:45", "", "", "", "KB", "记录中"};

    // Built by hand, not stored, to reach cases the written recordings do not.
    TRecordingInfo big;
    // 16:00 UTC is midnight eight hours later, so the row shows the next day and year.
    big.StartedMs = 1'735'660'800'000; // 2024-12-31 16:00 UTC: already the new year locally
    big.ComNumber = 256;
    big.EndedCleanly = true;
    // 26 hours 3 minutes plus 59,999 ms: hours are not wrapped at 24 and the seconds are cut,
    // giving 26:03.
    big.DurationMs = (26 * 60 + 3) * 60'000LL + 59'999;
    // Bits 0 and 3 pick channels 1 and 4; the final capacities 10 and 20 of the other channels are
    // left out of the text.
    big.ChargedChannels = 0b1001;
    big.FinalCapacity = {1500, 10, 20, 2222};
    big.Descriptions = {QString(), QStringLiteral("x"), QString(), QStringLiteral("y")};
    // 1,048,575 bytes is 1023.999 KB, which would round up to 1024.0, so the unit must switch to
    // MB.
    big.SizeOnDisk = 1024 * 1024 - 1; // would read "1024.0 KB"
    QTest::newRow("a day and more, just under a megabyte")
        << big
        << QStringList{"2025-01-01 00:00", "COM256", "26:03", "1, 4", "1: 1500 mAh, 4: 2222 mAh", "x; y", "MB", ""};
}

void TestRecordingsDialog::rowTexts()
{
    QFETCH(TRecordingInfo, info);
    QFETCH(QStringList, expected);
    const QStringList texts = RecordingRowTexts(info);
    // One text per column, so a shifted column cannot pass.
    QCOMPARE(texts.size(), int(TRecordingColumn::Count));
    const int size = int(TRecordingColumn::Size);
    for (int column = 0; column < texts.size(); ++column)
        if (column != size)
            QCOMPARE(texts[column], expected[column]);

    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("^([\\d,]+\\.\\d) ([KM]B)$")).match(texts[size]);
    QVERIFY2(shown.hasMatch(), qPrintable(texts[size]));
    QCOMPARE(shown.captured(2), expected[size]);
    const double unit = expected[size] == QLatin1String("MB") ? 1024.0 * 1024.0 : 1024.0;
    QVERIFY(info.SizeOnDisk > 0);
    // The shown number times its unit must lie within 0.05 unit of the real size, half the last
    // shown digit; for 1.0 MB and 1,048,575 bytes the difference is 1 byte.
    QVERIFY2(std::abs(QLocale().toDouble(shown.captured(1)) * unit - double(info.SizeOnDisk)) <= 0.05 * unit,
             qPrintable(texts[size] + QStringLiteral(" for %1 bytes").arg(info.SizeOnDisk)));
}

void TestRecordingsDialog::listsNewestFirstAndSelectionEnablesTheButtons()
{
    TfrmRecordings dialog(*FWorker, nullptr);
    // Until the worker answers: said, and nothing to pick.
    QVERIFY(dialog.Loading());
    QVERIFY(!dialog.lblLoading->isHidden());
    QCOMPARE(dialog.lblLoading->text(), QStringLiteral("正在读取记录……"));
    QVERIFY(!dialog.lvRecordings->isEnabled());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("记录"));
    QTRY_VERIFY(!dialog.Loading());
    QVERIFY(!dialog.lblLoading->isVisible());
    QVERIFY(dialog.lvRecordings->isEnabled());
    QCOMPARE(dialog.btnExportFull->text(), QStringLiteral("导出完整数据..."));
    // Newest first, the reverse of the day offsets.
    QCOMPARE(ListedIds(&dialog),
             (std::vector<std::int64_t>{FIds[Live], FIds[Described], FIds[OneChannel], FIds[Unfinished]}));
    // Each row shows its own recording, not its neighbour's.
    for (const auto &[which, id] : FIds) {
        QStringList shown;
        for (int column = 0; column < int(TRecordingColumn::Count); ++column)
            shown << RowOf(&dialog, id)->text(column);
        QCOMPARE(shown, RecordingRowTexts(*FStore.Info(id)));
    }

    // The notes list: the one selected recording's notes by step, read through the worker.
    const auto shownNotes = [&dialog] {
        QStringList rows;
        for (int i = 0; i < dialog.lvNotes->topLevelItemCount(); ++i)
            for (int column = 0; column < 3; ++column)
                rows << dialog.lvNotes->topLevelItem(i)->text(column);
        return rows;
    };
    QStringList described;
    for (const TNote &note : FStore.Notes(FIds[Described]))
        described << NoteRowTexts(note);
    // NoteRowTexts gives three texts per note; texts 1 and 2 of the first note are the step-2 one,
    // though it was added after step 9, so notes are ordered by step.
    QCOMPARE(described.mid(1, 2), QStringList({"2", "温度高, 风扇开"}));

    QCOMPARE(EnabledButtons(&dialog), QStringLiteral("0000"));
    QVERIFY(dialog.btnClose->isEnabled());
    QCOMPARE(dialog.lvNotes->topLevelItemCount(), 0);
    ClickRow(&dialog, FIds[Described]);
    QCOMPARE(EnabledButtons(&dialog), QStringLiteral("1111"));
    QTRY_COMPARE(shownNotes(), described);
    ClickRow(&dialog, FIds[Unfinished], Qt::ControlModifier);
    // Two recordings selected: only delete is offered, and the notes list empties.
    QCOMPARE(EnabledButtons(&dialog), QStringLiteral("0100"));
    QCOMPARE(dialog.lvNotes->topLevelItemCount(), 0);
    // The Ctrl-click deselects Described, leaving Unfinished alone, which can be opened and
    // exported like an ended one.
    ClickRow(&dialog, FIds[Described], Qt::ControlModifier);
    QCOMPARE(EnabledButtons(&dialog), QStringLiteral("1111"));
    dialog.Refresh();
    // Refresh drops the selection at once and it stays empty after the new listing arrives.
    QCOMPARE(EnabledButtons(&dialog), QStringLiteral("0000"));
    QTRY_VERIFY(!dialog.Loading());
    QCOMPARE(EnabledButtons(&dialog), QStringLiteral("0000"));
    QCOMPARE(dialog.lvRecordings->topLevelItemCount(), 4);
}

void TestRecordingsDialog::openAndExportHandOverTheChosenRecording()
{
    TfrmRecordings dialog(*FWorker, nullptr);
    std::vector<std::int64_t> opened;
    bool openConfirmed = false;
    int asked = 0;
    // Asked before anything is read; false keeps the current port and the dialog.
    dialog.OnOpening = [&] {
        ++asked;
        return openConfirmed;
    };
    dialog.OnOpen = [&](const TStoredRecording &Recording) { opened.push_back(Recording.Info.Id); };
    std::vector<std::pair<std::int64_t, bool>> exported;
    dialog.OnExport = [&](const TStoredRecording &Recording, bool Full) {
        QCOMPARE(Recording.Frames, FFrames[Described]);
        exported.emplace_back(Recording.Info.Id, Full);
    };

    // The checks run inside the modal loop that exec starts below.
    WhenModalUp<TfrmRecordings>([&](TfrmRecordings *d) {
        QTRY_VERIFY(!d->Loading());
        ClickRow(d, FIds[Described]);
        d->btnExport->click();
        QTRY_VERIFY(!d->Loading());
        d->btnExportFull->click();
        QTRY_VERIFY(!d->Loading());
        // The user keeps the open port: nothing is read, the dialog stays.
        d->btnOpen->click();
        QCOMPARE(asked, 1);
        QVERIFY(!d->Loading());
        QVERIFY2(d->isVisible(), "a recording that was not opened closed the dialog");
        openConfirmed = true;
        DoubleClickRow(d, FIds[OneChannel]);
        // With the answer true the double-click starts reading; the dialog closes once the worker
        // hands the recording over.
        QVERIFY(d->Loading());
        QTRY_VERIFY(!d->isVisible());
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(asked, 2);
    QCOMPARE(opened, std::vector<std::int64_t>{FIds[OneChannel]});
    // Export and full export each hand over the same recording once, in click order.
    QCOMPARE(exported, (std::vector<std::pair<std::int64_t, bool>>{{FIds[Described], false}, {FIds[Described], true}}));
}

void TestRecordingsDialog::storedFramesGiveTheWindowsExportLines_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("lastLine");
    // The last line comes from frame 39 of Described traced in initTestCase.
    QTest::newRow("ended, three channels") << int(Described) << QByteArray("13,1,1.47,1000,0,123,2703");
    // Frame 3 of Live: index 3 shown as 4, 1283 mV shown as 1.28, no current.
    QTest::newRow("still being written") << int(Live) << QByteArray("0,4,1.28,0,0,0,0");
}

void TestRecordingsDialog::storedFramesGiveTheWindowsExportLines()
{
    QFETCH(int, which);
    QFETCH(QByteArray, lastLine);
    const std::optional<TStoredRecording> stored = FStore.Load(FIds[TWritten(which)]);
    QVERIFY(stored);

    // What the window's export holds after those reports.
    TExportLines received;
    // Channel index plus one, as the window numbers channels when frames arrive.
    for (const TRecordedFrame &f : FFrames[TWritten(which)])
        received.Append(f.Step, f.Channel + 1, f.MilliVolts, f.MilliAmps, f.Minutes, f.MilliAmpHours);

    TExportLines lines;
    // FillExportLines must replace this line, or the counts differ.
    lines.Append(99, 2, 9999, 9999, 9999, 9999); // an earlier recording's line goes
    FillExportLines(*stored, lines);
    QCOMPARE(lines.Count(), received.Count());
    for (std::size_t i = 0; i < received.Count(); ++i)
        QCOMPARE(lines.Line(i), received.Line(i));
    QCOMPARE(lines.Line(lines.Count() - 1), lastLine);
}

void TestRecordingsDialog::deleteAsksAndKeepsWhatIsBeingWritten()
{
    TfrmRecordings dialog(*FWorker, nullptr);
    std::unique_ptr<TBoxAnswerer> answers;
    WhenModalUp<TfrmRecordings>([&](TfrmRecordings *d) {
        QTRY_VERIFY(!d->Loading());
        // Cancel first: nothing may be deleted.
        answers = std::make_unique<TBoxAnswerer>(QMessageBox::Cancel);
        ClickRow(d, FIds[Unfinished]);
        ClickRow(d, FIds[OneChannel], Qt::ControlModifier);
        d->btnDelete->click();
        QCOMPARE(answers->Texts, QStringList{QStringLiteral("删除选中的 2 条记录吗？")});
        // Read through a fresh store, so nothing was removed on disk either.
        QCOMPARE(StoredIds(FPath).size(), std::size_t(4));
        QCOMPARE(d->lvRecordings->topLevelItemCount(), 4);

        answers = std::make_unique<TBoxAnswerer>(QMessageBox::Ok);
        d->btnDelete->click();
        QCOMPARE(answers->Count(), 1);
        // The deletion runs on the worker, with its own loading text.
        QVERIFY(d->Loading());
        QCOMPARE(d->lblLoading->text(), QStringLiteral("正在删除记录……"));
        QTRY_VERIFY(!d->Loading());
        // The two chosen recordings are gone from the file and from the list, whose order stays
        // newest first.
        QCOMPARE(StoredIds(FPath), (std::vector<std::int64_t>{FIds[Described], FIds[Live]}));
        QCOMPARE(ListedIds(d), (std::vector<std::int64_t>{FIds[Live], FIds[Described]}));

        // The live one is refused, the other goes.
        answers = std::make_unique<TBoxAnswerer>(QMessageBox::Ok);
        ClickRow(d, FIds[Live]);
        ClickRow(d, FIds[Described], Qt::ControlModifier);
        d->btnDelete->click();
        // Two boxes: the question, then a warning that the one still being written was kept.
        QTRY_COMPARE(answers->Count(), 2);
        QCOMPARE(answers->Texts, (QStringList{QStringLiteral("删除选中的 2 条记录吗？"),
                                              QStringLiteral("1 条记录正在记录中，没有删除。")}));
        QCOMPARE(answers->Icons.value(1), QMessageBox::Warning);
        QCOMPARE(StoredIds(FPath), std::vector<std::int64_t>{FIds[Live]});
        QCOMPARE(ListedIds(d), std::vector<std::int64_t>{FIds[Live]});
        d->btnClose->click();
    });
    // Leaving by the close button rejects the dialog.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestRecordingsDialog)
#include "tst_recordings_dialog.moc"
