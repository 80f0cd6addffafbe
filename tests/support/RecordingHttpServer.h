#pragma once
// A small HTTP server on the loopback address that keeps every request as it arrived, bytes
// and all, and answers each with the status its turn in Answers gives (the last one repeats).
// Silent (0) accepts the request and never answers; Refused (-1) closes the listening port,
// so that nothing answers there any more.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

class QTcpSocket;

struct TRecordedRequest {
    QByteArray Method;
    QByteArray Target;                    // path and query as sent
    QMap<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
};

class TRecordingHttpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int Silent = 0;
    static constexpr int Refused = -1;

    explicit TRecordingHttpServer(QList<int> Answers = {200});

    // "http://127.0.0.1:<port>"; for Refused a port that was free a moment ago.
    QString Base() const;
    QList<TRecordedRequest> Requests;
    // Connections taken, answered or not.
    int Accepted = 0;

signals:
    void RequestReceived();

private:
    void Read(QTcpSocket *Socket);
    QTcpServer FServer;
    QList<int> FAnswers;
    quint16 FPort = 0;
};

// The TCP and UDP sockets this process holds open, as "socket:[<inode>]"; the unix sockets of
// the desktop bus are not among them.
QStringList NetworkSocketsOfThisProcess();
