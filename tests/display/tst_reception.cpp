// A measurement session fed by a real link on an in-memory port, without a window: what it
// holds and says after each sequence of link events.
#include "display/Reception.h"
#include "tests/support/LinkFixture.h"

#include <QtTest>

// Runs one TReception through a table of link-event scripts and checks, after each script, the
// signals it emitted in order, its mode, its first row's voltage, its export line count and its
// notes.
class TestReception : public QObject
{
    Q_OBJECT

private slots:
    void FollowsTheLink_data();
    void FollowsTheLink();
};

// Events is a script of space-separated tokens: open, fN (a frame of N millivolts), unplug, close,
// giveup, clear, stored and note. Said is the expected run of signal names.
void TestReception::FollowsTheLink_data()
{
    QTest::addColumn<QString>("Events");
    QTest::addColumn<QString>("Said");
    QTest::addColumn<int>("Mode");
    QTest::addColumn<int>("Voltage");   // channel 1's row
    QTest::addColumn<int>("Lines");     // export lines, the header included
    QTest::addColumn<QString>("Notes"); // step:text@recording, in order

    // Opening emits reset and begin, and each frame adds an export line, so two frames give 3
    // lines with the header. Voltage reads back the last frame, 1310.
    QTest::newRow("open, frames, close") << "open f1300 f1310 close"
                                         << "reset begin frame frame end:closed" << int(rmClosed) << 1310 << 3 << "";
    // Closing while the adapter is awaited keeps the session: the reopen says continued instead of
    // reset and begin, and keeps the earlier rows (3 lines). Its first frame comes flagged
    // AfterGap.
    QTest::newRow("unplugged and back: one session, the first frame after the gap marked")
        << "open f1300 unplug open f1320"
        << "reset begin frame continued frame+gap" << int(rmLive) << 1320 << 3 << "";
    QTest::newRow("waiting for the adapter given up ends the recording")
        << "open f1300 unplug giveup"
        << "reset begin frame end:adapter-lost" << int(rmClosed) << 1300 << 2 << "";
    // The new session has no frames yet, so the row's voltage reads 0 and there are no export
    // lines.
    QTest::newRow("a port opened after giving up begins afresh")
        << "open f1300 unplug giveup open"
        << "reset begin frame end:adapter-lost reset begin" << int(rmLive) << 0 << 0 << "";
    QTest::newRow("cleared while live: the next recording begins at once")
        << "open f1300 clear f1310"
        << "reset begin frame cleared end:cleared begin frame" << int(rmLive) << 1310 << 2 << "";
    QTest::newRow("cleared while closed: nothing to record") << "clear"
                                                             << "cleared" << int(rmClosed) << 0 << 0 << "";
    // Loading a stored recording closes the live port first, hence end:closed. The one replayed
    // frame gives 1250 mV and 2 lines, and the stored note keeps recording id 7.
    QTest::newRow("a stored recording replaces the live one")
        << "open f1300 stored"
        << "reset begin frame end:closed reset replayed" << int(rmStored) << 1250 << 2 << "1:kept@7";
    QTest::newRow("a port opened over a stored recording")
        << "stored open f1300"
        << "reset replayed reset begin frame" << int(rmLive) << 1300 << 2 << "";

    // Notes: "note" writes one at the newest step; only a step of a recording going on or of a
    // stored one takes it.
    QTest::newRow("notes of a live session, in step order, gone with a clear")
        << "open f1300 note f1310 note clear f1320"
        << "reset begin frame note frame note cleared end:cleared begin frame" << int(rmLive) << 1320 << 2 << "";
    // The first note is taken while live and the second while the adapter is awaited, both with
    // recording 0. The third, after giving up, is refused and emits nothing.
    QTest::newRow("notes while receiving and while the adapter is awaited; none once closed")
        << "open f1300 note unplug note giveup note"
        << "reset begin frame note note end:adapter-lost" << int(rmClosed) << 1300 << 2 << "1:n1@0 1:n2@0";
    // With no frame yet, SampleCount() is 0 and the note is refused. After a clear no step exists
    // either, so the last note is also refused.
    QTest::newRow("no note before the first step, nor after a clear")
        << "open note f1300 clear note"
        << "reset begin frame cleared end:cleared begin" << int(rmLive) << 1300 << 0 << "";
    // A note added to a stored recording takes that recording's id, 7, and its replayed step, 1.
    QTest::newRow("a stored recording's notes, and one added to it, carry its id")
        << "stored note"
        << "reset replayed note" << int(rmStored) << 1250 << 2 << "1:kept@7 1:n1@7";
}

