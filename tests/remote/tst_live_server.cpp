// The live page's server on its own thread, asked through real sockets as a browser or an
// attacker on the network would.
#include "remote/LiveKey.h"
#include "remote/net/LiveServer.h"
#include "remote/net/LiveService.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The key the service starts with in every test but the last. Requests put it as the first path
// segment, "/<key>/…". Requests_data builds a wrong key by changing only its 32nd character.
const QByteArray Key = "0123456789abcdef0123456789abcdef";

// A service listening on a free port of the loopback.
struct TListening {
    // Port stays 0 when Listening did not come within five seconds. Each test that needs the port
    // checks for 0 before asking.
    TLiveService Service;
    quint16 Port = 0;

    TListening()
    {
        // The spy is made before Start. The service runs on its own thread and may emit Listening
        // at once, so a spy made afterwards could miss it. Port 0 lets the system pick a free
        // port, which comes back as the signal's first argument.
        QSignalSpy listening(&Service, &TLiveService::Listening);
        Service.Start(0, Key);
        if (listening.wait(5000))
            Port = listening.first().first().value<quint16>();
    }
};

// Closed records whether the server had ended the connection by the time reading stopped. Requests
// demands this of every answer, refusals included.
struct TReply {
    QByteArray Status; // the first line
    QByteArray Headers;
    QByteArray Body;
    bool Closed = false;
};

TReply Split(const QByteArray &Bytes, bool Closed)
{
    TReply reply;
    reply.Closed = Closed;
    const qsizetype end = Bytes.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? Bytes : Bytes.first(end);
    reply.Status = head.first(head.contains('\n') ? head.indexOf('\n') : head.size()).trimmed();
    reply.Headers = head.mid(reply.Status.size());
    reply.Body = end < 0 ? QByteArray() : Bytes.mid(end + 4);
    return reply;
}

// Sends Request and reads until the server closes, at most WaitMs.
TReply Ask(quint16 Port, const QByteArray &Request, int WaitMs = 3000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Port);
    // On a failed connection a default TReply comes back with Closed false, so the caller's Closed
    // check fails.
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(Request);
    QByteArray received;
    QElapsedTimer time;
    time.start();
    // Polls in 100 ms steps until the server closes or WaitMs passes. A silent server costs the
    // whole WaitMs.
    while (socket.state() == QAbstractSocket::ConnectedState && time.elapsed() < WaitMs) {
        socket.waitForReadyRead(100);
        received += socket.readAll();
    }
    // Bytes that arrived together with the close are still buffered after the loop ends.
    received += socket.readAll();
    return Split(received, socket.state() != QAbstractSocket::ConnectedState);
}

// An event stream as a page follows it: the snapshot events' data and when each came.
struct TStream {
    QTcpSocket Socket;
    // Bytes read but not yet ended by a blank line. One event can arrive over several reads, and
    // one read can hold several events.
    QByteArray Pending;
    QList<QByteArray> Snapshots;
    QList<qint64> Times;
    QElapsedTimer Clock;

    explicit TStream(quint16 Port)
    {
        Clock.start();
        // Take runs from the event loop, so snapshots are only collected while a test waits with
        // QTest::qWait or a QTRY macro. The socket as context object keeps the connection from
        // outliving it.
        QObject::connect(&Socket, &QTcpSocket::readyRead, &Socket, [this] { Take(); });
        Socket.connectToHost(QHostAddress::LocalHost, Port);
        Socket.waitForConnected(3000);
        Socket.write("GET /" + Key + "/events HTTP/1.1\r\nAccept: text/event-stream\r\n\r\n");
    }
    void Take()
    {
        Pending += Socket.readAll();
        // Each complete event is cut from the front of Pending together with its "\n\n". A partial
        // tail waits for the next read.
        for (qsizetype end; (end = Pending.indexOf("\n\n")) >= 0; Pending.remove(0, end + 2)) {
            const QByteArray event = Pending.first(end);
            // 22 is the length of "event: snapshot\ndata: " (15 + 1 + 6), so mid(22) keeps only
            // the data. Other events, and snapshots with more lines before the data, are ignored.
            if (event.startsWith("event: snapshot\ndata: ")) {
                Snapshots << event.mid(22);
                // Milliseconds since the stream was made. EventsAtMostOnceASecond checks the gaps
                // between them.
                Times << Clock.elapsed();
            }
        }
    }
};

} // namespace

