/*
 * Serves one request per TCP connection. Accept admits sockets up to MaxClients, and Read gathers
 * bytes until ReadRequestHead decides. Answer then either writes a whole response through Finish
 * and closes, or hands the socket to BeginStream as an event stream. The Post methods keep the
 * latest data with version counters, and Flush compares each stream's sent versions against them.
 * It sends chart notices at once and snapshots at most every EventIntervalMs, arming FFlushTimer
 * for held-back streams. Drop is the one path that forgets a client, and it keeps the viewer count
 * current.
 */
#include "LiveServer.h"

#include "LiveRequest.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray Resource(const QString &Path)
{
    QFile file(Path);
    // A resource that cannot be opened yields an empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// No header names the key or the program; the page's address stays out of Referer headers.
QByteArray Head(QByteArrayView Status, QByteArrayView Type, qsizetype Length, QByteArrayView Extra = {})
{
    QByteArray head = "HTTP/1.1 " + Status.toByteArray() + "\r\n";
    if (!Type.isEmpty())
        head += "Content-Type: " + Type.toByteArray() + "\r\n";
    // Content-Length is written even when it is 0, so the client knows where the body ends before
    // the connection closes.
    head += "Content-Length: " + QByteArray::number(Length) + "\r\n";
    // Extra must already end in "\r\n", as the Allow and Retry-After lines passed by callers do.
    head += Extra.toByteArray();
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
            "Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r\nConnection: close\r\n\r\n";
    return head;
}

QByteArray Plain(QByteArrayView Status, QByteArrayView Extra = {}) { return Head(Status, {}, 0, Extra); }

QByteArray SnapshotEvent(const QByteArray &Json) { return "event: snapshot\ndata: " + Json + "\n\n"; }

QByteArray ChartEvent(std::uint64_t Version)
{
    // The data is the version number alone; the third chart gives "event: chart\ndata: 3\n\n".
    return "event: chart\ndata: " + QByteArray::number(static_cast<qulonglong>(Version)) + "\n\n";
}

} // namespace

TLiveServer::TLiveServer(QObject *Parent) : QObject(Parent)
{
    // Gives Flush a monotonic millisecond time for the per-stream event interval.
    FClock.start();
    FFlushTimer.setSingleShot(true);
    connect(&FFlushTimer, &QTimer::timeout, this, [this] { Flush(); });
}

TLiveServer::~TLiveServer() { Stop(); }

void TLiveServer::Start(quint16 Port, const QByteArray &Key)
{
    // A repeated Start with the same port and key keeps the listening socket and every client.
    if (FServer && FServer->serverPort() == Port && Key == FKey)
        return;
    Stop();
    FKey = Key;
    FServer = new QTcpServer(this);
    connect(FServer, &QTcpServer::newConnection, this, [this] { Accept(); });
    // On failure the server object is deleted, so a null FServer always means nothing is
    // listening; the reason is taken before the delete.
    if (!FServer->listen(QHostAddress::Any, Port)) {
        const QString reason = FServer->errorString();
        delete FServer;
        FServer = nullptr;
        emit ListenFailed(Port, reason);
        return;
    }
    emit Listening(FServer->serverPort());
}

void TLiveServer::Stop()
{
    // Clients go first: accepted sockets are children of the QTcpServer, and DropAll cuts their
    // signals and forgets them before the delete destroys them.
    DropAll();
    delete FServer;
    FServer = nullptr;
}

void TLiveServer::PostSnapshot(const QByteArray &Json)
{
    // One event is one line of data.
    FSnapshot = QByteArray(Json).replace('\n', ' ').replace('\r', ' ');
    // A new version makes every stream whose SentSnapshot differs due, and Flush sends it now to
    // those past their interval.
    ++FSnapshotVersion;
    Flush();
}

// Texts are only served on request, so they need no version and no flush.
void TLiveServer::PostTexts(const QByteArray &Json) { FTexts = Json; }

void TLiveServer::PostChart(const QByteArray &Png)
{
    FChart = Png;
    ++FChartVersion;
    Flush();
}

