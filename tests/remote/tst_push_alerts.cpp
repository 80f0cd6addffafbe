// Alerts as a server on this machine receives them: each form's method, target, headers and
// body bytes, the placeholders filled, and what a failing server gets: retries, the failure
// said once and forgotten when an alert gets through or the address changes.
#include "remote/net/PushAlerts.h"
#include "tests/support/RecordingHttpServer.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// Registering the type lets TAlertOptions be a test data column read with QFETCH.
Q_DECLARE_METATYPE(TAlertOptions)

namespace {

// The title holds a slash and the body spaces, "&" and ":", so every form must encode them. The
// template json post row shows the six values under title, body, channel, capacity, time and
// label.
const TAlert Alert{QStringLiteral("充电/完成"), QStringLiteral("2703 mAh & 2:15"),
                   QStringLiteral("2"),         QStringLiteral("2703"),
                   QStringLiteral("2:15"),      QStringLiteral("左边")};
// The same, percent-encoded as UTF-8 bytes.
const QByteArray EncodedTitle = "%E5%85%85%E7%94%B5%2F%E5%AE%8C%E6%88%90";
// The percent-encoded body as the path-segments and template forms must send it.
const QByteArray EncodedBody = "2703%20mAh%20%26%202%3A15";

} // namespace

class TestPushAlerts : public QObject
{
    Q_OBJECT

private slots:
    // Answers: the server's status for each request in turn (0 silent, -1 nothing listening).
    // Outcomes: "<error>:<status>:<attempts>" of each alert sent. Said: the failure signals,
    // the last after the address changed.
    void ServerReceivesTheForm_data()
    {
        QTest::addColumn<TAlertOptions>("Options"); // "%1" in the address: the server's
        QTest::addColumn<QList<int>>("Answers");
        // Sends counts alerts sent; Requests counts the requests the server recorded over all of
        // them, retries included.
        QTest::addColumn<int>("Sends");
        QTest::addColumn<int>("Requests");
        QTest::addColumn<QByteArray>("Request"); // the first one's method and target
        QTest::addColumn<QByteArrayList>("Headers");
        QTest::addColumn<QString>("Body");
        QTest::addColumn<QStringList>("Outcomes");
        QTest::addColumn<QStringList>("Said");
        using enum TAlertForm;
        using enum TAlertMethod;
        // The topic form sends the title as a header of raw UTF-8, not percent-encoded.
        const QByteArrayList topicHeaders{"title: " + QStringLiteral("充电/完成").toUtf8(),
                                          "content-type: text/plain; charset=utf-8"};
        // The failure is said once over all sends, then cleared by the address change at the end.
        const QStringList failedOnce{"failed", "cleared"};
        // The topic form posts the body even though amGet is given.
        QTest::newRow("topic") << TAlertOptions{true, afTopic, amGet, "%1/charger"} << QList<int>{200} << 1 << 1
                               << QByteArray("POST /charger") << topicHeaders << Alert.Body << QStringList{"0:200:1"}
                               << QStringList();
        // The encoded title and body are appended as two path segments after the address's
        // trailing slash.
        QTest::newRow("path segments") << TAlertOptions{true, afPathSegments, amGet, "%1/key/"} << QList<int>{200} << 1
                                       << 1 << "GET /key/" + EncodedTitle + '/' + EncodedBody << QByteArrayList() << ""
                                       << QStringList{"0:200:1"} << QStringList();
        // Each placeholder is replaced by its encoded value wherever it stands in the query.
        QTest::newRow("template get")
            << TAlertOptions{true, afTemplate, amGet,
                             "%1/push?t={title}&l={label}&c={channel}&m={capacity}&w={time}&b={body}"}
            << QList<int>{200} << 1 << 1
            << "GET /push?t=" + EncodedTitle + "&l=%E5%B7%A6%E8%BE%B9&c=2&m=2703&w=2%3A15&b=" + EncodedBody
            << QByteArrayList() << "" << QStringList{"0:200:1"} << QStringList();
        // The address's placeholder is filled, and the body is JSON of all six fields plus the
        // final url, with keys in alphabetical order. The body's "%1" is replaced by the server's
        // base before comparing.
        QTest::newRow("template json post")
            << TAlertOptions{true, afTemplate, amJsonPost, "%1/hook/{channel}"} << QList<int>{200} << 1 << 1
            << QByteArray("POST /hook/2") << QByteArrayList{"content-type: application/json"}
            << QStringLiteral(R"({"body":"2703 mAh & 2:15","capacity":"2703","channel":"2","label":"左边",)"
                              R"("time":"2:15","title":"充电/完成","url":"%1/hook/2"})")
            << QStringList{"0:200:1"} << QStringList();
        // Each send to a server answering 500 makes three attempts: two sends, six requests, one
        // Failed.
        QTest::newRow("server error, three attempts each, said once")
            << TAlertOptions{true, afTopic, amGet, "%1/t"} << QList<int>{500} << 2 << 6 << QByteArray("POST /t")
            << topicHeaders << Alert.Body << QStringList{"1:500:3", "1:500:3"} << failedOnce;
        // A 404 ends the alert after its first attempt.
        QTest::newRow("not found is not retried")
            << TAlertOptions{true, afTopic, amGet, "%1/t"} << QList<int>{404} << 1 << 1 << QByteArray("POST /t")
            << topicHeaders << Alert.Body << QStringList{"1:404:1"} << failedOnce;
        // The first send takes the first three 500s and the second gets the 200. That success says
        // "cleared", so the later address change adds nothing.
        QTest::newRow("gets through again")
            << TAlertOptions{true, afPathSegments, amGet, "%1"} << QList<int>{500, 500, 500, 200} << 2 << 4
            << "GET /" + EncodedTitle + '/' + EncodedBody << QByteArrayList() << "" << QStringList{"1:500:3", "0:200:1"}
            << QStringList{"failed", "cleared"};
        // With nothing listening no request is recorded; each alert ends with error 2, status 0
        // and three attempts.
        QTest::newRow("nothing listens") << TAlertOptions{true, afTopic, amGet, "%1/t"} << QList<int>{-1} << 2 << 0
                                         << QByteArray() << QByteArrayList() << "" << QStringList{"2:0:3", "2:0:3"}
                                         << failedOnce;
        // Each of the three attempts reaches the server and is recorded before the silence ends it
        // with error 4.
        QTest::newRow("never answers") << TAlertOptions{true, afTopic, amGet, "%1/t"} << QList<int>{0} << 1 << 3
                                       << QByteArray("POST /t") << topicHeaders << Alert.Body << QStringList{"4:0:3"}
                                       << failedOnce;
        // With alerts off Send yields no outcome, request or signal.
        QTest::newRow("alerts off") << TAlertOptions{false, afTopic, amGet, "%1/t"} << QList<int>{200} << 1 << 0
                                    << QByteArray() << QByteArrayList() << "" << QStringList() << QStringList();
    }