class TestLiveServer : public QObject
{
    Q_OBJECT

private slots:
    void Requests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body"); // what the body holds; empty: no body at all

        const QByteArray path = "/" + Key + "/";
        QByteArray otherKey = Key;
        // The wrong key differs from Key only in its last character, so the 404 shows that all 32
        // are compared.
        otherKey[31] = 'e';
        QTest::newRow("the page under the key") << "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"
                                                << QByteArray("HTTP/1.1 200 OK") << QByteArray("<!DOCTYPE html>");
        QTest::newRow("its script, with a query") << "GET " + path + "live.js?v=3 HTTP/1.1\r\n\r\n"
                                                  << QByteArray("HTTP/1.1 200 OK") << QByteArray("EventSource");
        // The expected body is what Requests posts through PostTexts before asking.
        QTest::newRow("the texts the window posted")
            << "GET " + path + "texts.json HTTP/1.1\r\n\r\n"
            << QByteArray("HTTP/1.1 200 OK") << QByteArray("{\"heading\":\"x\"}");
        QTest::newRow("a state picture") << "GET " + path + "charging.jpg HTTP/1.1\r\n\r\n"
                                         << QByteArray("HTTP/1.1 200 OK") << QByteArray("\xff\xd8\xff");
        // No chart is ever posted here, so the chart answers 503 with no body.
        QTest::newRow("the chart before any was drawn") << "GET " + path + "chart.png HTTP/1.1\r\n\r\n"
                                                        << QByteArray("HTTP/1.1 503") << QByteArray();
        // No body is expected, but Requests still wants a Content-Length other than 0.
        QTest::newRow("HEAD: the head alone") << "HEAD " + path + " HTTP/1.1\r\n\r\n"
                                              << QByteArray("HTTP/1.1 200 OK") << QByteArray();
        QTest::newRow("a wrong key") << "GET /" + otherKey + "/ HTTP/1.1\r\n\r\n"
                                     << QByteArray("HTTP/1.1 404") << QByteArray();
        // The key must be followed by a slash: without it, or with one more character, the answer
        // is 404.
        QTest::newRow("the key without its slash") << "GET /" + Key + " HTTP/1.1\r\n\r\n"
                                                   << QByteArray("HTTP/1.1 404") << QByteArray();
        QTest::newRow("the key as a prefix") << "GET /" + Key + "0/ HTTP/1.1\r\n\r\n"
                                             << QByteArray("HTTP/1.1 404") << QByteArray();
        // A path that climbs out with "../" segments gets 404, like any unknown name.
        QTest::newRow("a file from disk") << "GET " + path + "../../etc/passwd HTTP/1.1\r\n\r\n"
                                          << QByteArray("HTTP/1.1 404") << QByteArray();
        QTest::newRow("POST with the key: refused") << "POST " + path + " HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"
                                                    << QByteArray("HTTP/1.1 405") << QByteArray();
        // Without the key the method is never judged: 404, not 405.
        QTest::newRow("POST without the key: nothing told")
            << QByteArray("POST /x/ HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 404") << QByteArray();
        QTest::newRow("a 9 KB address") << "GET " + path + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n"
                                        << QByteArray("HTTP/1.1 431") << QByteArray();
        QByteArray headers;
        for (int i = 0; i < 100; ++i)
            headers += "X-" + QByteArray::number(i) + ": 1\r\n";
        QTest::newRow("a hundred headers") << "GET " + path + " HTTP/1.1\r\n" + headers + "\r\n"
                                           << QByteArray("HTTP/1.1 431") << QByteArray();
        // The request has no ending blank line, so the 431 must come while the header is still
        // arriving.
        QTest::newRow("one endless header") << "GET " + path + " HTTP/1.1\r\nX: " + QByteArray(64 * 1024, 'x')
                                            << QByteArray("HTTP/1.1 431") << QByteArray();
        // Bytes that are no HTTP request line get 400.
        QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01 hello\r\n\r\n") << QByteArray("HTTP/1.1 400")
                                  << QByteArray();
        // Half-open: closed once the head's time is up, without an answer.
        QTest::newRow("half a request, then silence") << "GET " + path + " HTT" << QByteArray() << QByteArray();
    }
    void Requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        // A fresh service per row, so no row sees another's connections or posts.
        TListening server;
        QVERIFY(server.Port != 0);
        server.Service.PostTexts("{\"heading\":\"x\"}");

        // Three head timeouts leave room for the half-open row to see its connection closed.
        const TReply reply = Ask(server.Port, request, 3 * TLiveServer::HeadTimeoutMs);
        QVERIFY2(reply.Closed, "every answer ends its connection");
        QVERIFY2(reply.Status.startsWith(status), reply.Status.constData());
        // An empty expected status means no bytes at all came back.
        QVERIFY(status.isEmpty() == reply.Status.isEmpty());
        // An empty expected body demands that nothing follows the head. Otherwise the body need
        // only contain the expected bytes.
        if (body.isEmpty())
            QCOMPARE(reply.Body, QByteArray());
        else
            QVERIFY(reply.Body.contains(body));
        // Refusals say nothing about what is served.
        if (!reply.Status.contains("200"))
            QVERIFY2(!reply.Headers.contains("\nContent-Type:") && !reply.Headers.contains(Key),
                     reply.Headers.constData());
        // HEAD must state the length the GET body would have.
        if (request.startsWith("HEAD"))
            QVERIFY(reply.Headers.contains("Content-Length: ") && !reply.Headers.contains("Content-Length: 0"));
    }

    // Rapid snapshots reach a page at most once a second, and the last one posted arrives.
    void EventsAtMostOnceASecond()
    {
        TListening server;
        TStream stream(server.Port);
        QElapsedTimer posting;
        posting.start();
        int posted = 0;
        // A post every 50 ms for 2.5 s gives about fifty snapshots. Only a few may reach the page.
        while (posting.elapsed() < 2500) {
            server.Service.PostSnapshot("{\"n\":" + QByteArray::number(++posted) + "}");
            QTest::qWait(50);
        }
        const QByteArray last = "{\"n\":" + QByteArray::number(posted) + "}";
        QTRY_COMPARE_WITH_TIMEOUT(stream.Snapshots.isEmpty() ? QByteArray() : stream.Snapshots.last(), last, 5000);
        // About 2.5 s of posting plus the final delivery allow three to five events.
        QVERIFY2(stream.Snapshots.size() >= 3 && stream.Snapshots.size() <= 5,
                 QByteArray::number(stream.Snapshots.size()).constData());
        // 50 ms of slack covers timer and read scheduling on both sides.
        for (qsizetype i = 1; i < stream.Times.size(); ++i)
            QVERIFY2(stream.Times[i] - stream.Times[i - 1] >= TLiveServer::EventIntervalMs - 50,
                     QByteArray::number(stream.Times[i] - stream.Times[i - 1]).constData());
        QCOMPARE(server.Service.Viewers(), 1);
    }

    // Beyond the limit new connections close at once; the page already following is served.
    void TooManyClients()
    {
        TListening server;
        TStream stream(server.Port);
        // The stream must hold its place before the idle sockets arrive. Otherwise it could be
        // among the refused.
        QTRY_COMPARE(server.Service.Viewers(), 1);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // The stream already takes one place, so MaxClients - 1 idle sockets are accepted and the
        // other 5 refused.
        for (int i = 0; i < TLiveServer::MaxClients + 4; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, server.Port);
            QVERIFY(idle.back()->waitForConnected(3000));
        }
        // Well before the head's time is up: only the refused are gone.
        auto closed = [&] {
            int count = 0;
            for (const auto &socket : idle)
                count += socket->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
            return count;
        };
        // Half a head timeout is too short for an accepted idle socket to be dropped. Exactly the
        // 5 refused are closed by then.
        QTRY_COMPARE_WITH_TIMEOUT(closed(), 5, TLiveServer::HeadTimeoutMs / 2);
        server.Service.PostSnapshot("{\"still\":1}");
        QTRY_VERIFY(!stream.Snapshots.isEmpty() && stream.Snapshots.last() == "{\"still\":1}");
        // Once the idle ones are closed for their silence, a new page gets in.
        QTRY_COMPARE_WITH_TIMEOUT(closed(), TLiveServer::MaxClients + 4, 3 * TLiveServer::HeadTimeoutMs);
        QVERIFY(Ask(server.Port, "GET /" + Key + "/ HTTP/1.1\r\n\r\n").Status.startsWith("HTTP/1.1 200"));
    }

    // A page that stops reading is dropped, not buffered without end; one that reads stays.
    void StalledStreamDropped()
    {
        TListening server;
        TStream reading(server.Port);
        TStream stalled(server.Port);
        // The stalled stream never reads. Its socket keeps the bytes and stops taking more from
        // the system.
        QObject::disconnect(&stalled.Socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // A 4096-byte read buffer stops Qt from emptying the system's receive buffer. The server's
        // unsent data then grow with every post.
        stalled.Socket.setReadBufferSize(4096);
        QTRY_COMPARE(server.Service.Viewers(), 2);
        QSignalSpy viewers(&server.Service, &TLiveService::ViewersChanged);
        // Each post is over 200 KiB. The loop goes on until the server drops a viewer, or for 60 s
        // at most.
        const QByteArray big = "\"" + QByteArray(200 * 1024, 'x') + "\"";
        QElapsedTimer time;
        time.start();
        while (server.Service.Viewers() == 2 && time.elapsed() < 60000) {
            server.Service.PostSnapshot(big);
            QTest::qWait(200);
        }
        qInfo("the stalled page was dropped after %lld ms", time.elapsed());
        // Only the stalled page may have been dropped; the reading one is still connected and
        // still served.
        QCOMPARE(server.Service.Viewers(), 1);
        QVERIFY(reading.Socket.state() == QAbstractSocket::ConnectedState);
        server.Service.PostSnapshot("{\"after\":1}");
        QTRY_VERIFY_WITH_TIMEOUT(!reading.Snapshots.isEmpty() && reading.Snapshots.last() == "{\"after\":1}", 5000);
    }

    // A new key refuses the old one at once (stopping is the options' and the program's test).
    void NewKeyRefusesTheOld()
    {
        TListening server;
        // The spy is made before the second Start so its Listening is caught.
        QSignalSpy listening(&server.Service, &TLiveService::Listening);
        const QByteArray newKey = NewLiveKey();
        QVERIFY(IsLiveKey(newKey) && newKey != Key);
        // Starting again on the same port with a new key replaces the old key as soon as Listening
        // comes.
        server.Service.Start(server.Port, newKey);
        QVERIFY(listening.wait(5000));
        QVERIFY(Ask(server.Port, "GET /" + Key + "/ HTTP/1.1\r\n\r\n").Status.startsWith("HTTP/1.1 404"));
        QVERIFY(Ask(server.Port, "GET /" + newKey + "/ HTTP/1.1\r\n\r\n").Status.startsWith("HTTP/1.1 200"));
    }
};

QTEST_MAIN(TestLiveServer)
#include "tst_live_server.moc"
