/*
 * Records HTTP requests sent to a loopback server and lists the internet sockets this process
 * holds. Each accepted socket collects its bytes in a "received" property until a full head and
 * the body that Content-Length announces have arrived. Read then parses that one request, appends
 * it to Requests, emits RequestReceived and answers with the status at that request's position in
 * FAnswers. NetworkSocketsOfThisProcess takes the socket inodes the kernel lists in /proc/net and
 * keeps those of this process's descriptors that point at one of them.
 */
#include "RecordingHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpSocket>

#include <unistd.h>

TRecordingHttpServer::TRecordingHttpServer(QList<int> Answers) : FAnswers(std::move(Answers))
{
    // Port 0 is implied, so the system picks a free port; it is read before any close so that Base
    // still names it for Refused.
    FServer.listen(QHostAddress::LocalHost);
    FPort = FServer.serverPort();
    if (FAnswers.value(0) == Refused)
        FServer.close();
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several connections, so the loop drains them all.
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            ++Accepted;
            // Parenting to the server deletes the sockets along with it.
            socket->setParent(this);
            socket->setProperty("received", QByteArray());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        }
    });
}

QString TRecordingHttpServer::Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

void TRecordingHttpServer::Read(QTcpSocket *Socket)
{
    // A request can arrive over several readyRead calls, so the bytes so far are kept on the
    // socket.
    QByteArray received = Socket->property("received").toByteArray() + Socket->readAll();
    Socket->setProperty("received", received);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    TRecordedRequest request;
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without the header the body length is 0; with headEnd 40 and length 5, the request is
    // complete at 49 bytes.
    const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
    if (received.size() < headEnd + 4 + length)
        return;
    request.Body = received.mid(headEnd + 4, length);
    Socket->setProperty("received", QByteArray());
    // The index is the count of earlier requests, and past the end the last answer repeats: with
    // {500, 200} the first request gets 500 and every later one 200.
    const int answer = FAnswers.value(Requests.size(), FAnswers.constLast());
    Requests << request;
    emit RequestReceived();
    if (answer == Silent)
        return;
    // Any status below 300 is called OK, 404 Not Found, and any other Internal Server Error.
    const QByteArray reason = answer < 300 ? "OK" : answer == 404 ? "Not Found" : "Internal Server Error";
    Socket->write("HTTP/1.1 " + QByteArray::number(answer) + ' ' + reason +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Closing after the reply means each connection carries a single request.
    Socket->disconnectFromHost();
}

QStringList NetworkSocketsOfThisProcess()
{
    // Inodes of the sockets the kernel lists as internet ones.
    QSet<QByteArray> internet;
    // In these tables the tenth column holds the socket's inode.
    for (const char *table : {"tcp", "tcp6", "udp", "udp6"}) {
        QFile file(QStringLiteral("/proc/net/") + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() > 9)
                internet.insert(fields[9]);
        }
    }
    QStringList held;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        char target[64] = {};
        const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
        // readlink writes no terminator; the zeroed buffer and the size less one keep target
        // terminated.
        if (::readlink(path.constData(), target, sizeof target - 1) <= 0)
            continue;
        const QByteArray name(target);
        // Dropping the 8 characters of "socket:[" and the closing bracket leaves the bare inode.
        if (name.startsWith("socket:[") && internet.contains(name.mid(8).chopped(1)))
            held << QString::fromLatin1(name);
    }
    return held;
}
