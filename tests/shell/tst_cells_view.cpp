// The cells view and the compare window: charges grouped into cells, their figures and fade
// trend worked out by hand, the CSV texts; then both windows opened from the real main window
// over a real store holding known charges, renaming, merging and exporting as a user would.
#include "MainFixture.h"
#include "recordings/ChargeHistory.h"
#include "shell/AppModule.h"
#include "shell/CellsView.h"
#include "shell/CompareChart.h"
#include "shell/CompareWindow.h"
#include "shell/FadeChart.h"
#include "shell/RecordingsDialog.h"
#include "tests/support/ChargeRecordings.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/SaveDialogDriver.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <ctime>

namespace {

// 2024-03-05 00:30 UTC, 08:30 on the test's clock (UTC+8).
constexpr std::int64_t T0 = 1'709'598'600'000;
constexpr std::int64_t HourMs = 3'600'000;
constexpr std::int64_t DayMs = 24 * HourMs;

// Builds a charge that starts Days after T0 and lasts exactly one hour. Fractional days are
// allowed. Under the test's UTC+8 clock, Days 0.6 adds 14.4 h and gives 22:54 on the same local
// day, while 0.7 adds 16.8 h and crosses local midnight to 01:18. In UTC both land on one day,
// which is how the unlabelled-cell case tells local days from UTC days.
TCharge Charge(const char *Label, double Days, std::uint16_t Capacity, TChargeEnding Ending = ceIdle, int Channel = 0)
{
    TCharge charge;
    charge.Label = QString::fromUtf8(Label);
    charge.Channel = std::uint8_t(Channel);
    charge.StartedMs = T0 + std::int64_t(Days * DayMs);
    charge.EndedMs = charge.StartedMs + HourMs;
    charge.Capacity = Capacity;
    charge.Ending = Ending;
    return charge;
}

// Only the time, millivolts, milliamps, mAh and Flag vary. Every other field takes the same fixed
// value in each frame built here. The compare case passes Flag 0 for the frame that must not give
// a row.
TRecordedFrame At(std::int64_t Ms, std::uint16_t MilliVolts, std::uint16_t MilliAmps, std::uint16_t MilliAmpHours,
                  std::uint8_t Flag = 1)
{
    return {Ms, 0, MilliVolts, MilliAmps, 0, MilliAmpHours, 25, 0, 2, Flag};
}

using TCharges = std::vector<TCharge>;

// Every row of a table, its columns joined by ",", rows by " | "; or only the columns asked.
QString TableText(const QTreeWidget *Table, std::vector<int> Columns = {})
{
    QStringList rows;
    // Only top-level rows are read. Columns keep the table's own order, not the order given in
    // Columns, so {0, 1 + Capacity} always gives the label first.
    for (int i = 0; i < Table->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int column = 0; column < Table->columnCount(); ++column)
            if (Columns.empty() || std::find(Columns.begin(), Columns.end(), column) != Columns.end())
                texts << Table->topLevelItem(i)->text(column);
        rows << texts.join(QLatin1Char(','));
    }
    return rows.join(QStringLiteral(" | "));
}

// Selects the rows whose first column reads one of Texts, as Ctrl+clicks would.
void SelectRows(QTreeWidget *Table, const QStringList &Texts, int Column = 0)
{
    // The earlier selection is dropped first. Matching is exact and case-sensitive, and every row
    // with that text is selected.
    Table->clearSelection();
    for (int i = 0; i < Table->topLevelItemCount(); ++i)
        if (Texts.contains(Table->topLevelItem(i)->text(Column)))
            Table->topLevelItem(i)->setSelected(true);
}

// Answers the next text or choice question with Answer.
void AnswerInput(const QString &Answer)
{
    // Only registers the answer. In every use below it is called before the click that opens the
    // question.
    WhenModalUp<QInputDialog>([Answer](QInputDialog *Input) {
        Input->setTextValue(Answer);
        Input->accept();
    });
}

QByteArrayList FileLines(const QString &Path)
{
    QFile file(Path);
    // A file that cannot be opened gives an empty list, so a missing export fails the size check
    // rather than the indexing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on '\n' leaves the '\r' of each CSV line ending in place. That is why one check
    // expects a trailing "\r" and another rejoins with '\n' and appends one.
    QByteArrayList lines = file.readAll().split('\n');
    // Only the single empty piece after the final newline is dropped.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<TCharge> StoredCharges()
{
    // A separate store on the same path the window uses, so the result is what was saved, not what
    // a window holds. The Open status is not checked here.
    TRecordingStore store;
    store.Open(TfrmMain::RecordingsPath());
    return store.Charges();
}

} // namespace

