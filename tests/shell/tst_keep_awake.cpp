// Keeping the computer awake while a channel charges, through the real main window: the sleep
// locks it takes and gives back are checked on private buses, at services of the test's own
// that answer, hang, answer late or restart.
#include "MainFixture.h"
#include "resources/Texts.h"
#include "shell/AppModule.h"
#include "tests/support/DesktopServices.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempConfig.h"

#include <QProcess>

#include <csignal>

namespace {

QString PortHint(TMainFixture &F) { return F.Form->StatusBarPanels->Panels[0]->toolTip(); }

// "awake", "failed" (could not be kept awake) or "none".
QString HintState(TMainFixture &F)
{
    const QString hint = PortHint(F);
    if (hint.contains(LoadStr(TTextId::PortKeepingAwake)))
        return QStringLiteral("awake");
    return hint.contains(LoadStr(TTextId::PortNotKeptAwake)) ? QStringLiteral("failed") : QStringLiteral("none");
}

// Channel Charging draws 1500 mA, the others nothing.
void FeedCharging(TMainFixture &F, int Charging)
{
    for (int channel = 0; channel < ChannelCount; ++channel)
        F.Feed(MakeFrame(channel, 4100, channel == Charging ? 1500 : 0, 3, 120));
}

int CountStarting(const QStringList &Calls, const QString &Prefix)
{
    return static_cast<int>(
        std::count_if(Calls.begin(), Calls.end(), [&](const QString &C) { return C.startsWith(Prefix); }));
}

} // namespace

