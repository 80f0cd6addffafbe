#pragma once
// The live page's server: a small HTTP/1.1 layer over QTcpServer that answers GET and HEAD
// for the page, its texts, pictures and chart, and a Server-Sent Events stream of snapshots.
// It lives on a thread of its own (TLiveService), so a slow or hostile client never holds up
// the window; the window hands it bytes (snapshot JSON, texts JSON, chart PNG) by queued calls.
//
// Not Qt HTTP Server: Debian's qt6-httpserver is 6.4, a technology preview there, and has no
// bound on connections, on the request line or header size, or on what it buffers per client.
// Here every client is bounded: at most MaxClients at once (more are closed at once), a request
// head of at most MaxRequestHeadBytes within HeadTimeoutMs, one request per connection, and an
// event stream that falls MaxPendingBytes behind is dropped rather than buffered.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <cstdint>

class QTcpServer;
class QTcpSocket;
struct TRequestHead;

class TLiveServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxClients = 8;
    static constexpr int HeadTimeoutMs = 5000;
    // A response not taken by then is abandoned.
    static constexpr int ResponseTimeoutMs = 30000;
    static constexpr qint64 MaxPendingBytes = 256 * 1024;
    static constexpr int EventIntervalMs = 1000;

    explicit TLiveServer(QObject *Parent = nullptr);
    ~TLiveServer() override;

    // Listens on every address at Port (0: any free one) and answers under "/<Key>/". A new
    // key or port drops every client.
    Q_INVOKABLE void Start(quint16 Port, const QByteArray &Key);
    // Closes the listening socket and every client.
    Q_INVOKABLE void Stop();
    // The latest snapshot, one line of JSON: each stream gets it at most once a second.
    Q_INVOKABLE void PostSnapshot(const QByteArray &Json);
    Q_INVOKABLE void PostTexts(const QByteArray &Json);
    // A new chart picture: the streams are told at once, so pages fetch it with a new query.
    Q_INVOKABLE void PostChart(const QByteArray &Png);

signals:
    void Listening(quint16 Port);
    void ListenFailed(quint16 Port, const QString &Reason);
    // Pages following the event stream.
    void ViewersChanged(int Viewers);

private:
    struct TClient {
        QByteArray Received;
        bool Answered = false;
        bool Streaming = false;
        std::uint64_t SentSnapshot = 0;
        qint64 LastEventMs = -1;
        std::uint64_t SentChart = 0;
    };

    void Accept();
    void Read(QTcpSocket *Socket);
    void Answer(QTcpSocket *Socket, TClient &Client, const TRequestHead &Head);
    void Finish(QTcpSocket *Socket, TClient &Client, const QByteArray &Response);
    void BeginStream(QTcpSocket *Socket, TClient &Client);
    // Sends what each stream is due; schedules the next turn for those held back.
    void Flush();
    bool Send(QTcpSocket *Socket, const QByteArray &Bytes);
    void Drop(QTcpSocket *Socket);
    void DropAll();
    void CountViewers();

    QTcpServer *FServer = nullptr;
    QByteArray FKey;
    QHash<QTcpSocket *, TClient> FClients;
    int FViewers = 0;
    QByteArray FSnapshot;
    std::uint64_t FSnapshotVersion = 0;
    QByteArray FTexts;
    QByteArray FChart;
    std::uint64_t FChartVersion = 0;
    QElapsedTimer FClock;
    QTimer FFlushTimer{this}; // a child, so it moves to the server's thread with it
};