// QTest::addColumn needs these vector types registered as metatypes.
Q_DECLARE_METATYPE(TCharges)
Q_DECLARE_METATYPE(std::vector<TChargeFrames>)

class TestCellsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cells_data();
    void cells();
    void fadeTrend_data();
    void fadeTrend();
    void csvTexts_data();
    void csvTexts();
    void cellsViewListsRenamesMergesAndExports();
    void chargesComparedFromTheCellsView();
    void chargesComparedFromTheRecordingsDialog();
};

void TestCellsView::initTestCase()
{
    // Comes first, so that RecordingsPath and the modules use the temporary configuration.
    UseTemporaryConfig();
    // A clock away from UTC, so that a day or time shown in UTC is caught.
    qputenv("TZ", "CST-8");
    // tzset makes the C library pick up the changed TZ. The POSIX form "CST-8" means eight hours
    // ahead of UTC.
    tzset();
    // The expected texts are in this locale's wording.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    InitializeModules();

    // The store the window opens: one cell fading over five weeks and cut once, two spellings
    // of one cell to merge, and a charge without a label. The recorder writes into a file that
    // the program's store made.
    QCOMPARE(TRecordingStore().Open(TfrmMain::RecordingsPath()).Status, TStoreStatus::ssReady);
    TChargeRecorder recorder(TfrmMain::RecordingsPath());
    // Weeks 0 to 4 give 2000, 1990, 1980, 1970 and 1960 mAh. Week 2 is spelt " aa 1", which groups
    // with "AA 1" because case and surrounding spaces are ignored.
    for (int week = 0; week < 5; ++week) {
        recorder.RecordCharge(0, week == 2 ? QStringLiteral(" aa 1") : QStringLiteral("AA 1"), T0 + 7 * week * DayMs,
                              HourMs, std::uint16_t(2000 - 10 * week), 1480, 1470);
        recorder.End();
    }
    // The sixth charge of the cell, 800 mAh and ended as closed. It is the cut one that the list,
    // chart and trend checks treat apart.
    recorder.RecordCharge(0, QStringLiteral("AA 1"), T0 + 35 * DayMs, HourMs, 800, 1400, 1400, ceClosed);
    recorder.RecordCharge(1, QStringLiteral("AA 2"), T0 + DayMs, HourMs, 1500, 1490, 1475);
    recorder.RecordCharge(1, QStringLiteral("AA 2"), T0 + 2 * DayMs, HourMs, 1400, 1490, 1476);
    recorder.End();
    recorder.RecordCharge(2, QStringLiteral("AA-2"), T0 + 3 * DayMs, HourMs, 1450, 1490, 1480);
    recorder.RecordCharge(3, QString(), T0 + 3 * DayMs + 2 * HourMs, HourMs, 900, 1450, 1450);
    recorder.End();
    // 5 weekly charges + 1 cut + 2 "AA 2" + 1 "AA-2" + 1 unlabelled = 10.
    QCOMPARE(StoredCharges().size(), std::size_t(10));
}

