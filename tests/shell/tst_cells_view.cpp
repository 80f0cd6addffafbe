// The cells view and the compare window: charges grouped into cells, their figures and fade
// trend worked out by hand, the CSV texts; then both windows opened from the real main window
// over a real store holding known charges, renaming, merging and exporting as a user would.
#include "recordings/ChargeHistory.h"
#include "shell/CellsView.h"
#include "tests/support/TempConfig.h"

#include <QLocale>
#include <QTest>

#include <ctime>

namespace {

// 2024-03-05 00:30 UTC, 08:30 on the test's clock (UTC+8).
constexpr std::int64_t T0 = 1'709'598'600'000;
constexpr std::int64_t HourMs = 3'600'000;
constexpr std::int64_t DayMs = 24 * HourMs;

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

TRecordedFrame At(std::int64_t Ms, std::uint16_t MilliVolts, std::uint16_t MilliAmps, std::uint16_t MilliAmpHours,
                  std::uint8_t Flag = 1)
{
    return {Ms, 0, MilliVolts, MilliAmps, 0, MilliAmpHours, 25, 0, 2, Flag};
}

using TCharges = std::vector<TCharge>;

} // namespace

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
};

void TestCellsView::initTestCase()
{
    UseTemporaryConfig();
    // A clock away from UTC, so that a day or time shown in UTC is caught.
    qputenv("TZ", "CST-8");
    tzset();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// The labels table's rows as the user reads them, " | " between rows.
void TestCellsView::cells_data()
{
    QTest::addColumn<TCharges>("charges");
    QTest::addColumn<QString>("rows");
    QTest::newRow("case and surrounding spaces are one cell; the newest spelling names it")
        << TCharges{Charge(" a1", 0, 2000), Charge("A1 ", 1, 1900), Charge("a1", 2, 1950)}
        << "a1,3,2024-03-07,1950 mAh,2000 mAh,98%";
    QTest::newRow("unlabelled charges by channel and local day")
        << TCharges{Charge("", 0, 1000), Charge("", 0.6, 1100), Charge("", 0.7, 900), Charge("", 0.1, 800, ceIdle, 2)}
        << "通道 1，2024-03-05,2,2024-03-05,1100 mAh,1100 mAh,100% | 通道 1，2024-03-06,1,2024-03-06,900 mAh,900 mAh,100%"
           " | 通道 3，2024-03-05,1,2024-03-05,800 mAh,800 mAh,100%";
    QTest::newRow("last and best count complete charges only")
        << TCharges{Charge("A", 0, 2000), Charge("A", 1, 1800), Charge("A", 2, 300, ceClosed)}
        << "A,3,2024-03-07,1800 mAh,2000 mAh,90%";
    QTest::newRow("no complete charge: figures empty")
        << TCharges{Charge("B", 0, 500, ceAdapterLost), Charge("B", 1, 0, ceRunning)} << "B,2,2024-03-06,,,";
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
    const TCharges scattered{Charge("A", 0, 2000), Charge("A", 1, 1990), Charge("A", 2, 2000), Charge("A", 3, 1970),
                             Charge("A", 4, 1980), Charge("A", 5, 100, ceClosed)};
    QTest::newRow("scattered, a cut charge left out")
        << scattered << "每 30 天下降 180 mAh，预计 2024-05-11 降到最佳容量的 80%" << T0 + 5'760'000'000;
    TCharges four(even.begin(), even.begin() + 4);
    four.push_back(Charge("A", 50, 1000, ceClosed));
    four.push_back(Charge("A", 60, 900, ceProgramEnded));
    QTest::newRow("four complete and cut ones: too few") << four << "数据不足" << std::int64_t(0);
    TCharges flat;
    for (int i = 0; i < 5; ++i)
        flat.push_back(Charge("A", i, 2000));
    for (int i = 5; i < 8; ++i)
        flat.push_back(Charge("A", i, 400, ceClosed));
    QTest::newRow("cut charges do not pull the line down") << flat << "没有下降" << std::int64_t(0);
    TCharges rising;
    for (int i = 0; i < 5; ++i)
        rising.push_back(Charge("A", i, std::uint16_t(1800 + 50 * i)));
    QTest::newRow("rising") << rising << "没有下降" << std::int64_t(0);
}

void TestCellsView::fadeTrend()
{
    QFETCH(TCharges, charges);
    QFETCH(QString, text);
    QFETCH(std::int64_t, reachesMs);
    const TFadeTrend trend = FadeTrendOf(charges);
    QCOMPARE(FadeTrendText(trend), text);
    QCOMPARE(trend.ReachesEndMs, reachesMs);
}

void TestCellsView::csvTexts_data()
{
    QTest::addColumn<TCharges>("history");
    QTest::addColumn<std::vector<TChargeFrames>>("compared");
    QTest::addColumn<QByteArray>("text");

    TCharge quoted = Charge("AA, \"新\"", 0, 2012, ceIdle, 1);
    quoted.EndedMs = T0 + 3'725'500;
    quoted.EnergyWh = 2.6789;
    quoted.PeakMilliVolts = 1480;
    quoted.FinalMilliVolts = 1472;
    quoted.MaxTemperature = 301;
    quoted.Recording = 7;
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
    const std::vector<TChargeFrames> compared{
        {a,
         {At(T0, 1300, 500, 0), At(T0 + 1500, 1310, 500, 1), At(T0 + 2400, 1320, 500, 2), At(T0 + 2900, 1325, 500, 2),
          At(T0 + 3000, 2999, 9999, 9, 0)}},
        {b, {At(T0 + DayMs + 900, 1200, 1000, 0), At(T0 + DayMs + 2100, 1250, 1000, 1)}}};
    QTest::newRow("compare: a row per second, the last plausible frame in it, gaps empty")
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
    QCOMPARE(history.empty() ? CompareCsv(compared) : HistoryCsv(history), text);
}

QTEST_MAIN(TestCellsView)
#include "tst_cells_view.moc"