void TLiveServer::Accept()
{
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        // Every connection counts here, not only streams, and those beyond the limit are closed
        // without any response.
        if (FClients.size() >= MaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FClients.insert(socket, TClient{});
        // Read takes at most MaxRequestHeadBytes + 1 in total, so the socket's own buffer is
        // bounded too.
        socket->setReadBufferSize(2 * MaxRequestHeadBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        // Half-open, or sending by the byte: the head must be complete in time.
        QTimer::singleShot(HeadTimeoutMs, socket, [this, socket] {
            // The timer's context is the socket, so it never fires after the socket is deleted;
            // the lookup covers a socket already dropped.
            const auto client = FClients.constFind(socket);
            if (client != FClients.cend() && !client->Answered)
                Drop(socket);
        });
    }
}

void TLiveServer::Read(QTcpSocket *Socket)
{
    const auto found = FClients.find(Socket);
    if (found == FClients.end())
        return;
    TClient &client = *found;
    if (client.Answered) {
        // One request per connection: whatever follows is not kept.
        Socket->skip(Socket->bytesAvailable());
        return;
    }
    // This reads only enough to make Received one byte over the bound. With 8000 bytes held, at
    // most 193 more are read, which lets ReadRequestHead see 8193 and answer hsTooLarge.
    client.Received += Socket->read(MaxRequestHeadBytes + 1 - client.Received.size());
    TRequestHead head;
    switch (ReadRequestHead(client.Received, head)) {
    case hsIncomplete:
        return;
    case hsTooLarge:
        Finish(Socket, client, Plain("431 Request Header Fields Too Large"));
        return;
    case hsMalformed:
        Finish(Socket, client, Plain("400 Bad Request"));
        return;
    case hsComplete:
        Answer(Socket, client, head);
        return;
    }
}

void TLiveServer::Answer(QTcpSocket *Socket, TClient &Client, const TRequestHead &Request)
{
    const TLiveResource resource = ResourceAt(Request.Target, FKey);
    // Nothing but the status for an address without the key, whatever the method.
    if (resource == lrNotFound) {
        Finish(Socket, Client, Plain("404 Not Found"));
        return;
    }
    const bool head = Request.Method == "HEAD";
    if (!head && Request.Method != "GET") {
        Finish(Socket, Client, Plain("405 Method Not Allowed", "Allow: GET, HEAD\r\n"));
        return;
    }
    // HEAD on the events address falls through to the switch instead and gets headers with a zero
    // length, not a stream.
    if (resource == lrEvents && !head) {
        BeginStream(Socket, Client);
        return;
    }
    QByteArray body;
    QByteArrayView type;
    switch (resource) {
    case lrPage:
        body = Resource(QStringLiteral(":/live/index.html"));
        type = "text/html; charset=utf-8";
        break;
    case lrScript:
        body = Resource(QStringLiteral(":/live/live.js"));
        type = "text/javascript; charset=utf-8";
        break;
    case lrStyle:
        body = Resource(QStringLiteral(":/live/live.css"));
        type = "text/css; charset=utf-8";
        break;
    case lrTexts:
        body = FTexts;
        type = "application/json";
        break;
    case lrChart:
        // Before the first PostChart there is nothing to serve.
        if (FChart.isEmpty()) {
            Finish(Socket, Client, Plain("503 Service Unavailable", "Retry-After: 10\r\n"));
            return;
        }
        body = FChart;
        type = "image/png";
        break;
    case lrIdlePicture:
    case lrChargingPicture:
        // The status panel's battery pictures, grey and coloured.
        body = Resource(resource == lrIdlePicture ? QStringLiteral(":/data/1") : QStringLiteral(":/data/2"));
        type = "image/jpeg";
        break;
    case lrEvents:
        type = "text/event-stream";
        break;
    case lrNotFound:
        break;
    }
    // HEAD gets the same headers, including the length of the body it is not sent.
    Finish(Socket, Client, Head("200 OK", type, body.size()) + (head ? QByteArray() : body));
}

void TLiveServer::Finish(QTcpSocket *Socket, TClient &Client, const QByteArray &Response)
{
    // Answered makes Read discard later bytes and makes the head timer leave the socket alone.
    Client.Answered = true;
    Client.Received.clear();
    Socket->skip(Socket->bytesAvailable());
    Socket->write(Response);
    // The close waits until the written bytes are sent; its disconnected signal then reaches Drop.
    Socket->disconnectFromHost();
    // A client that does not take its answer does not keep the connection.
    QTimer::singleShot(ResponseTimeoutMs, Socket, [this, Socket] { Drop(Socket); });
}

void TLiveServer::BeginStream(QTcpSocket *Socket, TClient &Client)
{
    Client.Answered = true;
    Client.Streaming = true;
    Client.Received.clear();
    // The system's buffer is bounded too, so a page that stops reading is noticed soon.
    Socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    // There is no Content-Length or Connection: close, so the body stays open, and "retry: 3000"
    // asks the page to reconnect after three seconds.
    Socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                  "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n\r\nretry: 3000\n\n");
    CountViewers();
    // The new stream has SentChart 0 and LastEventMs -1, so it gets the current chart notice (if
    // any chart was posted) and the snapshot at once.
    Flush();
}