// The labels table's rows as the user reads them, " | " between rows.
void TestCellsView::cells_data()
{
    QTest::addColumn<TCharges>("charges");
    QTest::addColumn<QString>("rows");
    // Day 2's "a1" is the newest spelling. Last 1950 over best 2000 is 97.5 %, shown as 98%.
    QTest::newRow("case and surrounding spaces are one cell; the newest spelling names it")
        << TCharges{Charge(" a1", 0, 2000), Charge("A1 ", 1, 1900), Charge("a1", 2, 1950)}
        << "a1,3,2024-03-07,1950 mAh,2000 mAh,98%";
    // Channel index 0 is shown as 1 and index 2 as 3. Days 0 and 0.6 share a local day, so that
    // row counts 2, with the newer 1100 as last and best.
    QTest::newRow("unlabelled charges by channel and local day")
        << TCharges{Charge("", 0, 1000), Charge("", 0.6, 1100), Charge("", 0.7, 900), Charge("", 0.1, 800, ceIdle, 2)}
        << "通道 1，2024-03-05,2,2024-03-05,1100 mAh,1100 mAh,100% | 通道 1，2024-03-06,1,2024-03-06,900 mAh,900 "
           "mAh,100%"
           " | 通道 3，2024-03-05,1,2024-03-05,800 mAh,800 mAh,100%";
    // The closed 300 mAh charge still counts and dates the row, but last and best come from 1800
    // and 2000, giving 90%.
    QTest::newRow("last and best count complete charges only")
        << TCharges{Charge("A", 0, 2000), Charge("A", 1, 1800), Charge("A", 2, 300, ceClosed)}
        << "A,3,2024-03-07,1800 mAh,2000 mAh,90%";
    QTest::newRow("no complete charge: figures empty")
        << TCharges{Charge("B", 0, 500, ceAdapterLost), Charge("B", 1, 0, ceRunning)} << "B,2,2024-03-06,,,";
    // "A" and "b" come before the unlabelled row even though it is as old as "b".
    QTest::newRow("labelled cells by key before unlabelled ones")
        << TCharges{Charge("", 0, 100), Charge("b", 0, 200), Charge("A", 1, 300)}
        << "A,1,2024-03-06,300 mAh,300 mAh,100% | b,1,2024-03-05,200 mAh,200 mAh,100%"
           " | 通道 1，2024-03-05,1,2024-03-05,100 mAh,100 mAh,100%";
}

void TestCellsView::cells()
{
    QFETCH(TCharges, charges);
    QFETCH(QString, rows);
    QStringList shown;
    // Each cell's row texts are joined as TableText joins a table's columns, so both cases read
    // alike.
    for (const TCell &cell : GroupCells(charges))
        shown << CellRowTexts(cell).join(QLatin1Char(','));
    QCOMPARE(shown.join(QStringLiteral(" | ")), rows);
}

// The trend's text; the date the line meets 80 % of the best worked out by hand.
void TestCellsView::fadeTrend_data()
{
    QTest::addColumn<TCharges>("charges");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::int64_t>("reachesMs");
    TCharges even;
    for (int i = 0; i < 5; ++i)
        even.push_back(Charge("A", 10 * i, std::uint16_t(2000 - 20 * i)));
    // 2 mAh a day from 2000: 1600 at day 200.
    QTest::newRow("even fall") << even << "每 30 天下降 60 mAh，预计 2024-09-21 降到最佳容量的 80%" << T0 + 200 * DayMs;
    // Mean day 2, mean 1988 mAh; slope -60 / 10 = -6 a day, 2000 at day 0: 1600 at day 66 2/3.
    const TCharges scattered{Charge("A", 0, 2000), Charge("A", 1, 1990), Charge("A", 2, 2000),
                             Charge("A", 3, 1970), Charge("A", 4, 1980), Charge("A", 5, 100, ceClosed)};
    // 66 2/3 days × 86,400,000 ms = 5,760,000,000 ms after T0. The slope of −6 mAh a day gives 180
    // mAh per 30 days.
    QTest::newRow("scattered, a cut charge left out")
        << scattered << "每 30 天下降 180 mAh，预计 2024-05-11 降到最佳容量的 80%" << T0 + 5'760'000'000;
    TCharges four(even.begin(), even.begin() + 4);
    four.push_back(Charge("A", 50, 1000, ceClosed));
    four.push_back(Charge("A", 60, 900, ceProgramEnded));
    // Four complete charges are not enough, while the five in the cases above are. The two cut
    // ones do not make up the number.
    QTest::newRow("four complete and cut ones: too few") << four << "数据不足" << std::int64_t(0);
    TCharges flat;
    for (int i = 0; i < 5; ++i)
        flat.push_back(Charge("A", i, 2000));
    for (int i = 5; i < 8; ++i)
        flat.push_back(Charge("A", i, 400, ceClosed));
    // Five complete charges at 2000 have a zero slope. The three cut 400 mAh charges would give a
    // fall if counted.
    QTest::newRow("cut charges do not pull the line down") << flat << "没有下降" << std::int64_t(0);
    TCharges rising;
    for (int i = 0; i < 5; ++i)
        rising.push_back(Charge("A", i, std::uint16_t(1800 + 50 * i)));
    // Capacities 1800 to 2000 rise by 50 a day, so no end date is set.
    QTest::newRow("rising") << rising << "没有下降" << std::int64_t(0);
}