void TestReception::FollowsTheLink()
{
    QFETCH(QString, Events);
    QFETCH(QString, Said);
    QFETCH(int, Mode);
    QFETCH(int, Voltage);
    QFETCH(int, Lines);
    QFETCH(QString, Notes);

    TLinkFixture f;
    TKRVCharger &charger = *f.Charger;
    TReception reception(charger);
    // Bound as the window binds them; the window knows whether the adapter is awaited.
    bool awaitAdapter = false;
    charger.OnOpen = [&](TKRVCharger *) { reception.ChargerOpen(); };
    // OnClose reads the flag at the moment of the call, so only a close made while the "unplug"
    // token sets it is taken as waiting for the adapter.
    charger.OnClose = [&](TKRVCharger *) { reception.ChargerClose(awaitAdapter); };
    charger.OnReceiveData = [&](TKRVChannel *Channel, std::int32_t Flag) {
        reception.ChargerReceiveData(*Channel, Flag);
    };

    // Collects one name per signal in the order emitted, so the script's whole conversation is
    // compared as a single string.
    QStringList said;
    connect(&reception, &TReception::SessionReset, this, [&] { said << "reset"; });
    connect(&reception, &TReception::SessionCleared, this, [&] { said << "cleared"; });
    connect(&reception, &TReception::RecordingBegins, this, [&] { said << "begin"; });
    connect(&reception, &TReception::RecordingEnds, this, [&](TChargeEnding Why) {
        said << (Why == ceClosed        ? "end:closed"
                 : Why == ceAdapterLost ? "end:adapter-lost"
                 : Why == ceCleared     ? "end:cleared"
                                        : "end:?");
    });
    connect(&reception, &TReception::Continued, this, [&] { said << "continued"; });
    connect(&reception, &TReception::FrameReceived, this,
            [&](TKRVChannel *, std::int32_t, bool AfterGap, bool Replayed) {
                // Replayed is checked before AfterGap, so a replayed frame always reads
                // "replayed".
                said << (Replayed ? "replayed" : AfterGap ? "frame+gap" : "frame");
            });
    connect(&reception, &TReception::NoteAdded, this, [&] { said << "note"; });
    // Counts only the accepted notes, so their texts number n1, n2… with no gaps left by refused
    // ones.
    int written = 0;

    for (const QString &event : Events.split(QLatin1Char(' '))) {
        if (event == QLatin1String("open")) {
            f.OpenIn(fmSingle);
        } else if (event.startsWith(QLatin1Char('f'))) {
            // The digits after "f" become the frame's millivolts, e.g. "f1310" gives 1310. The
            // posts are then delivered so the frame reaches the reception before the next token.
            f.Port->Receive(MakeFrame(0, std::uint16_t(event.mid(1).toUInt()), 500));
            f.DeliverPosts();
        } else if (event == QLatin1String("unplug") || event == QLatin1String("close")) {
            awaitAdapter = event == QLatin1String("unplug");
            charger.Close();
            // The flag is cleared right after the close, so later closes, such as the one the
            // "stored" token makes, count as plain closes.
            awaitAdapter = false;
        } else if (event == QLatin1String("giveup")) {
            reception.StopAwaitingAdapter();
        } else if (event == QLatin1String("clear")) {
            reception.Clear();
        } else if (event == QLatin1String("stored")) {
            // The link is closed and reset before the stored recording begins. One replayed frame
            // (step 1, 1250 mV, flagged plausible and new step) is then given, and the replay is
            // ended.
            charger.Close();
            charger.ResetLink();
            TNote kept;
            kept.Recording = 7;
            kept.Step = 1;
            kept.Text = QStringLiteral("kept");
            reception.BeginStored({QStringLiteral("AA 2700")}, 7, {kept});
            TReplayedFrame frame;
            frame.Step = 1;
            frame.State = csWorking;
            frame.MilliVolts = 1250;
            frame.MilliAmps = 500;
            frame.Flag = ReportPlausible | ReportNewStep;
            charger.Replay(frame, fmSingle);
            charger.EndReplay();
        } else if (event == QLatin1String("note")) {
            // The padding around the text is deliberate: the expected notes read "n1" and "n2", so
            // AddNote must trim. The step passed is the charger's current sample count.
            const QString text = QStringLiteral("  n%1 ").arg(written + 1);
            written += reception.AddNote(charger.SampleCount(), text) ? 1 : 0;
        }
    }

    QCOMPARE(said.join(QLatin1Char(' ')), Said);
    QCOMPARE(int(reception.Mode()), Mode);
    // Recording() must be true exactly when the mode is live.
    QCOMPARE(reception.Recording(), Mode == int(rmLive));
    QCOMPARE(int(reception.Rows.empty() ? 0 : reception.Rows[0].Voltage), Voltage);
    // The count includes the header line, as the Lines column says.
    QCOMPARE(int(reception.ExportLines.Count()), Lines);
    // Only a stored recording brings its descriptions.
    QCOMPARE(!reception.Rows.empty() && reception.Rows[0].Description == QLatin1String("AA 2700"),
             Mode == int(rmStored));
    QStringList notes;
    for (const TNote &note : reception.Notes()) {
        notes << QStringLiteral("%1:%2@%3").arg(note.Step).arg(note.Text).arg(note.Recording);
        // Stamped with the step's own time.
        if (note.Text != QLatin1String("kept"))
            QCOMPARE(note.WallMs, reception.StepClock.TimeOf(note.Step).toMSecsSinceEpoch());
    }
    QCOMPARE(notes.join(QLatin1Char(' ')), Notes);
}

QTEST_MAIN(TestReception)
#include "tst_reception.moc"