void TLiveServer::Flush()
{
    const qint64 now = FClock.elapsed();
    qint64 next = -1;
    // The keys are copied because Send can Drop a client while the loop runs, so each one is
    // looked up again.
    const QList<QTcpSocket *> sockets = FClients.keys();
    for (QTcpSocket *socket : sockets) {
        const auto found = FClients.find(socket);
        if (found == FClients.end() || !found->Streaming)
            continue;
        TClient &client = *found;
        // Chart notices ignore the interval, and SentChart is updated first so a notice is not
        // repeated.
        if (client.SentChart != FChartVersion) {
            client.SentChart = FChartVersion;
            if (!Send(socket, ChartEvent(FChartVersion)))
                continue;
        }
        if (client.SentSnapshot == FSnapshotVersion || FSnapshot.isEmpty())
            continue;
        // For example, a stream last sent at 4200 ms is due at 5200; at 4700 it is held, and the
        // timer is armed for 500 ms.
        const qint64 due = client.LastEventMs < 0 ? now : client.LastEventMs + EventIntervalMs;
        if (due > now) {
            next = next < 0 ? due : std::min(next, due);
            continue;
        }
        client.SentSnapshot = FSnapshotVersion;
        client.LastEventMs = now;
        Send(socket, SnapshotEvent(FSnapshot));
    }
    // The timer is restarted only when it is idle or would fire later than needed, so an earlier
    // deadline is never postponed.
    if (next >= 0 && (!FFlushTimer.isActive() || FFlushTimer.remainingTime() > next - now))
        FFlushTimer.start(static_cast<int>(next - now));
}

bool TLiveServer::Send(QTcpSocket *Socket, const QByteArray &Bytes)
{
    // For example, 250 KiB still unsent plus a 10 KiB event exceeds 256 KiB, and the stream is
    // closed instead of buffered.
    if (Socket->bytesToWrite() + Bytes.size() > MaxPendingBytes) {
        Drop(Socket);
        return false;
    }
    Socket->write(Bytes);
    return true;
}

void TLiveServer::Drop(QTcpSocket *Socket)
{
    // This makes Drop harmless to call again, from the disconnected signal, the timers or Send.
    if (!FClients.remove(Socket))
        return;
    // Signals to this object are cut before abort, so no further Read or Drop runs for this
    // socket.
    Socket->disconnect(this);
    Socket->abort();
    Socket->deleteLater();
    CountViewers();
}

void TLiveServer::DropAll()
{
    const QList<QTcpSocket *> sockets = FClients.keys();
    for (QTcpSocket *socket : sockets)
        Drop(socket);
    FFlushTimer.stop();
}

void TLiveServer::CountViewers()
{
    int viewers = 0;
    for (const TClient &client : std::as_const(FClients))
        viewers += client.Streaming ? 1 : 0;
    // ViewersChanged is emitted only when the count of streams changes.
    if (viewers == FViewers)
        return;
    FViewers = viewers;
    emit ViewersChanged(viewers);
}