void TestCellsView::fadeTrend()
{
    QFETCH(TCharges, charges);
    QFETCH(QString, text);
    QFETCH(std::int64_t, reachesMs);
    const TFadeTrend trend = FadeTrendOf(charges);
    QCOMPARE(FadeTrendText(trend), text);
    // ReachesEndMs stays 0 whenever the text gives no date.
    QCOMPARE(trend.ReachesEndMs, reachesMs);
}

void TestCellsView::csvTexts_data()
{
    QTest::addColumn<TCharges>("history");
    QTest::addColumn<std::vector<TChargeFrames>>("compared");
    QTest::addColumn<QByteArray>("text");

    // The label holds a comma and quotes, so its field is wrapped in quotes with each inner quote
    // doubled. Channel 1 is written as 2 in the "#" column.
    TCharge quoted = Charge("AA, \"新\"", 0, 2012, ceIdle, 1);
    // 3,725,500 ms is 3725.5 s. The s column shows 3725, while the End time keeps the .500.
    quoted.EndedMs = T0 + 3'725'500;
    quoted.EnergyWh = 2.6789;
    // 1480 and 1472 mV are written as 1.480 and 1.472 V, and Drop mV is their difference, 8.
    // EnergyWh 2.6789 is written to three places as 2.679.
    quoted.PeakMilliVolts = 1480;
    quoted.FinalMilliVolts = 1472;
    quoted.MaxTemperature = 301;
    quoted.Recording = 7;
    // A charge with no label, channel 3 written as 4, and zero figures. Its fields print as 0,
    // 0.000 or empty.
    TCharge bare = Charge("", 1, 0, ceProgramEnded, 3);
    bare.EndedMs = bare.StartedMs + 60'000;
    bare.Recording = 8;
    QTest::newRow("history: a line per charge, a label quoted")
        << TCharges{quoted, bare} << std::vector<TChargeFrames>{}
        << QByteArray("Label,#,Start,End,s,mAh,Wh,Peak V,Final V,Drop mV,Temperature,End reason,Recording\r\n"
                      "\"AA, \"\"\xE6\x96\xB0\"\"\",2,2024-03-05T00:30:00.000Z,2024-03-05T01:32:05.500Z,3725,2012,"
                      "2.679,1.480,1.472,8,301,idle,7\r\n"
                      ",4,2024-03-06T00:30:00.000Z,2024-03-06T00:31:00.000Z,60,0,0.000,0.000,0.000,0,0,"
                      "program ended,8\r\n");

    const TCharge a = Charge("A1", 0, 2);
    const TCharge b = Charge("x,y", 1, 1);
    // Rows are whole seconds from each charge's own start. For a, second 0 takes the 0 ms frame,
    // second 1 the 1500 ms one, and second 2 the later of 2400 and 2900, so 1.325 V. For b, 900 ms
    // falls in second 0, nothing in second 1 (empty fields), and 2100 ms in second 2.
    const std::vector<TChargeFrames> compared{
        {a,
         {At(T0, 1300, 500, 0), At(T0 + 1500, 1310, 500, 1), At(T0 + 2400, 1320, 500, 2), At(T0 + 2900, 1325, 500, 2),
          At(T0 + 3000, 2999, 9999, 9, 0)}},
        {b,
         {At(T0 + DayMs + 900, 1200, 1000, 0),
          At(T0 + DayMs + 2100, 1250, 1000, 1),
          {T0 + DayMs + 3500, 0, 0, 0, 0, 1, 25, 0, 1, 1}}}};
    // The expected text ends at second 2. Neither a's Flag 0 frame at 3 s nor b's hand-built frame
    // at 3.5 s gives a row. The "x,y" headers are quoted for their comma, and times are in UTC.
    QTest::newRow("compare: a row per second, its last charging frame, gaps empty, the idle end left out")
        << TCharges{} << compared
        << QByteArray("s,A1 2024-03-05T00:30:00.000Z V,A1 2024-03-05T00:30:00.000Z mA,A1 2024-03-05T00:30:00.000Z mAh,"
                      "\"x,y 2024-03-06T00:30:00.000Z V\",\"x,y 2024-03-06T00:30:00.000Z mA\","
                      "\"x,y 2024-03-06T00:30:00.000Z mAh\"\r\n"
                      "0,1.300,500,0,1.200,1000,0\r\n"
                      "1,1.310,500,1,,,\r\n"
                      "2,1.325,500,2,1.250,1000,1\r\n");
}

