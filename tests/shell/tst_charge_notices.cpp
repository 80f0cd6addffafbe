// The notice when a charge is done: when it is due over sequences of frames, and the real main
// window's call to a notification service of the test's own on a private session bus.
#include "MainFixture.h"
#include "display/DataBox.h"
#include "display/ExportLines.h"
#include "settings/PortTable.h"
#include "shell/AppModule.h"
#include "shell/ChargeNotices.h"
#include "shell/DesktopNotifier.h"
#include "shell/NoticeBar.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopServices.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempConfig.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

namespace {

class TRecordingSink : public TNoticeSink
{
public:
    QStringList Shown;
    void ShowNotice(const TChargeNotice &Notice) override
    {
        Shown << QStringLiteral("%1|%2|%3").arg(Notice.ChannelIndex).arg(Notice.Summary, Notice.Body);
    }
};

} // namespace

class TestChargeNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
        PortTable::InstallPortLookup();
        QVERIFY(FBus.IsValid());
    }

    void init()
    {
        FNotifications.Reset();
        QVERIFY(FHost.Join());
    }

    // Frames of channel 2 as "<second><kind>": W charging (capacity 2000 + second, working
    // time 2:15 plus the minutes since 0), I idle with 2703 mAh, i idle without a capacity,
    // X an implausible frame, M a frame missing from its group.
    void DecidesWhenAChargeIsDone_data()
    {
        QTest::addColumn<QString>("Frames");
        QTest::addColumn<bool>("Enabled");
        QTest::addColumn<QString>("Description");
        QTest::addColumn<QStringList>("Expected");
        const QString done = QStringLiteral("1|通道 2 充电完成|");
        QTest::newRow("59 s is too short") << "0W 30W 59I" << true << "" << QStringList();
        QTest::newRow("61 s") << "0W 30W 61I 62I 90I" << true << "" << QStringList{done + "2703 mAh, 2:15"};
        QTest::newRow("implausible frame") << "0W 61X 62W 70I" << true << "" << QStringList{done + "2703 mAh, 2:16"};
        QTest::newRow("missing group frame")
            << "0W 30M 61M 62W 125W 130M 131I" << true << "" << QStringList{done + "2703 mAh, 2:17"};
        QTest::newRow("capacity of the last charging frame")
            << "0W 61W 62i" << true << "" << QStringList{done + "2061 mAh, 2:16"};
        QTest::newRow("second charge") << "0W 61I 62I 100W 130I 200W 300I" << true << ""
                                       << QStringList{done + "2703 mAh, 2:15", done + "2703 mAh, 2:18"};
        QTest::newRow("short charge after a long one resets")
            << "0W 61I 100W 150I" << true << "" << QStringList{done + "2703 mAh, 2:15"};
        QTest::newRow("description") << "0W 61I" << true << "左边"
                                     << QStringList{QStringLiteral("1|通道 2 - 左边 充电完成|2703 mAh, 2:15")};
        QTest::newRow("option off") << "0W 61I" << false << "" << QStringList();
        QTest::newRow("never charged") << "0I 100I 200X" << true << "" << QStringList();
    }

    void DecidesWhenAChargeIsDone()
    {
        QFETCH(QString, Frames);
        QFETCH(bool, Enabled);
        QFETCH(QString, Description);
        QFETCH(QStringList, Expected);
        TRecordingSink sink;
        TChargeNotices notices(
            sink,
            [&](int Index) {
                return ChannelLabel(TChannelRow{Index, csIdle, Description});
            },
            [&] { return Enabled; });
        std::int64_t now = 0;
        notices.Clock = [&] { return now; };
        for (const QString &frame : Frames.split(QLatin1Char(' '))) {
            const int second = frame.chopped(1).toInt();
            const QChar kind = frame.back();
            now = second * 1000LL + 5'000'000;
            const auto capacity = static_cast<std::uint16_t>(kind == 'W' ? 2000 + second : kind == 'I' ? 2703 : 0);
            const auto minutes = static_cast<std::uint16_t>(kind == 'W' ? 135 + second / 60 : 0);
            notices.Report(1, kind != 'X' && kind != 'M', kind == 'W', capacity, minutes);
            // Another channel's frames never end channel 2's charge.
            notices.Report(0, true, false, 0, 0);
        }
        QCOMPARE(sink.Shown, Expected);
    }

    // The real window ends a charge with one Notify to the service; an implausible frame on
    // the way is no end. The window's notice bar keeps the notice until dismissed whatever the
    // desktop did; without a service, or one that does not answer in time, the tray shows it
    // where there is one (offscreen has none). A service given up is not waited for again
    // while its Notify is unanswered; a channel's next notice replaces its last.
    // Alerts: off, the process holds no internet socket; on, each notice is one request with
    // its texts; to an address that never answers, the window goes on and its port hint says
    // the failure once.
    void WindowNotifiesOnTheSessionBus_data()
    {
        QTest::addColumn<QString>("Service");
        QTest::addColumn<int>("Route");
        QTest::addColumn<QString>("Description");
        QTest::addColumn<QStringList>("Calls");
        QTest::addColumn<QString>("Alerts");
        const QString call = QStringLiteral("Korvane|通道 2 充电完成|2703 mAh, 2:15");
        QTest::newRow("service answers") << "answers" << int(nrBus) << "" << QStringList{call} << "off";
        QTest::newRow("no service") << "absent" << int(nrWindow) << "左边" << QStringList() << "answers";
        QTest::newRow("service hangs") << "hangs" << int(nrWindow) << "" << QStringList{call} << "silent";
    }

    void WindowNotifiesOnTheSessionBus()
    {
        QFETCH(QString, Service);
        QFETCH(int, Route);
        QFETCH(QString, Description);
        QFETCH(QStringList, Calls);
        QFETCH(QString, Alerts);
        FNotifications.Holding = Service == QLatin1String("hangs");
        if (Service == QLatin1String("absent"))
            FHost.Leave();
        TMainFixture f;
        std::int64_t now = 0;
        f.Form->ChargeNotices->Clock = [&] { return now; };
        // Channel 1 at Current at time At, the others idle.
        const auto feed = [&](std::int64_t At, std::uint16_t Voltage, std::uint16_t Current, std::uint16_t Minutes,
                              std::uint16_t Capacity) {
            now = At;
            for (int channel = 0; channel < ChannelCount; ++channel)
                f.Feed(channel == 1 ? MakeFrame(channel, Voltage, Current, Minutes, Capacity)
                                    : MakeFrame(channel, 1300, 0));
        };
        std::unique_ptr<TRecordingHttpServer> server;
        if (Alerts != QLatin1String("off")) {
            server = std::make_unique<TRecordingHttpServer>(QList<int>{Alerts == QLatin1String("silent") ? 0 : 200});
            SendAlertsTo(*f.Form, *server);
        }
        const auto alertHint = [&] {
            return f.Form->StatusBarPanels->Panels[0]->toolTip().count(QStringLiteral("提醒发送失败：服务器没有回答"));
        };
        // The window's thread keeps answering a timer throughout.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(20);
        f.OpenIn(fmSingle);
        f.Session().Rows[1].Description = Description;
        feed(0, 1400, 900, 134, 2650);
        feed(30'000, 3000, 0, 0, 2680); // implausible voltage, no current
        feed(61'000, 1450, 900, 135, 2700);
        QTest::qWait(100);
        QCOMPARE(f.Form->Notifier->LastRoute(), nrNone);
        QVERIFY(f.Form->Notices->Texts().isEmpty());

        feed(62'000, 1420, 0, 0, 2703);
        feed(62'000, 1420, 0, 0, 2703);
        const QString channel = Description.isEmpty() ? QStringLiteral("通道 2") : QStringLiteral("通道 2 - 左边");
        QCOMPARE(f.Form->Notices->Texts(), QStringList{channel + QStringLiteral(" 充电完成：2703 mAh, 2:15")});
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Form->Notifier->LastRoute()), Route, 5000);
        QTRY_COMPARE(FNotifications.Log.Peek(), Calls);
        QTest::qWait(200);
        QCOMPARE(FNotifications.Log.Peek(), Calls);
        if (Alerts == QLatin1String("answers")) {
            QCOMPARE(server->Requests.size(), 1);
            QCOMPARE(server->Requests[0].Headers.value("title"), (channel + QStringLiteral(" 充电完成")).toUtf8());
            QCOMPARE(server->Requests[0].Body, QByteArray("2703 mAh, 2:15"));
        } else if (Alerts == QLatin1String("silent")) {
            QTRY_COMPARE_WITH_TIMEOUT(alertHint(), 1, 5000);
            QCOMPARE(server->Requests.size(), 3);
        }

        QSignalSpy shown(f.Form->Notifier, &TDesktopNotifier::NoticeShown);
        feed(100'000, 1400, 900, 10, 100);
        feed(170'000, 1420, 0, 0, 2800);
        // Given up, the service is not waited for again while its Notify is open.
        if (Service == QLatin1String("hangs"))
            QCOMPARE(shown.count(), 1);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(f.Form->Notices->Texts(), QStringList{channel + QStringLiteral(" 充电完成：2800 mAh, 0:10")});
        QCOMPARE(FNotifications.Log.Peek().size(), Calls.size() + (Service == QLatin1String("answers") ? 1 : 0));
        if (Alerts == QLatin1String("off")) {
            QCOMPARE(NetworkSocketsOfThisProcess(), QStringList());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(server->Requests.size(), Alerts == QLatin1String("answers") ? 2 : 6, 5000);
            QTest::qWait(100);
            QCOMPARE(alertHint(), Alerts == QLatin1String("silent") ? 1 : 0);
            QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        }
    }

    // The simulated charger, ten model seconds a frame at line rate, takes channel 1 to full
    // in about 15 s: one notice, with the capacity and working time the frames carried. The
    // window's clock runs at the model's pace, 600 times real time.
    void SimulatedChargeGivesOneNotice()
    {
        constexpr int Com = 209;
        TSimProcess sim({"--fast", "--quiet", "--scale", "10", "--com", QString::number(Com)});
        QVERIFY(!sim.WaitForLine(QStringLiteral("com ")).isEmpty());
        TfrmMain form;
        form.show();
        QElapsedTimer real;
        real.start();
        form.ChargeNotices->Clock = [&] { return real.elapsed() * 600; };
        form.ReopenPort(Com);
        QTRY_COMPARE_WITH_TIMEOUT(FNotifications.Log.Peek().size(), 1, 90000);

        // The last charging line of channel 1 holds the working time, its next line the final
        // capacity.
        uint minutes = 0;
        QString capacity;
        const auto &lines = form.Reception->ExportLines;
        for (std::size_t i = 1; i < lines.Count(); ++i) {
            const QStringList line = lines.LineText(i).split(QLatin1Char(','));
            if (line[1] != QLatin1String("1"))
                continue;
            if (line[3].toUInt() > 0) {
                minutes = line[5].toUInt();
                capacity.clear();
            } else if (capacity.isEmpty()) {
                capacity = line[6];
            }
        }
        QVERIFY(minutes > 60);
        QCOMPARE(FNotifications.Log.Peek()[0], QStringLiteral("Korvane|通道 1 充电完成|%1 mAh, %2:%3")
                                                   .arg(capacity)
                                                   .arg(minutes / 60)
                                                   .arg(minutes % 60, 2, 10, QLatin1Char('0')));

        // Idle from then on: no second notice.
        QTest::qWait(1000);
        QCOMPARE(FNotifications.Log.Peek().size(), 1);
        TBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(form.close());
    }

private:
    TPrivateBus FBus;
    TNotificationService FNotifications;
    TServiceHost FHost{FBus.Address(), QStringLiteral("org.freedesktop.Notifications"),
                       QStringLiteral("/org/freedesktop/Notifications"), FNotifications};
};

QTEST_MAIN(TestChargeNotices)
#include "tst_charge_notices.moc"