class TestKeepAwake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryConfig();
        InitializeModules();
        QVERIFY(FSessionBus.IsValid());
        QVERIFY(FSystemBus.IsValid());
    }

    // Each test starts with the screen saver answering and no logind.
    void init()
    {
        FScreenSaver.Reset();
        FLogin.Reset();
        QVERIFY(FSaverHost.Join());
        FLoginHost.Leave();
    }

    // No test leaves a lock behind: every lock a service handed out was given back.
    void cleanup()
    {
        QTRY_COMPARE(FScreenSaver.Outstanding(), 0);
        FLogin.Reset();
        QTRY_COMPARE(FLogin.Outstanding(), 0);
    }

    // Each row a script run on the real window. Services: those on the bus, "login" and "saver",
    // ":hangs" where they take calls and answer none. Script: "charge[:<channel>]" feeds that
    // channel charging (0 by default), "idle" or "current:<mA>" every channel at no current or
    // that one; "hint:<awake|failed|none>" awaits the port hint, "receiving" checks it still names
    // the port's state; "login:<n>"/"saver:<n>" await the Inhibit calls each service had so far
    // and check their arguments; "open:<n>" awaits logind's locks still open; "hold-saver" makes
    // the screen saver hang, and "answer-<login|saver>" sends the late answers and answers from
    // then on; "restart-login" takes logind off the bus and back, answering; "released:<n>"
    // awaits logind's lock n closed; "uninhibit" awaits the screen saver's last cookie given back
    // once; "close" closes the port, "option:<on|off>" sets the option, "end" ends the program,
    // "wait" lets 100 ms pass.
    void LockFollowsChargingAndServices_data()
    {
        QTest::addColumn<QString>("Services");
        QTest::addColumn<QString>("Script");
        // One screen saver lock however many channels charge and however many frames come.
        const QString locked =
            "idle wait saver:0 hint:none charge:2 current:900 charge hint:awake charge saver:1 receiving ";
        QTest::newRow("screen saver: all channels idle")
            << "saver" << locked + "current:10 uninhibit hint:none charge:1 hint:awake saver:2";
        QTest::newRow("screen saver: port closed")
            << "saver" << locked + "close uninhibit hint:none charge:1 wait saver:1 hint:none";
        // Switched on again while a channel charges: the lock is taken at once.
        QTest::newRow("screen saver: option off")
            << "saver"
            << locked + "option:off uninhibit hint:none charge:1 wait saver:1 hint:none option:on hint:awake saver:2";
        QTest::newRow("screen saver: program ends") << "saver" << locked + "end uninhibit saver:1";
        QTest::newRow("screen saver: all channels idle, UnInhibit hangs")
            << "saver" << locked + "hold-saver current:10 uninhibit hint:none answer-saver charge:1 hint:awake saver:2";
        QTest::newRow("screen saver: program ends, UnInhibit hangs")
            << "saver" << locked + "hold-saver end uninhibit saver:1";
        QTest::newRow("logind's lock is a descriptor closed on release, the screen saver not asked")
            << "login saver"
            << "charge charge hint:awake login:1 open:1 idle released:0 hint:none charge login:2 hint:awake open:1 "
               "end released:1 saver:0";
        QTest::newRow("neither there: could not be kept awake")
            << ""
            << "charge hint:failed idle hint:none charge hint:failed";
        QTest::newRow("logind hangs: given up for the screen saver, asked once, its late lock given back")
            << "login:hangs saver"
            << "charge hint:awake login:1 saver:1 idle uninhibit hint:none charge hint:awake saver:2 login:1 "
               "answer-login released:0";
        QTest::newRow("screen saver hangs: could not be kept awake until its late lock comes")
            << "saver:hangs"
            << "charge hint:failed answer-saver hint:awake idle uninhibit";
        QTest::newRow("a lock answered after charging ended is given back")
            << "saver:hangs"
            << "charge saver:1 idle hint:none answer-saver uninhibit hint:none";
        QTest::newRow("logind restarted while asked is asked again")
            << "login:hangs"
            << "charge login:1 restart-login hint:awake login:2 idle released:1";
    }

    void LockFollowsChargingAndServices()
    {
        QFETCH(QString, Services);
        QFETCH(QString, Script);
        FLogin.Holding = Services.contains(QLatin1String("login:hangs"));
        FScreenSaver.Holding = Services.contains(QLatin1String("saver:hangs"));
        if (Services.contains(QLatin1String("login")))
            QVERIFY(FLoginHost.Join());
        if (!Services.contains(QLatin1String("saver")))
            FSaverHost.Leave();
        const QString reason = LoadStr(TTextId::KeepAwakeReason);
        TMainFixture f;
        f.OpenIn(fmSingle);
        for (const QString &step : Script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString what = step.section(QLatin1Char(':'), 0, 0);
            const QString value = step.section(QLatin1Char(':'), 1);
            if (what == QLatin1String("charge")) {
                FeedCharging(f, value.toInt());
            } else if (what == QLatin1String("idle") || what == QLatin1String("current")) {
                f.FeedStep(4100, static_cast<std::uint16_t>(value.toInt()));
            } else if (what == QLatin1String("hint")) {
                QTRY_COMPARE_WITH_TIMEOUT(HintState(f), value, 8000);
            } else if (what == QLatin1String("receiving")) {
                QVERIFY(PortHint(f).contains(LoadStr(TTextId::PortStateReceiving)));
            } else if (what == QLatin1String("login")) {
                QTRY_COMPARE(CountStarting(FLogin.Log.Peek(), QStringLiteral("Inhibit ")), value.toInt());
                const QString call = QStringLiteral("Inhibit sleep:idle Korvane %1 block").arg(reason);
                QCOMPARE(CountStarting(FLogin.Log.Peek(), call), value.toInt());
            } else if (what == QLatin1String("saver")) {
                QTRY_COMPARE(CountStarting(FScreenSaver.Log.Peek(), QStringLiteral("Inhibit ")), value.toInt());
                QCOMPARE(CountStarting(FScreenSaver.Log.Peek(), "Inhibit Korvane " + reason + ' '), value.toInt());
            } else if (what == QLatin1String("open")) {
                QTRY_COMPARE(FLogin.Outstanding(), value.toInt());
            } else if (what == QLatin1String("hold-saver")) {
                FScreenSaver.Holding = true;
            } else if (what == QLatin1String("answer-login") || what == QLatin1String("answer-saver")) {
                TFakeService &service =
                    what.endsWith(QLatin1String("login")) ? static_cast<TFakeService &>(FLogin) : FScreenSaver;
                QTRY_VERIFY(service.HeldCount() > 0);
                service.Holding = false;
                service.AnswerHeld();
            } else if (what == QLatin1String("restart-login")) {
                // Logged before it is held: restarted earlier, the call would be answered.
                QTRY_VERIFY(FLogin.HeldCount() > 0);
                FLoginHost.Leave();
                FLogin.Holding = false;
                QVERIFY(FLoginHost.Join());
            } else if (what == QLatin1String("released")) {
                QTRY_VERIFY(FLogin.Released(value.toInt()));
            } else if (what == QLatin1String("uninhibit")) {
                const QStringList calls = FScreenSaver.Log.Peek();
                const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const QString &C) {
                    return C.startsWith(QStringLiteral("Inhibit "));
                });
                QVERIFY(last != calls.rend());
                const QString given = QStringLiteral("UnInhibit ") + last->section(QLatin1Char(' '), -1);
                QTRY_VERIFY(FScreenSaver.Log.Peek().contains(given));
                QCOMPARE(FScreenSaver.Log.Peek().count(given), 1);
            } else if (what == QLatin1String("close")) {
                f.Link().Close();
            } else if (what == QLatin1String("option")) {
                TUnattendedOptions options = f.Form->Unattended();
                options.KeepAwake = value == QLatin1String("on");
                f.Form->SetUnattended(options);
            } else if (what == QLatin1String("end")) {
                f.Form.reset();
            } else if (what == QLatin1String("wait")) {
                QTest::qWait(100);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    // The real program asked to end while it holds the screen saver's lock: the UnInhibit is
    // on the bus before the process is gone, also where the screen saver does not answer it.
    void ProgramEndGivesTheLockBack()
    {
        constexpr int SimCom = 208;
        TSimProcess sim({"--com", QString::number(SimCom), "--fast", "--quiet", "--seed", "5"});
        QCOMPARE(sim.WaitForLine("com "), QString::number(SimCom));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(qEnvironmentVariable("KORVANE_PROGRAM"), {"--com", QString::number(SimCom)});
        QVERIFY(program.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(CountStarting(FScreenSaver.Log.Peek(), QStringLiteral("Inhibit ")), 1, 20000);
        const QString cookie = FScreenSaver.Log.Peek().constLast().section(QLatin1Char(' '), -1);
        FScreenSaver.Holding = true;
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY(FScreenSaver.Log.Peek().contains(QStringLiteral("UnInhibit ") + cookie));
    }

private:
    TPrivateBus FSessionBus{TPrivateBus::Session};
    TPrivateBus FSystemBus{TPrivateBus::System};
    TScreenSaverService FScreenSaver;
    TLoginService FLogin;
    TServiceHost FSaverHost{FSessionBus.Address(), QStringLiteral("org.freedesktop.ScreenSaver"),
                            QStringLiteral("/org/freedesktop/ScreenSaver"), FScreenSaver};
    TServiceHost FLoginHost{FSystemBus.Address(), QStringLiteral("org.freedesktop.login1"),
                            QStringLiteral("/org/freedesktop/login1"), FLogin};
};

QTEST_MAIN(TestKeepAwake)
#include "tst_keep_awake.moc"