void TestCellsView::csvTexts()
{
    QFETCH(TCharges, history);
    QFETCH(std::vector<TChargeFrames>, compared);
    QFETCH(QByteArray, text);
    // An empty history picks CompareCsv, so the compare case must leave its history empty.
    QCOMPARE(history.empty() ? CompareCsv(compared) : HistoryCsv(history), text);
}

// Ctrl+H shows every cell with its figures and the chosen cell's charges, chart and trend; a
// rename and a merge change the charges' labels in the store and the list, not the recordings'
// descriptions; the history goes to a file through the window's save dialog.
void TestCellsView::cellsViewListsRenamesMergesAndExports()
{
    TMainFixture f;
    ShowActive(*f.Form);
    // The export goes into the folder of the recordings file, which lies in the temporary
    // configuration.
    const QString exported = QDir(QFileInfo(TfrmMain::RecordingsPath()).path()).filePath(QStringLiteral("cells.csv"));
    bool done = false;
    // Registered before the action at the end opens the view. done is set only at the end, so the
    // check after the trigger proves that no comparison inside returned early.
    WhenModalUp<TfrmCells>([&](TfrmCells *View) {
        QTRY_VERIFY(!View->Loading());
        // "AA 2" and "AA-2" stay two cells, because a hyphen is not a space. The AA 2 cell's last
        // 1400 over best 1500 is 93.3 %, shown as 93%.
        QCOMPARE(TableText(View->lvCells),
                 QStringLiteral("AA 1,6,2024-04-09,1960 mAh,2000 mAh,98% | AA 2,2,2024-03-07,1400 mAh,1500 mAh,93%"
                                " | AA-2,1,2024-03-08,1450 mAh,1450 mAh,100% | 通道 4，2024-03-08,1,2024-03-08,900 mAh,"
                                "900 mAh,100%"));
        // The first cell is shown: newest charge first, the cut one hollow and not in the trend.
        QCOMPARE(TableText(View->lvCharges, {int(TChargeColumn::Start), int(TChargeColumn::Duration),
                                             int(TChargeColumn::Capacity), int(TChargeColumn::Ending)})
                     .split(QStringLiteral(" | "))
                     .mid(0, 2),
                 QStringList({QStringLiteral("2024-04-09 08:30,0:59,800 mAh,端口关闭"),
                              QStringLiteral("2024-04-02 08:30,1:00,1960 mAh,充电完成")}));
        // The five weekly charges, the one cut charge, and a trend line drawn through two points.
        QCOMPARE(View->Chart->Complete->dataCount(), 5);
        QCOMPARE(View->Chart->Cut->dataCount(), 1);
        QCOMPARE(View->Chart->Trend->dataCount(), 2);
        // 10 mAh a week from 2000: 1600 after 280 days.
        QCOMPARE(View->lblTrend->text(), QStringLiteral("每 30 天下降 43 mAh，预计 2024-12-10 降到最佳容量的 80%"));
        SelectRows(View->lvCells, {QStringLiteral("AA-2")});
        // One charge is too few for a trend. A single selected cell still allows renaming.
        QCOMPARE(View->lblTrend->text(), QStringLiteral("数据不足"));
        QVERIFY(View->btnRename->isEnabled());

        SelectRows(View->lvCells, {QStringLiteral("AA 1")});
        AnswerInput(QStringLiteral("Eneloop 1"));
        View->btnRename->click();
        QTRY_VERIFY(!View->Loading());
        // The list re-sorts by the new name, so "Eneloop 1" moves after "AA-2". The current row
        // follows the renamed cell.
        QTRY_COMPARE(TableText(View->lvCells, {0, 1}),
                     QStringLiteral("AA 2,2 | AA-2,1 | Eneloop 1,6 | 通道 4，2024-03-08,1"));
        QCOMPARE(View->lvCells->currentItem()->text(0), QStringLiteral("Eneloop 1"));

        SelectRows(View->lvCells, {QStringLiteral("AA 2"), QStringLiteral("AA-2")});
        // Two selected cells disable renaming but still allow a merge.
        QVERIFY(!View->btnRename->isEnabled());
        AnswerInput(QStringLiteral("AA 2"));
        View->btnMerge->click();
        QTRY_VERIFY(!View->Loading());
        // Merging adds the two cells' counts: 2 + 1 = 3.
        QTRY_COMPARE(TableText(View->lvCells, {0, 1}), QStringLiteral("AA 2,3 | Eneloop 1,6 | 通道 4，2024-03-08,1"));

        // The driver is created before the click that opens the save dialog. The test waits until
        // it reports one dialog.
        TDialogDriver driver(exported);
        View->btnExport->click();
        QTRY_COMPARE(driver.Count, 1);
        // Closing the modal view lets the trigger below return.
        View->reject();
        done = true;
    });
    f.Form->actFileCells->trigger();
    QVERIFY(done);
    QCOMPARE(f.Form->actFileCells->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));

    // The count of 6 includes the " aa 1" charge, which the rename relabelled with the rest of its
    // cell.
    const std::vector<TCharge> stored = StoredCharges();
    QMap<QString, int> labels;
    for (const TCharge &charge : stored)
        ++labels[charge.Label];
    QCOMPARE(labels,
             (QMap<QString, int>{{QString(), 1}, {QStringLiteral("AA 2"), 3}, {QStringLiteral("Eneloop 1"), 6}}));
    TRecordingStore store;
    store.Open(TfrmMain::RecordingsPath());
    QStringList descriptions;
    // Descriptions[0] and [2] belong to channels 0 and 2. They keep the old labels after the
    // rename and merge.
    for (const TRecordingInfo &info : store.List())
        descriptions << info.Descriptions[0] + QLatin1Char('/') + info.Descriptions[2];
    QVERIFY2(descriptions.contains(QStringLiteral("AA 1/")), qPrintable(descriptions.join(QLatin1Char(';'))));
    QVERIFY2(descriptions.contains(QStringLiteral("/AA-2")), qPrintable(descriptions.join(QLatin1Char(';'))));

    const QByteArrayList lines = FileLines(exported);
    // One header line and one line per stored charge.
    QCOMPARE(lines.size(), 1 + 10);
    QCOMPARE(lines.join('\n') + '\n', HistoryCsv(stored));
    // The first data line is the week-0 charge under its new name: channel 0 written as 1, 3600 s,
    // 2000 mAh.
    QVERIFY(lines[1].startsWith("Eneloop 1,1,2024-03-05T00:30:00.000Z,2024-03-05T01:30:00.000Z,3600,2000,"));
}

