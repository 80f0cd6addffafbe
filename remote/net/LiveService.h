#pragma once
// The live page's server on a thread of its own, as the window sees it: every call returns at
// once and reaches the server by a queued call; its reports come back on the caller's thread.
// Nothing listens until Start, and nothing after Stop.
#include <QByteArray>
#include <QObject>
#include <QThread>

class TLiveServer;

class TLiveService : public QObject
{
    Q_OBJECT
public:
    explicit TLiveService(QObject *Parent = nullptr);
    // Closes every socket and ends the thread.
    ~TLiveService() override;

    void Start(quint16 Port, const QByteArray &Key);
    void Stop();
    void PostSnapshot(const QByteArray &Json);
    void PostTexts(const QByteArray &Json);
    void PostChart(const QByteArray &Png);
    int Viewers() const { return FViewers; }

signals:
    void Listening(quint16 Port);
    void ListenFailed(quint16 Port, const QString &Reason);
    void ViewersChanged(int Viewers);

private:
    QThread FThread;
    TLiveServer *FServer = nullptr;
    int FViewers = 0;
};