    void ServerReceivesTheForm()
    {
        QFETCH(TAlertOptions, Options);
        QFETCH(QList<int>, Answers);
        QFETCH(int, Sends);
        QFETCH(int, Requests);
        QFETCH(QByteArray, Request);
        QFETCH(QByteArrayList, Headers);
        QFETCH(QString, Body);
        QFETCH(QStringList, Outcomes);
        QFETCH(QStringList, Said);

        TRecordingHttpServer server(Answers);
        TPushAlerts alerts;
        alerts.Timing = {300, 2, 50};
        const bool Enabled = Options.Enabled;
        // "%1" in the address is replaced by the recording server's base.
        Options.Address = Options.Address.arg(server.Base());
        alerts.SetOptions(Options);
        QStringList outcomes;
        QStringList said;
        connect(&alerts, &TPushAlerts::Finished, this, [&](const TAlertOutcome &Outcome) {
            outcomes << QStringLiteral("%1:%2:%3").arg(int(Outcome.Error)).arg(Outcome.Status).arg(Outcome.Attempts);
        });
        connect(&alerts, &TPushAlerts::Failed, this, [&] { said << QStringLiteral("failed"); });
        connect(&alerts, &TPushAlerts::FailureCleared, this, [&] { said << QStringLiteral("cleared"); });

        // Each send waits for its outcome before the next, so attempts never overlap and the
        // server's answers follow Answers in order. With alerts off no outcome comes, so no wait
        // is made.
        for (int i = 0; i < Sends; ++i) {
            alerts.Send(Alert);
            if (Enabled)
                QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), i + 1, 10000);
        }
        // Late requests or signals get a moment to arrive before the counts are checked.
        QTest::qWait(100);
        QCOMPARE(outcomes, Outcomes);
        QCOMPARE(server.Requests.size(), Requests);
        // With alerts off not even the manager is made.
        QCOMPARE(alerts.findChildren<QNetworkAccessManager *>().isEmpty(), !Enabled);
        if (Requests > 0) {
            const TRecordedRequest &first = server.Requests.first();
            QCOMPARE(first.Method + ' ' + first.Target, Request);
            for (const QByteArray &header : Headers) {
                // Each expected header is "name: value". The name is looked up as written, and the
                // value starts after the colon and its space.
                const qsizetype colon = header.indexOf(':');
                QCOMPARE(first.Headers.value(header.left(colon)), header.mid(colon + 2));
            }
            QCOMPARE(first.Body, QString(Body).replace(QStringLiteral("%1"), server.Base()).toUtf8());
        }
        // Changing the address clears a failure still standing, which shows as the last entry of
        // Said.
        Options.Address = server.Base() + QStringLiteral("/other");
        alerts.SetOptions(Options);
        QCOMPARE(said, Said);
    }

    void TellsAnAddressFromNone_data()
    {
        // Only http and https addresses with a host are accepted; placeholders in the path or
        // query do not hurt.
        QTest::addColumn<QString>("Address");
        QTest::addColumn<bool>("Valid");
        QTest::newRow("https topic") << "https://ntfy.example/charger" << true;
        QTest::newRow("http with port") << "http://192.168.1.5:8080/push" << true;
        QTest::newRow("template") << "https://hook.example/{channel}?m={body}" << true;
        QTest::newRow("no scheme") << "ntfy.example/charger" << false;
        QTest::newRow("other scheme") << "ftp://files.example/x" << false;
        QTest::newRow("no host") << "https:///charger" << false;
    }

    void TellsAnAddressFromNone()
    {
        QFETCH(QString, Address);
        QFETCH(bool, Valid);
        QCOMPARE(IsAlertAddress(Address), Valid);
    }
};

QTEST_MAIN(TestPushAlerts)
#include "tst_push_alerts.moc"