// The compare window over two charges of a cell: one colour and legend entry each, the read-out,
// zoom on one time axis for the three plots, the CSV and the picture written through the
// window's save dialog.
void TestCellsView::chargesComparedFromTheCellsView()
{
    TMainFixture f;
    ShowActive(*f.Form);
    const QDir folder(QFileInfo(TfrmMain::RecordingsPath()).path());
    bool done = false;
    QString label;
    QSize pictureSize;
    WhenModalUp<TfrmCells>([&](TfrmCells *View) {
        QTRY_VERIFY(!View->Loading());
        // The cell of six charges, whatever its name now: its two newest, 1960 mAh and a cut 800.
        SelectRows(View->lvCells, {QStringLiteral("6")}, int(TCellColumn::Count));
        label = View->lvCells->selectedItems().value(0)->text(0);
        View->lvCharges->topLevelItem(0)->setSelected(true);
        // The Compare button needs two charges selected.
        QVERIFY(!View->btnCompare->isEnabled());
        View->lvCharges->topLevelItem(1)->setSelected(true);
        QVERIFY(View->btnCompare->isEnabled());
        View->btnCompare->click();
        TfrmCompare *compare = nullptr;
        QTRY_VERIFY((compare = View->findChild<TfrmCompare *>()) && !compare->Loading());
        TCompareChart *chart = compare->Chart;
        // Six graphs for two charges, but one legend entry per charge.
        QCOMPARE(chart->graphCount(), 6);
        QCOMPARE(chart->legend->itemCount(), 2);
        QStringList names;
        for (int i = 0; i < chart->legend->itemCount(); ++i)
            names << static_cast<QCPPlottableLegendItem *>(chart->legend->item(i))->plottable()->name();
        QCOMPARE(names, QStringList({label + QStringLiteral("，2024-04-02，1960 mAh"),
                                     label + QStringLiteral("，2024-04-09，800 mAh")}));
        // The test expects graphs 0 and 3 to differ in colour.
        QVERIFY(chart->graph(0)->pen().color() != chart->graph(3)->pen().color());

        // Half an hour in (and a little more, past the frame there): each charge's values.
        QCPAxis *time = chart->Plots.back()->axis(QCPAxis::atBottom);
        QStringList readout;
        // ReadoutAt takes a pixel, so the axis value is converted first. Values.back() is the mAh,
        // about half of 1960 and of 800.
        for (const TReadout::TLine &line : chart->ReadoutAt(time->coordToPixel(0.5 + 1.0 / 1440)).Lines)
            readout << line.Values.back().Text;
        QCOMPARE(readout, QStringList({QStringLiteral("980 mAh"), QStringLiteral("400 mAh")}));

        const QCPRange all = time->range();
        const QPoint middle = chart->PlotArea().center();
        // An angle delta of 120 is one wheel notch away from the user, sent at the centre of the
        // plot area.
        QWheelEvent wheel(middle, chart->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QVERIFY(time->range().size() < all.size());
        // Every plot's time axis must follow the zoomed one.
        for (QCPAxisRect *plot : chart->Plots)
            QCOMPARE(plot->axis(QCPAxis::atBottom)->range(), time->range());
        QTest::keyClick(chart, Qt::Key_Home);
        QCOMPARE(time->range(), all);

        {
            // Each driver lives in its own block, so only one waits on a save dialog at a time.
            TDialogDriver driver(folder.filePath(QStringLiteral("compare.csv")));
            compare->btnExport->click();
            QTRY_COMPARE(driver.Count, 1);
        }
        // The chart size is taken before saving, to compare with the saved picture.
        pictureSize = chart->size();
        {
            // The path has no extension, and the file is read back as compare.png.
            TDialogDriver driver(folder.filePath(QStringLiteral("compare")), 3);
            compare->btnSavePicture->click();
            QTRY_COMPARE(driver.Count, 1);
        }
        compare->close();
        View->reject();
        done = true;
    });
    f.Form->actFileCells->trigger();
    QVERIFY(done);

    const QByteArrayList lines = FileLines(folder.filePath(QStringLiteral("compare.csv")));
    QVERIFY(lines.size() > 700);
    // The first header column after "s" belongs to the older of the two charges.
    QVERIFY2(lines[0].startsWith("s," + label.toUtf8() + " 2024-04-02T00:30:00.000Z V,"), lines[0].constData());
    // Second 0: the older charge at 1.258 V and 1000 mA, then the newer at 1.190 V, both at 0 mAh.
    QCOMPARE(lines[1], QByteArray("0,1.258,1000,0,1.190,1000,0\r"));
    QCOMPARE(QImage(folder.filePath(QStringLiteral("compare.png"))).size(), pictureSize);
}

// From the recordings dialog: the picker lists the chosen recording's charges; two picked open
// the compare window over the dialog.
void TestCellsView::chargesComparedFromTheRecordingsDialog()
{
    TMainFixture f;
    ShowActive(*f.Form);
    bool done = false;
    WhenModalUp<TfrmRecordings>([&](TfrmRecordings *Dialog) {
        QTRY_VERIFY(!Dialog->Loading());
        // The recording is chosen by its descriptions column.
        SelectRows(Dialog->lvRecordings, {QStringLiteral("AA 2")}, int(TRecordingColumn::Descriptions));
        QVERIFY(Dialog->btnCompare->isEnabled());
        // Registered inside the dialog's callback, before the click that opens the picker.
        WhenModalUp<TfrmChargePicker>([](TfrmChargePicker *Picker) {
            QTRY_VERIFY(!Picker->Loading());
            // The picker's table has one leading column before the charge columns, hence 1 +
            // Capacity. The 1400 mAh charge, the newer one, is listed first.
            QCOMPARE(TableText(Picker->lvCharges, {0, 1 + int(TChargeColumn::Capacity)}),
                     QStringLiteral("AA 2,1400 mAh | AA 2,1500 mAh"));
            Picker->lvCharges->topLevelItem(0)->setSelected(true);
            QVERIFY(!Picker->btnCompare->isEnabled());
            Picker->lvCharges->topLevelItem(1)->setSelected(true);
            Picker->btnCompare->click();
        });
        Dialog->btnCompare->click();
        TfrmCompare *compare = nullptr;
        QTRY_VERIFY((compare = Dialog->findChild<TfrmCompare *>()) && !compare->Loading());
        QCOMPARE(compare->Chart->legend->itemCount(), 2);
        compare->close();
        Dialog->reject();
        done = true;
    });
    f.Form->actFileRecordings->trigger();
    QVERIFY(done);
}

// Builds a main function that creates the application and runs every private slot of the test
// object.
QTEST_MAIN(TestCellsView)
#include "tst_cells_view.moc"
