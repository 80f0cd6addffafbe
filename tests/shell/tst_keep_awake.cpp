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

bool HintSaysAwake(TMainFixture &F) { return PortHint(F).contains(LoadStr(TTextId::PortKeepingAwake)); }

// "awake", "failed" (could not be kept awake) or "none".
QString HintState(TMainFixture &F)
{
    if (HintSaysAwake(F))
        return QStringLiteral("awake");
    return PortHint(F).contains(LoadStr(TTextId::PortNotKeptAwake)) ? QStringLiteral("failed") : QStringLiteral("none");
}

void SetKeepAwake(TMainFixture &F, bool On)
{
    TUnattendedOptions options = F.Form->Unattended();
    options.KeepAwake = On;
    F.Form->SetUnattended(options);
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

    // Without logind the screen saver's lock is taken once while any channel charges, and the
    // same cookie is given back however the charging ends, also to a screen saver that no
    // longer answers.
    void ScreenSaverLockFollowsCharging_data()
    {
        QTest::addColumn<QString>("End");
        QTest::addColumn<bool>("Hanging");
        QTest::newRow("all channels idle") << QStringLiteral("idle") << false;
        QTest::newRow("port closed") << QStringLiteral("close") << false;
        QTest::newRow("option off") << QStringLiteral("option") << false;
        QTest::newRow("program ends") << QStringLiteral("end") << false;
        QTest::newRow("all channels idle, UnInhibit hangs") << QStringLiteral("idle") << true;
        QTest::newRow("program ends, UnInhibit hangs") << QStringLiteral("end") << true;
    }

    void ScreenSaverLockFollowsCharging()
    {
        QFETCH(QString, End);
        QFETCH(bool, Hanging);
        TMainFixture f;
        f.OpenIn(fmSingle);
        f.FeedStep(4100, 0);
        QCOMPARE(FScreenSaver.Log.Take(), QStringList());
        QVERIFY(!HintSaysAwake(f));

        // One lock however many channels charge and however many frames come.
        FeedCharging(f, 2);
        f.FeedStep(4100, 900);
        FeedCharging(f, 0);
        QTRY_VERIFY(HintSaysAwake(f));
        FeedCharging(f, 0);
        const QStringList taken = FScreenSaver.Log.Take();
        QCOMPARE(taken.size(), 1);
        QVERIFY2(taken[0].startsWith(QStringLiteral("Inhibit Korvane ") + LoadStr(TTextId::KeepAwakeReason)),
                 qPrintable(taken[0]));
        const QString cookie = taken[0].section(QLatin1Char(' '), -1);
        QVERIFY(PortHint(f).contains(LoadStr(TTextId::PortStateReceiving)));

        FScreenSaver.Holding = Hanging;
        if (End == QLatin1String("idle"))
            f.FeedStep(4100, 10);
        else if (End == QLatin1String("close"))
            f.Link().Close();
        else if (End == QLatin1String("option"))
            SetKeepAwake(f, false);
        else
            f.Form.reset();
        QTRY_COMPARE(FScreenSaver.Log.Peek(), QStringList{QStringLiteral("UnInhibit ") + cookie});
        FScreenSaver.Log.Take();
        if (!f.Form)
            return;
        QVERIFY(!HintSaysAwake(f));
        FScreenSaver.Holding = false;
        FScreenSaver.AnswerHeld();

        // Charging again takes a new lock where the option and the port allow it.
        FeedCharging(f, 1);
        if (End == QLatin1String("idle")) {
            QTRY_VERIFY(HintSaysAwake(f));
            const QStringList again = FScreenSaver.Log.Take();
            QCOMPARE(again.size(), 1);
            QVERIFY(again[0].startsWith(QStringLiteral("Inhibit ")));
            QVERIFY(!again[0].endsWith(QLatin1Char(' ') + cookie));
        } else {
            QTest::qWait(100);
            QCOMPARE(FScreenSaver.Log.Take(), QStringList());
            QVERIFY(!HintSaysAwake(f));
        }
        if (End == QLatin1String("option")) {
            // Switched on again while a channel charges: the lock is taken at once.
            SetKeepAwake(f, true);
            QTRY_VERIFY(HintSaysAwake(f));
            QCOMPARE(FScreenSaver.Log.Take().size(), 1);
        }
    }

    // Where logind answers its lock is taken instead, and giving it back closes the
    // descriptor that holds it.
    void LoginLockIsADescriptorClosedOnRelease()
    {
        QVERIFY(FLoginHost.Join());
        {
            TMainFixture f;
            f.OpenIn(fmSingle);
            FeedCharging(f, 3);
            FeedCharging(f, 3);
            QTRY_VERIFY(HintSaysAwake(f));
            QCOMPARE(FLogin.Log.Take(),
                     QStringList{
                         QStringLiteral("Inhibit sleep:idle Korvane %1 block").arg(LoadStr(TTextId::KeepAwakeReason))});
            QCOMPARE(FLogin.ReadEnds().size(), 1);
            QVERIFY(!FLogin.Released(0));

            f.FeedStep(4100, 0);
            QTRY_VERIFY(FLogin.Released(0));
            QVERIFY(!HintSaysAwake(f));

            // Held again, then the program ends while charging.
            FeedCharging(f, 0);
            QTRY_COMPARE(FLogin.ReadEnds().size(), 2);
            QTRY_VERIFY(HintSaysAwake(f));
            QVERIFY(!FLogin.Released(1));
        }
        QTRY_VERIFY(FLogin.Released(1));
        QCOMPARE(FScreenSaver.Log.Take(), QStringList());
    }

    // Services that are missing, hang, answer late or restart, as a script run on the real
    // window: "charge" and "idle" feed channel 0 charging or not; "hint:<awake|failed|none>"
    // awaits the port hint; "login:<n>"/"saver:<n>" await the Inhibit calls each service had
    // so far; "answer-<login|saver>" sends the late answers; "restart-login" takes logind off
    // the bus and back, answering; "released:<n>" awaits logind's lock n closed; "uninhibit"
    // awaits the screen saver's last cookie given back.
    void LockWhileServicesMisbehave_data()
    {
        QTest::addColumn<QString>("Login"); // "absent", "answers", "hangs"
        QTest::addColumn<QString>("Saver");
        QTest::addColumn<QString>("Script");
        QTest::newRow("neither there: could not be kept awake")
            << "absent"
            << "absent"
            << "charge hint:failed idle hint:none charge hint:failed";
        QTest::newRow("logind hangs: given up for the screen saver, asked once, its late lock given back")
            << "hangs"
            << "answers"
            << "charge hint:awake login:1 saver:1 idle uninhibit hint:none charge hint:awake saver:2 login:1 "
               "answer-login released:0";
        QTest::newRow("screen saver hangs: could not be kept awake until its late lock comes")
            << "absent"
            << "hangs"
            << "charge hint:failed answer-saver hint:awake idle uninhibit";
        QTest::newRow("a lock answered after charging ended is given back")
            << "absent"
            << "hangs"
            << "charge saver:1 idle hint:none answer-saver uninhibit hint:none";
        QTest::newRow("logind restarted while asked is asked again")
            << "hangs"
            << "absent"
            << "charge login:1 restart-login hint:awake login:2 idle released:1";
    }

    void LockWhileServicesMisbehave()
    {
        QFETCH(QString, Login);
        QFETCH(QString, Saver);
        QFETCH(QString, Script);
        FLogin.Holding = Login == QLatin1String("hangs");
        FScreenSaver.Holding = Saver == QLatin1String("hangs");
        if (Login != QLatin1String("absent"))
            QVERIFY(FLoginHost.Join());
        if (Saver == QLatin1String("absent"))
            FSaverHost.Leave();
        TMainFixture f;
        f.OpenIn(fmSingle);
        QString cookie;
        for (const QString &step : Script.split(QLatin1Char(' '))) {
            const QString what = step.section(QLatin1Char(':'), 0, 0);
            const QString value = step.section(QLatin1Char(':'), 1);
            if (what == QLatin1String("charge")) {
                FeedCharging(f, 0);
            } else if (what == QLatin1String("idle")) {
                f.FeedStep(4100, 0);
            } else if (what == QLatin1String("hint")) {
                QTRY_COMPARE_WITH_TIMEOUT(HintState(f), value, 8000);
            } else if (what == QLatin1String("login")) {
                QTRY_COMPARE(CountStarting(FLogin.Log.Peek(), QStringLiteral("Inhibit ")), value.toInt());
            } else if (what == QLatin1String("saver")) {
                QTRY_COMPARE(CountStarting(FScreenSaver.Log.Peek(), QStringLiteral("Inhibit ")), value.toInt());
            } else if (what == QLatin1String("answer-login")) {
                QTRY_VERIFY(FLogin.HeldCount() > 0);
                FLogin.AnswerHeld();
            } else if (what == QLatin1String("answer-saver")) {
                QTRY_VERIFY(FScreenSaver.HeldCount() > 0);
                FScreenSaver.AnswerHeld();
            } else if (what == QLatin1String("restart-login")) {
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
                cookie = last->section(QLatin1Char(' '), -1);
                QTRY_VERIFY(FScreenSaver.Log.Peek().contains(QStringLiteral("UnInhibit ") + cookie));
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
